// Feeds arbitrary bytes to the archive reader. An input that starts with the
// archive tag is taken as a whole archive file; any other input is taken as
// a version and entry count (its first byte) and the unpacked entry table
// (the rest), which the harness packs behind a valid header, so that
// mutations reach the entry parsers instead of dying in the zlib stream.
// Whatever opens is then walked through every lookup, load and search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/filesystem.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "foundation/strings.h"
#include "fuzz_support.h"
#include "tools/qpk/qpk_writer.h"

namespace {

namespace stdfs = std::filesystem;

constexpr char kArchiveName[] = "fuzz.qpk";

// One game folder for the whole run, removed at exit. Never destroyed, so
// that the exit handler can still use it.
const stdfs::path& ArchiveFolder() {
    static const stdfs::path* folder = [] {
        std::random_device rd;
        auto* p = new stdfs::path(stdfs::temp_directory_path() / ("tovar-qpk-fuzz-" + std::to_string(rd())));
        stdfs::create_directories(*p);
        mainsystem::SetGameFolder(filesystem::NativeToInternalPath(p->string()));
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(ArchiveFolder(), ec);
        });
        return p;
    }();
    return *folder;
}

std::string BuildFromTable(const uint8_t* data, size_t size) {
    qpktools::CQPKWriter writer;
    writer.Options().version = (data[0] & 1) ? 3 : 2;
    writer.Options().entryCountOverride = data[0] >> 1;
    writer.Options().tableOverride = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    writer.Options().compressorKind = 1;
    // Data for the table's offsets to point into.
    writer.Add("data", std::string(256, '\x5A'));
    return writer.Build();
}

void Walk(qpkfactory::CQPKFile& archive) {
    common::CStringWrapper name;
    const int count = archive.GetEntryCount();
    for (int i = -1; i <= count && i < 64; ++i) {
        archive.GetEntryName(&name, i);
        const std::string text = name.GetString();
        static_cast<void>(archive.Exists(text.c_str()));
        for (const uint32_t limit : {0u, 16u}) {
            if (IMemory* block = archive.LoadEx(text.c_str(), limit)) block->Release();
        }
    }
    for (const char* pattern : {"", "a", ".ogg", "\\", "cg\\"}) {
        static_cast<void>(archive.Search(pattern));
        static_cast<void>(archive.SearchPrefix(pattern));
        static_cast<void>(archive.SearchSuffix(pattern));
        static_cast<void>(archive.ListPrefix(pattern));
        archive.GetResultName(&name, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size == 0 || size > (1u << 20)) return 0;
    const std::string file = size >= 4 && std::memcmp(data, "QPKH", 4) == 0
                                 ? std::string(reinterpret_cast<const char*>(data), size)
                                 : BuildFromTable(data, size);
    {
        std::ofstream out(ArchiveFolder() / kArchiveName, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!out) return 0;
    }
    auto* archive = new qpkfactory::CQPKFile();
    if (archive->Open(kArchiveName)) Walk(*archive);
    archive->Release();
    return 0;
}
