// Writes the seed corpus of the scenario image reader's fuzz target: images
// of every statement kind made by the image writer.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/adv/scenario_image_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string text =
        "void Scene() [\"bgm\", \"town\"] { 'Hello' Show(1, , \"s\", -x, 2.5, true); if (Check(\"q\") == 3) { Go; } }\n"
        "void Empty() {}\n"
        "void Text() { '\x88\xA1\x88\xA2' 'b' 'c' }\n";
    std::vector<advtools::SCompiledFunction> functions;
    std::string error;
    if (!advtools::CompileScenarioText(text, functions, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const auto& function : functions)
        if (!fuzzsupport::WriteSeed(argv[1], function.name, function.image)) return 1;
    return 0;
}
