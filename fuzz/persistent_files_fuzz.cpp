// Feeds arbitrary bytes to the readers of the small files a game keeps in
// its save folder beside the saves: the read-message marks (MsgSkip.msk),
// a pass register, the common system data, a script's VS file, the window
// settings, the volume file and the screenshot folder and type the
// screenshot command remembers. The first byte picks the reader, the rest is
// the file, written into a temporary save folder for the readers that read
// it from there. Whatever a register or a store decodes must save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/savedata.h"
#include "fuzz_support.h"
#include "shell/libraries/persistent/common_system_data_library.h"
#include "shell/libraries/persistent/msg_skip_library.h"
#include "shell/libraries/persistent/pass_register_library.h"
#include "shell/libraries/persistent/vs_file_library.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/window_settings.h"
#include "sound/volume_settings.h"
#include "support/temp_dir.h"

namespace {

const testsupport::CTempDir& SaveFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

void PutSaveFile(const char* name, std::string_view bytes) { SaveFolder().WriteFile(std::string("SaveData/") + name, bytes); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    const testsupport::CTempDir& dir = SaveFolder();
    dir.MakeFolder("SaveData");
    mainsystem::SetGameFolder(dir.InternalPath());
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Save-folder files up to 1 MiB, the largest a hostile one may be.
    if (size < 1 || size > (1u << 20) + 1) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 8) {
    case 0: {
        PutSaveFile("MsgSkip.msk", file);
        msgskip::CMsgSkip marks(CreateSaveData());
        marks.Init(4096, "");
        int32_t read = 0;
        for (int32_t i = 0; i < 4096; ++i) read += marks.IsRead(i);
        marks.SetRead(read % 4096);
        marks.Save();
        break;
    }
    case 1: {
        PutSaveFile("pass.psr", file);
        passregister::CPassRegister passes;
        if (passes.SetFileName("pass.psr") && passes.EnsureLoaded()) {
            passes.AddNumber(1);
            passes.AddString("a");
        }
        break;
    }
    case 2: {
        PutSaveFile(commonsystemdata::CCommonSystemData::kFileName, file);
        commonsystemdata::CCommonSystemData store(CreateSaveData());
        if (store.Load()) {
            store.SetInt("n", 1);
            store.Save();
        }
        break;
    }
    case 3: {
        PutSaveFile("v.vsf", file);
        vsfile::CVSFile vsf;
        if (vsf.Open("v.vsf")) {
            // Each read takes at least the record's type byte, found or not.
            int32_t number = 0;
            float real = 0;
            std::string text;
            for (size_t i = 0; i < size; ++i) {
                switch (i % 4) {
                case 0: vsf.ReadInt(number); break;
                case 1: vsf.ReadString(text); break;
                case 2: vsf.ReadFloat(real); break;
                default: vsf.ReadByte(number); break;
                }
            }
        }
        vsf.Close();
        break;
    }
    case 4: {
        mainwindow::CWindowSettings settings;
        if (settings.ParseImage(bytes)) {
            mainwindow::CWindowSettings again;
            again.ParseImage(settings.MakeImage());
        }
        break;
    }
    case 5: {
        murrin::CSoundVolumeManager volumes;
        if (volumes.ParseVolumeFile(bytes)) volumes.BuildVolumeFile();
        break;
    }
    case 6: {
        PutSaveFile(mainwindow::kScreenshotFolderFileName, file);
        const auto store = CreateSaveData();
        std::string folder, again;
        if (mainwindow::LoadScreenshotFolder(*store.Get(), folder) &&
            !(mainwindow::SaveScreenshotFolder(*store.Get(), folder) &&
              mainwindow::LoadScreenshotFolder(*store.Get(), again) && again == folder))
            std::abort();
        break;
    }
    default: {
        PutSaveFile(mainwindow::kScreenshotTypeFileName, file);
        const auto store = CreateSaveData();
        int32_t type = 0, again = -1;
        if (mainwindow::LoadScreenshotType(*store.Get(), type) &&
            !(mainwindow::SaveScreenshotType(*store.Get(), type) &&
              mainwindow::LoadScreenshotType(*store.Get(), again) && again == type))
            std::abort();
        break;
    }
    }
    return 0;
}
