// Feeds arbitrary bytes to the compiled scenario image reader and reads every
// statement of what it accepts (or left half read).
#include <cstddef>
#include <cstdint>
#include <string>

#include "adv/function_syntax.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    advengine::CFunctionSyntax function;
    (void)function.ReadImage(data, size);
    size_t length = function.GetAttribute("bgm").size();
    for (int i = 0; i < function.GetStatementCount(); ++i) {
        length += function.GetStatementText(i).size() + function.GetMessageText(i).size() +
                  function.GetIfFunctionName(i).size() + static_cast<size_t>(function.GetStatementKind(i));
        for (int k = 0; function.GetArgument(i, k); ++k)
            length += function.GetCharMap().Decode(function.GetArgument(i, k)->text).size();
    }
    return length == SIZE_MAX ? 1 : 0;
}
