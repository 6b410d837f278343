// Writes the seed corpus of the debug-information reader's fuzz target into
// the folder named by its argument: a file of every version with every kind
// of record, once whole and once as a bare payload (version byte first).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace {

using namespace debuginfotools;

SDebugInfo SeedInfo(int32_t version) {
    SDebugInfo info;
    info.version = version;
    SDebugSource source;
    source.name = "main.jaf";
    source.text = "void main()\n{\n}\n";
    source.lines = {-1, 0, 12, -1, 40};
    SDebugVariable variable;
    variable.kind = 1;
    variable.name = "items";
    variable.type = {79, "S", 2, {{79, "", 0, {{13, "S", 0, {}}}}}};
    source.variables = {variable};
    SDebugSource empty;
    empty.name = "empty.jaf";
    info.files = {source, empty};

    SDebugFunction function;
    function.name = "main";
    function.declaration = "main(int x)";
    function.parameters = {{{10, "", 0, {}}, "x", true}, {{80, "", 1, {{10, "", 0, {}}}}, "list", false}};
    function.detailText = "detail";
    info.functions = {function, function};
    info.structs = {{"S", "struct", 1, {function}}};
    info.intConstants = {{"A", 1}, {"MAX", 2}};
    info.floatConstants = {{"F", 0.5f}};
    info.stringConstants = {{"T", "text"}};
    info.boolConstants = {{"B", 1}};
    return info;
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    bool ok = true;
    for (int32_t version = 3; version <= 8; ++version) {
        const SDebugInfo info = SeedInfo(version);
        std::vector<uint8_t> payload = MakeDebugInfoPayload(info);
        payload.insert(payload.begin(), static_cast<uint8_t>(version - 3));
        const std::string name = "v" + std::to_string(version);
        ok = ok && fuzzsupport::WriteSeed(folder, name + "_file", MakeDebugInfoFile(info)) &&
             fuzzsupport::WriteSeed(folder, name + "_payload", payload);
    }
    return ok ? 0 : 1;
}
