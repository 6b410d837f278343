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
#include "support/temp_dir.h"
#include "tools/ex/ex_binary_writer.h"
#include "vm/heap/vm_views.h"
#include "vm/obj_type.h"

namespace {

// A script int array.
class CIntArray final : public vant3vm::IVMArray {
public:
    std::vector<int32_t> items;

    int32_t GetElementTypeCode() override { return vant3vm::kTypeInt; }
    const vant3vm::CObjType* GetElementType() override { return nullptr; }
    const char* GetElementStructName() override { return ""; }
    int32_t GetCount() override { return static_cast<int32_t>(items.size()); }
    int32_t* GetIntPointer(int32_t i) override { return InRange(i) ? &items[size_t(i)] : nullptr; }
    float* GetFloatPointer(int32_t) override { return nullptr; }
    IString* GetString(int32_t) override { return nullptr; }
    vant3vm::IVMStruct* GetStruct(int32_t) override { return nullptr; }
    vant3vm::IVMArray* GetArray(int32_t) override { return nullptr; }
    int32_t GetPageAt(int32_t) override { return -1; }
    int32_t GetRefSlotAt(int32_t) override { return 0; }
    int32_t GetOptionalAt(int32_t) override { return 0; }
    int32_t GetPageNumber() override { return 1; }
    bool SetInt(int32_t i, int32_t value) override {
        if (!InRange(i)) return false;
        items[size_t(i)] = value;
        return true;
    }
    bool SetFloat(int32_t, float) override { return false; }
    bool SetString(int32_t, const char*) override { return false; }
    bool SetPageAt(int32_t, int32_t) override { return false; }
    bool SetRefSlotAt(int32_t, int32_t) override { return false; }
    bool SetOptionalAt(int32_t, int32_t) override { return false; }
    bool Alloc(int32_t n) override {
        items.assign(size_t(n < 0 ? 0 : n), 0);
        return true;
    }
    bool Resize(int32_t n) override {
        items.resize(size_t(n < 0 ? 0 : n));
        return true;
    }
    bool Free() override {
        items.clear();
        return true;
    }
    bool Insert(int32_t) override { return false; }
    bool Erase(int32_t) override { return false; }
    bool SwapElements(int32_t, int32_t) override { return false; }

private:
    bool InRange(int32_t i) const { return i >= 0 && size_t(i) < items.size(); }
};

void WriteInts(const testsupport::CTempDir& dir, const char* relative, const char* name, int32_t value) {
    extools::CEXBinaryWriter writer;
    writer.Add(name, extools::SEXValue::Int(value));
    writer.Add("V", extools::SEXValue::Int(value));
    dir.WriteFile(relative, writer.Build());
}

const testsupport::CTempDir& GameFolder() {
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
    const testsupport::CTempDir& dir = GameFolder();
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
    if (size > (1u << 16)) return 0;
    CIntArray image;
    image.items.assign(size / 4 + 1, 0);
    for (size_t i = 0; i < size; ++i)
        image.items[i / 4] = int32_t(uint32_t(image.items[i / 4]) | uint32_t(data[i]) << (8 * (i % 4)));

    const CCurrentFolder current(GameFolder().InternalPath());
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
