// Placeholder entry point: the runtime's start-up is not built yet, so this
// reports what the build holds and the game folder it would run.
#include <cstdio>
#include <string>

#include "platform/text/codepage.h"

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    std::printf("tovarrun: game folder %s\n", folder.c_str());
    std::printf("tovarrun: this build holds the foundation, the script machine and its persistence (code page %d);\n",
                platform::text::ActiveCodePage());
    std::printf("tovarrun: the shell is not built yet, so no game runs; vmrun runs a code file on its own.\n");
    return 0;
}
