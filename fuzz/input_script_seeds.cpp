// Writes the seed corpus of the input script's fuzz target into the folder
// named by its argument: scripts with every event and answer.
#include <string>

#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::string every = std::string("# a comment, then a blank line\n\n1000 key press F11\n+10 text hi\r\n") +
                              "+10 move 3 4\n1030 button right click 3 4\n1030 wheel 1\n1040 key down VK_ESCAPE\n" +
                              "1040 key up 0x1B\n";
    const std::string scripts[] = {
        every,
        "0 focus in\n+5 size 640 480\n+0 key press 13\n+1 wheel -2\n+1 button middle down 0 0\n+1 focus out\n",
        "0 close\n+5 drop /tmp/x\n+0 drop a file name\n+0 dropdone\n+5 signal term\n+5 signal int\n",
        "box no\nvmerror ignore\nbox cancel\nvmerror copy\nbox retry\n",
        "10 key press A\n20 jump 3\n",
    };
    int n = 0;
    for (const std::string& script : scripts)
        if (!fuzzsupport::WriteSeed(folder, "script" + std::to_string(++n), script)) return 1;
    return 0;
}
