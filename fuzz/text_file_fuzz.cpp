// Feeds arbitrary bytes to the TextFile library's readers as a script reads
// a file of the game folder: whole, and line by line to its end. Every line
// read takes at least one byte of the file, and the lines hold the file's
// bytes but its CRs and LFs, each line up to its first 0 byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "shell/libraries/os/text_file_library.h"
#include "support/temp_dir.h"

namespace {

const testsupport::CTempDir& GameFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    mainsystem::SetGameFolder(GameFolder().InternalPath());
    return textfile::CreateTextFile() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string file(reinterpret_cast<const char*>(data), size);
    GameFolder().WriteFile("t.txt", file);
    std::string whole;
    if (!textfile::LoadText("t.txt", whole) || whole != file.substr(0, file.find('\0'))) std::abort();

    const int32_t id = textfile::OpenForRead("t.txt");
    if (id < 0) std::abort();
    size_t lines = 0, bytes = 0;
    while (!textfile::IsEOF(id)) {
        std::string line;
        if (!textfile::ReadLine(id, line) || ++lines > size) std::abort();
        bytes += line.size();
    }
    std::string all;
    if (!textfile::ReadAll(id, all) || all != whole || bytes > size) std::abort();
    if (!textfile::Close(id)) std::abort();
    return 0;
}
