// Writes the plug-in files' seed corpus into the folder named by its
// argument: a ShowZelkSetting.sav of three tools and a log viewer backup.
#include <string>

#include "debugger/host/plugin_host.h"
#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    bool ok = fuzzsupport::WriteSeed(argv[1], "setting", debugplugin::MakeShowZelkSettingImage({0, 2, 3}));
    ok = fuzzsupport::WriteSeed(argv[1], "backup", std::string("game,game.txt\r\nother,\r\nlast,x")) && ok;
    return ok ? 0 : 1;
}
