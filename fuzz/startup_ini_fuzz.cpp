// Feeds arbitrary bytes to the start-up ini reader as the files of a game
// folder. The input is cut at the marker byte 0xFF: the first part becomes
// TovarStart.ini, a second one "One.inc" and a third one "Two.inn", so that
// mutations of the include lists find files to pull in (a missing part
// leaves its file missing). A loaded ini is then asked for every value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "shell/ini_file.h"
#include "support/temp_dir.h"

namespace {

constexpr char kMarker = '\xFF';
const char* const kFiles[] = {"TovarStart.ini", "One.inc", "Two.inn"};

const testsupport::CTempDir& IniFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    mainsystem::SetGameFolder(IniFolder().InternalPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const testsupport::CTempDir& folder = IniFolder();
    // The parts before the first and second marker, and the rest.
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() + 1 < std::size(kFiles)) {
        const size_t cut = rest.find(kMarker);
        if (cut == std::string_view::npos) break;
        parts.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    parts.push_back(rest);
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        if (i < parts.size()) {
            folder.WriteFile(kFiles[i], parts[i]);
        } else {
            std::error_code ec;
            std::filesystem::remove(folder.Native(kFiles[i]), ec);
        }
    }

    startup::CIniFile ini;
    static_cast<void>(ini.Load(kFiles[0]));
    // Every text it hands out is read to its end, so that one left dangling
    // or unterminated shows.
    size_t length = std::strlen(ini.GetGameName()) + std::strlen(ini.GetRegName()) + std::strlen(ini.GetCodeName()) +
                    ini.GetBootName().size() + std::strlen(ini.GetDLLFolder()) + std::strlen(ini.GetSaveFolder());
    for (int i = 0; ini.GetLoadDLL(i); ++i) length += std::strlen(ini.GetLoadDLL(i));
    if (length == SIZE_MAX) std::abort();
    return 0;
}
