// Feeds arbitrary bytes to the sound index as the timemap members of the
// game's sound archive: the input is cut into at most 64 members,
// "timemap_0" on, which the harness packs into an archive of its own, so
// that mutations reach the members' EX images and what they may make
// together instead of dying in the archive's table. The index is then asked
// for names its tables may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "fuzz_support.h"
#include "sound/sound_index.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"

namespace {

constexpr char kTimemapArchive[] = "fuzzSound.qpk";
constexpr size_t kMostTimemaps = 64;

const testsupport::CTempDir& SoundIndexFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    mainsystem::SetGameFolder(SoundIndexFolder().InternalPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qpktools::CQPKWriter writer;
    const std::vector<std::string_view> members = fuzzsupport::CutIntoMembers(data, size, kMostTimemaps);
    for (size_t m = 0; m < members.size(); ++m) writer.Add("timemap_" + std::to_string(m), std::string(members[m]));
    const std::string file = writer.Build();
    SoundIndexFolder().WriteFile(kTimemapArchive, file);

    auto* archive = new qpkfactory::CQPKFile();
    if (!archive->Open(kTimemapArchive)) std::abort();
    size_t found = 0;
    {
        murrin::CSoundIndex index;
        index.SetArchive(common::CInterfacePtr<IQPKFile>(archive, common::kAddRef), file.size(), kTimemapArchive);
        (void)index.LoadSoundInfo();
        for (const char* name : {"a", "z", "bgm01", "se_01", "", "VOICE"}) {
            found += size_t(index.GetGroup(name) + index.GetLoopStart(name) + index.GetLoopEnd(name));
            found += index.FindArchiveInfo(name) != nullptr;
        }
    }
    archive->Release();
    return found == SIZE_MAX ? 1 : 0;
}
