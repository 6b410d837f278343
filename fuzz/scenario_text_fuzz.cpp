// Feeds arbitrary bytes to the scenario text parser as a file's text: the
// function names are listed, the first one (and one of a fixed name) parsed
// and built, and every statement read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adv/function_syntax.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string buffer(text);
    buffer.push_back('\0');
    const auto names = advengine::CFunctionSyntax::ListFunctionNamesInText(text);
    advengine::CFunctionSyntax function;
    for (const std::string& name : {names.empty() ? std::string("Scene") : names.front(), std::string("Scene")}) {
        if (!function.Parse(buffer, name)) continue;
        advengine::CToken failing;
        std::string error;
        const bool built = function.Build(failing, error);
        size_t length = function.GetAttribute("k").size() + error.size() + (built ? 1 : 0);
        for (int i = 0; i < function.GetStatementCount(); ++i) {
            length += function.GetStatementText(i).size() + function.GetMessageText(i).size() +
                      function.GetCallName(i).size() + function.GetIfArgument(i).size();
            for (int k = 0; function.GetArgument(i, k); ++k) length += function.GetArgument(i, k)->text.size();
        }
        if (length == SIZE_MAX) return 1;
    }
    (void)function.ParseText(std::string(text));
    return 0;
}
