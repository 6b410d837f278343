// The GUI message list record at every data version it reads: the first byte
// picks the version (34 + byte mod 15), the rest is the record. A list that
// loads is written again at the current version and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/fileimage.h"
#include "parts/core/gui_message_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t version = 34 + int32_t(data[0] % 15);
    partsengine::CGUIMessageList list;
    fileimage::CFileImageAnalyser reader(data + 1, size - 1);
    if (!list.LoadList(partsengine::CGUIMessageList::kMainList, version, reader)) return 0;

    fileimage::CFileImageMaker saved;
    list.SaveList(partsengine::CGUIMessageList::kMainList, saved);
    partsengine::CGUIMessageList again;
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    if (!again.LoadList(partsengine::CGUIMessageList::kMainList, 48, savedReader) || savedReader.GetRemaining() != 0)
        std::abort();
    if (again.Dump(true) != list.Dump(true)) std::abort();
    return 0;
}
