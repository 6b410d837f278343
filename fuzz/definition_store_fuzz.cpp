// Feeds arbitrary bytes to the 3D library's definition store as the compiled
// definition members of the game's 3D archive: the input is cut into at
// most 64 members, "charaNN\def.txtex.ex", which the harness packs into an
// archive of its own, so that mutations reach the members' EX images and
// what they may make together within the archive's size. The store's list
// is then asked for each key and a value under it, and the script's call to
// load every definition runs once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "fuzz_support.h"
#include "scene3d/data/definition_store.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"

namespace {

constexpr char kDefinitionArchive[] = "fuzz3D.qpk";
constexpr size_t kMostDefinitions = 64;

const testsupport::CTempDir& DefinitionFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

std::string DefinitionKey(size_t member) { return "chara" + std::to_string(member / 10) + std::to_string(member % 10); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    mainsystem::SetGameFolder(DefinitionFolder().InternalPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qpktools::CQPKWriter writer;
    const std::vector<std::string_view> members = fuzzsupport::CutIntoMembers(data, size, kMostDefinitions);
    for (size_t m = 0; m < members.size(); ++m)
        writer.Add(DefinitionKey(m) + "\\def.txtex.ex", std::string(members[m]));
    const std::string file = writer.Build();
    DefinitionFolder().WriteFile(kDefinitionArchive, file);

    auto* archive = new qpkfactory::CQPKFile();
    if (!archive->Open(kDefinitionArchive)) std::abort();
    size_t found = 0;
    {
        varrowengine::CDefinitionStore store(archive, std::string(), file.size());
        IEXReaderList* list = store.GetReaderList();
        for (size_t m = 0; m < members.size(); ++m) {
            const std::string key = DefinitionKey(m);
            found += size_t(list->Exists(key.c_str())) + size_t(list->GetType(key.c_str()));
            found += size_t(list->GetInt((key + ".Answer").c_str(), -1));
        }
        store.LoadArchiveDefinitions(archive);
        found += size_t(list->GetTreeCount());
    }
    archive->Release();
    return found == SIZE_MAX ? 1 : 0;
}
