// Feeds arbitrary bytes to the EX text reader as text in memory, with a
// script-constant source that knows a few names. A text that loads is
// written back as text and, when the writer accepts it, read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exdata/define_factory.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/ex_text_constants.h"
#include "exdata/ex_text_writer.h"
#include "exdata/parse_log.h"

namespace {

extest::CFakeConstants& FuzzConstants() {
    static extest::CFakeConstants constants = [] {
        extest::CFakeConstants c;
        c.ints["I"] = -7;
        c.floats["F"] = 2.5f;
        c.strings["S"] = "text";
        c.bools["B"] = true;
        return c;
    }();
    return constants;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    extest::CFakeConstants& constants = FuzzConstants();
    exfile::CParseLog log;
    exfile::CEXTextAnalyser analyser(&log);
    exfile::CDefineDataFactory set;
    if (!analyser.ParseText(data, size, set, &constants)) return 0;
    std::string text;
    if (!exfile::WriteEXText(set, text)) return 0;
    exfile::CDefineDataFactory again;
    static_cast<void>(analyser.ParseText(text.data(), text.size(), again, &constants));
    return 0;
}
