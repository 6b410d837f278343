// The save records of both text box models: the first byte picks the
// single-line (even) or multi-line (odd) model, the rest is the record. A
// record that loads must save again and read back to the same bytes, and no
// read may pass the record's end (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage.h"
#include "parts/controls/text_box_model.h"

namespace {

template <class TModel>
void RoundTrip(const uint8_t* data, size_t size) {
    TModel model;
    fileimage::CFileImageAnalyser reader(data, size);
    if (!model.Load(reader)) return;
    fileimage::CFileImageMaker saved;
    model.Save(saved);
    const std::vector<uint8_t> first = saved.GetVector();
    TModel again;
    fileimage::CFileImageAnalyser savedReader(first.data(), first.size());
    if (!again.Load(savedReader) || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker second;
    again.Save(second);
    if (second.GetVector() != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0)
        RoundTrip<partsengine::CGUITextBoxModel>(data + 1, size - 1);
    else
        RoundTrip<partsengine::CGUIMultiTextBoxModel>(data + 1, size - 1);
    return 0;
}
