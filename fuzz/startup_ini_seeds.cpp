// Writes the seed corpus of the start-up ini's fuzz target into the folder
// named by its argument: settings files with every key, component lists, and
// includes, each include file after a 0xFF marker byte.
#include <string>

#include "fuzz_support.h"

namespace {

// Holds a table of named texts and writes each as one seed, returning 1 at the first that fails.
// The target cuts a seed at its first two markers, so the order of the parts decides their files:
// TovarStart.ini, then One.inc, then Two.inn. The marker is a std::string because two string
// literals cannot be joined with +.
const std::string kMarker = "\xFF";

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    // In two_byte, the second bytes 0x5C and 0x22 are also the codes of a backslash and a quote.
    // In cycle, One.inc names itself in capitals and Two.inn, which names One.inc again.
    // missing_include has no marker, so the target runs it with neither named file present.
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"every_key",
         "SaveFolder = \"Save.Data\" // a comment\nIniFileVersion=3 GameName=Demo RegName=\"Reg\\Name\"\n"
         "CodeName = \"game.ain\"  BootName = DemoMutex ; comment\nDLL = Plugins UseJoypad = true\n"
         "ViewWidth = 1920 ViewHeight = 1080 SubViewWidth = 640 SubViewHeight = 480\n"
         "MainVM = 1 UseCD = 0 MsgSkipName = \"x.msk\" ShowSoundSettingMenu = true\n"
         "MainSurfaceBpp = 32 DefaultVolumeRate = 0.5 VolumeValancer[1] = 10, 20 VolumeValancer[2] = 5\n"},
        {"lists", "LoadDLL = { \"A.dll\", \"B.dll\" }\nLoadDLL = {}\nLoadDLL = {\"C.dll\",}\nLoadDLL = {Plain, \"D.dll\"}"},
        {"two_byte", "GameName = \"\x81\x5c\x82\x22x\"\n; \x81\nCodeName = \"hidden.ain\"\nRegName = R"},
        {"one_include", "LoadDLL = {\"A.dll\", \"One.inc\", \"C.dll\"}\nRegName = Last" + kMarker +
                            "GameName = Included\nLoadDLL = {\"B.dll\"}"},
        {"two_includes", "LoadDLL = {\"A.dll\", \"One.inc\", \"Two.inn\"}" + kMarker +
                             "GameName = Included\nLoadDLL = {\"Two.inn\", \"B.dll\"}" + kMarker +
                             "LoadDLL = {\"Nested.dll\"}\nCodeName = \"second.ain\""},
        {"cycle", "LoadDLL = {\"One.inc\"}" + kMarker + "LoadDLL = {\"ONE.INC\", \"Two.inn\"}" + kMarker +
                      "LoadDLL = {\"One.inc\"}"},
        {"missing_include", "LoadDLL = {\"Two.inn\", \"One.inc\"}"},
    };
    for (const auto& seed : seeds)
        if (!fuzzsupport::WriteSeed(folder, seed.name, seed.bytes)) return 1;
    return 0;
}
