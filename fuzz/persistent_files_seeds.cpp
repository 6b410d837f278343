// Writes the seed corpus of the save-folder files' fuzz target into the
// folder named by its argument: each file as its own writer leaves it (the
// read-message marks, a pass register, the common system data, a VS file,
// the window settings, the volume file and the screenshot folder and type),
// after the byte that picks its reader.
#include <cstdint>
#include <string>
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
#include "support/temp_dir.h"

namespace {

// Copies by the string's length and not up to a terminator, so zero bytes inside a saved file
// survive.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const testsupport::CTempDir dir;
    // Set up before the writers run, since they are handed bare names such as pass.psr while the
    // results are read back from SaveData. The fuzz target sets its folders the same way.
    dir.MakeFolder("SaveData");
    mainsystem::SetGameFolder(dir.InternalPath());
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");

    {
        msgskip::CMsgSkip marks(CreateSaveData());
        // The count and the empty name match what the target's reader passes to Init; marks 3 and
        // 4000 both fall within 0 to 4095.
        marks.Init(4096, "");
        marks.SetRead(3);
        marks.SetRead(4000);
        marks.SetReadByName("scene", 1, 2);
        marks.Save();
    }
    {
        // There is no save call here, so the seed is whatever the register has written by the time
        // this scope ends, which is before pass.psr is read back.
        passregister::CPassRegister passes;
        passes.SetFileName("pass.psr");
        passes.AddNumber(5);
        passes.AddNumber(-7);
        passes.AddString("route");
    }
    {
        commonsystemdata::CCommonSystemData store(CreateSaveData());
        store.Load();
        store.SetInt("a", 1);
        store.SetFloat("f", 0.5f);
        store.SetString("s", "text");
        store.SetBool("b", true);
        store.Save();
    }
    {
        vsfile::CVSFile vsf;
        vsf.Create("v.vsf");
        // Int, string, float, byte is the order of the target's read loop (i % 4 from 0 to 3), so
        // its first four reads meet records of the matching type.
        vsf.WriteInt(7);
        vsf.WriteString("name");
        vsf.WriteFloat(1.5f);
        vsf.WriteByte(200);
        vsf.Close();
    }
    {
        const auto store = CreateSaveData();
        mainwindow::SaveScreenshotFolder(*store.Get(), "C:\\Users\\player\\Pictures");
        mainwindow::SaveScreenshotType(*store.Get(), mainwindow::kScreenshotTypeJpeg);
    }
    // The settings bypass the save folder: their image is made in memory, just as the target
    // parses it straight from its input.
    mainwindow::CWindowSettings settings;
    settings.fullScreen = true;

    using fuzzsupport::WriteKindSeed;
    const auto saved = [&](const char* name) { return Bytes(dir.ReadFile(std::string("SaveData/") + name)); };
    // Each number must match the target's switch on the first byte modulo 8; 6, for example,
    // selects the screenshot folder's reader. The chain stops at the first failed write, which
    // leaves the later seeds unwritten and makes the exit status 1.
    const bool ok = WriteKindSeed(folder, "msg_skip", 0, Bytes(dir.ReadFile("SaveData/MsgSkip.msk"))) &&
                    WriteKindSeed(folder, "pass_register", 1, Bytes(dir.ReadFile("SaveData/pass.psr"))) &&
                    WriteKindSeed(folder, "common_system_data", 2,
                                  Bytes(dir.ReadFile(std::string("SaveData/") +
                                                     commonsystemdata::CCommonSystemData::kFileName))) &&
                    WriteKindSeed(folder, "vs_file", 3, Bytes(dir.ReadFile("SaveData/v.vsf"))) &&
                    WriteKindSeed(folder, "window_settings", 4, settings.MakeImage()) &&
                    WriteKindSeed(folder, "volume", 5, {0, 2, 40, 1, 0, 90, 0, 0}) &&
                    WriteKindSeed(folder, "screenshot_folder", 6, saved(mainwindow::kScreenshotFolderFileName)) &&
                    WriteKindSeed(folder, "screenshot_type", 7, saved(mainwindow::kScreenshotTypeFileName));
    return ok ? 0 : 1;
}
