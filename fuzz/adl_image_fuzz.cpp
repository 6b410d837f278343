// Feeds arbitrary bytes to the back log's "ADL" image reader, through a
// script int array as a save holds it, and writes back what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adv/adv_log_list.h"
#include "fuzz_support.h"
#include "support/fake_int_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    testsupport::CFakeIntArray array;
    array.items.resize((size + 3) / 4, 0);
    if (size > 0) std::memcpy(array.items.data(), data, size);
    gorsk::CADVLogList list;
    (void)list.Load(&array);
    size_t length = 0;
    for (int32_t e = 0; e < list.GetEntryCount() + 1; ++e) {
        for (int32_t l = 0; l < list.GetLineCount(e); ++l) length += list.GetLine(e, l).size();
        for (int32_t p = 0; p < list.GetPairCount(e); ++p) length += list.GetPairSecond(e, p).size();
    }
    list.AddText("x", "y");
    list.NewEntry();
    length += list.MakeImage().size();
    return length == SIZE_MAX ? 1 : 0;
}
