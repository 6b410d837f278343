// Feeds arbitrary bytes to the MainEXFile state reader, packed four to an
// int (little-endian, the last word filled with zeros) as a script's array
// would hold a saved image. The game folder is a temporary one holding a few
// EX files and a save folder, and is the current folder while the image is
// read, so that the relative names of the seeds find them. An image that
// loads must save and load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exdata/main_ex_file.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "support/fake_int_array.h"
#include "support/temp_dir.h"
#include "tools/ex/ex_binary_writer.h"
#include "vm/heap/vm_views.h"
#include "vm/obj_type.h"

namespace {

using CIntArray = testsupport::CFakeIntArray;

void WriteInts(const testsupport::CTempDir& dir, const char* relative, const char* name, int32_t value) {
    extools::CEXBinaryWriter writer;
    writer.Add(name, extools::SEXValue::Int(value));
    writer.Add("V", extools::SEXValue::Int(value));
    dir.WriteFile(relative, writer.Build());
}

const testsupport::CTempDir& StateFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

// Returns to the folder that was current when it was made.
class CCurrentFolder {
public:
    explicit CCurrentFolder(const std::string& folder) : m_old(filesystem::GetCurrentFolder()) {
        if (!filesystem::SetCurrentFolder(folder)) std::abort();
    }
    ~CCurrentFolder() {
        if (!filesystem::SetCurrentFolder(m_old)) std::abort();
    }
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    std::string m_old;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    const testsupport::CTempDir& dir = StateFolder();
    dir.MakeFolder("SaveData");
    dir.MakeFolder("folder.ex");
    WriteInts(dir, "a.ex", "A", 1);
    WriteInts(dir, "b.ex", "B", 2);
    WriteInts(dir, "SaveData/c.ex", "C", 3);
    // Text sources do not load; a text add of another kind of file is an empty source.
    dir.WriteFile("t.txt", "T = 4;\n");
    dir.WriteFile("t.dat", "not a text source");
    dir.WriteFile("bad.txt", "= = broken");
    dir.WriteFile("bad.ex", "not an EX file");
    mainsystem::SetGameFolder(dir.InternalPath());
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Saves up to 1 MiB, the largest a hostile one may be.
    if (size > (1u << 20)) return 0;
    CIntArray image;
    image.items.assign(size / 4 + 1, 0);
    for (size_t i = 0; i < size; ++i)
        image.items[i / 4] = int32_t(uint32_t(image.items[i / 4]) | uint32_t(data[i]) << (8 * (i % 4)));

    const CCurrentFolder current(StateFolder().InternalPath());
    mainexfile::CreateMainEXFile();
    if (mainexfile::LoadState(&image)) {
        CIntArray saved;
        if (!mainexfile::SaveState(&saved)) std::abort();
        mainexfile::CreateMainEXFile();
        if (!mainexfile::LoadState(&saved)) std::abort();
    }
    mainexfile::DestroyMainEXFile();
    return 0;
}
