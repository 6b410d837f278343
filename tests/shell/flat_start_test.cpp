// Flats of a generated game folder through the runtime's real start: the
// code file's flat archive written by the archive writer over FLAT writer
// output, loose flats in both debug folders and debug information that turns
// development mode on. Once the main system is up, the flat file service the
// flat module registers opens as the parts engine opens it, and finds,
// caches, drops and reloads flats from every place, also from the worker and
// this thread at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "foundation/main_system.h"
#include "foundation/usernotice.h"
#include "parts/core/flat_file_service.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_texts.h"
#include "platform/window/dialog.h"
#include "shell/main_system.h"
#include "shell/main_window_factory.h"
#include "support/headless_main_window.h"
#include "support/temp_dir.h"
#include "tools/ain/assembler.h"
#include "tools/debuginfo/code_file_info.h"
#include "tools/debuginfo/debug_info_writer.h"
#include "tools/flat/flat_writer.h"
#include "tools/qpk/qpk_writer.h"
#include "vm/ain_file.h"
#include "vm/library_binding.h"

namespace {

using partsengine::CFlatFileManager;
using partsengine::CFlatLoadRequest;

constexpr char kFlatGameScript[] = R"(
function int main()
    Push 0
    Return
end
)";

IMainWindow* MakeFlatStartWindow(void*) { return new testsupport::CHeadlessMainWindow(); }

// Where a flat was read from: its part width.
std::string FlatOfWidth(int32_t width) {
    flattools::CFlatWriter w(15, true);
    w.Header().partWidth = width;
    w.AddHeader();
    w.AddTimeLine({});
    return w.Build();
}

std::string DebugInformationFor(const std::string& code) {
    vant3vm::CAinFile ain;
    const hllbinder::CSkipLibraryBinding skipBinding;
    EXPECT_TRUE(ain.LoadFromMemory(reinterpret_cast<const uint8_t*>(code.data()), code.size(), "code.ain"));
    const std::vector<uint8_t> bytes = debuginfotools::MakeDebugInfoFile(debuginfotools::DescribeCodeFile(ain));
    return std::string(bytes.begin(), bytes.end());
}

class FlatStart : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSaveFolder = mainsystem::GetSaveFolder();
        m_oldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(dir.NativePath());
        mainsystem::SetGameFolder(dir.InternalPath());
        mainsystem::SetMainWindowFactory(MakeFlatStartWindow);
        platform::SetDialogBackend(&dialogs);
        usernotice::SetLogMode(false);
        usernotice::SetInWindowMode(false);

        // The user-data root is the game folder.
        dir.WriteFile("InstallInfo/SaveFolderSetting.ini", std::string("SFSF\0\0\0\0\2\0\0\0", 12));
        const std::string bootName = "TovarFlat" + std::filesystem::path(dir.NativePath()).filename().string();
        dir.WriteFile("TovarStart.ini", "GameName = \"Flats\"\nBootName = \"" + bootName + "\"\n");
        std::vector<uint8_t> code;
        aintools::SAssembleError error;
        ASSERT_TRUE(aintools::Assemble(kFlatGameScript, code, error)) << error.ToString();
        dir.WriteFile("code.ain", std::string(code.begin(), code.end()));
        dir.WriteFile("code.DebugA", DebugInformationFor(dir.ReadFile("code.ain")));

        qpktools::CQPKWriter archive;
        archive.Add("title", FlatOfWidth(2));
        archive.Add("title" + partsengine::FlatText(partsengine::EFlatText::CompanionSoundSuffix), "RIFF");
        archive.Add("both", FlatOfWidth(2));
        for (int i = 0; i < 6; ++i) archive.Add("packed" + std::to_string(i), FlatOfWidth(2));
        ASSERT_TRUE(archive.WriteFile(dir.Native("codeFlat.qpk")));
        dir.WriteFile("DebugData/01_First/Flat/both.flat", FlatOfWidth(1));
        dir.WriteFile("DebugData/02_Last/Flat/last.flat", FlatOfWidth(3));
        for (int i = 0; i < 6; ++i) dir.WriteFile("DebugData/02_Last/Flat/loose" + std::to_string(i) + ".flat", FlatOfWidth(3));
    }
    void TearDown() override {
        partsengine::SetFlatFileServiceMaker(nullptr);
        mainsystem::SetMainWindowFactory(nullptr);
        platform::SetDialogBackend(nullptr);
        usernotice::SetLogMode(false);
        mainsystem::SetGameFolder(m_oldGameFolder);
        mainsystem::SetSaveFolder(m_oldSaveFolder);
        std::filesystem::current_path(m_oldCurrent);
    }

    std::string Shown() const {
        std::string all;
        for (const auto& shown : dialogs.ShownMessageBoxes()) all += shown.request.text + "\n";
        return all;
    }

    testsupport::CTempDir dir;
    platform::CScriptedDialogBackend dialogs;

private:
    std::string m_oldGameFolder;
    std::string m_oldSaveFolder;
    std::filesystem::path m_oldCurrent;
};

TEST_F(FlatStart, TheStartedGameServesFlatsFromEveryPlace) {
    partsengine::RegisterFlatFileService();
    mainsystem::CMainSystem system;
    ASSERT_TRUE(system.Init(nullptr, "")) << Shown();

    const partsengine::FlatFileServiceMaker make = partsengine::GetFlatFileServiceMaker();
    ASSERT_NE(make, nullptr);
    std::unique_ptr<partsengine::IFlatFileService> service = make();
    ASSERT_TRUE(service->Open());
    auto& manager = dynamic_cast<CFlatFileManager&>(*service);
    EXPECT_TRUE(manager.IsDevelopmentMode());

    // Found where each lies: the first folder before the archive, the
    // archive before the last folder.
    const auto width = [&](const std::string& name) {
        const auto flat = manager.Load(name);
        return flat ? flat->PartWidth : 0;
    };
    EXPECT_EQ(width("both"), 1);
    EXPECT_EQ(width("title.flat"), 2);
    EXPECT_EQ(width("last"), 3);
    EXPECT_EQ(width("missing"), 0);
    EXPECT_TRUE(manager.Exists("title"));
    EXPECT_TRUE(manager.Exists("last"));
    EXPECT_FALSE(manager.Exists("missing"));

    // Cached while held, dropped at the next load once let go, then read again.
    auto title = manager.Load("title");
    ASSERT_TRUE(title);
    ASSERT_NE(title->GetSound(""), nullptr);
    EXPECT_EQ(title->GetSound("")->GetSize(), 4);
    EXPECT_EQ(manager.Load("title"), title);
    std::weak_ptr<const partsengine::CFlatData> weak = title;
    title.reset();
    ASSERT_TRUE(manager.Load("last"));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(width("title"), 2);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(service->GetFlatPartSize("last", w, h));
    EXPECT_EQ(w, 3);

    // The worker and this thread at once, from the archive and the last folder.
    std::vector<std::shared_ptr<CFlatLoadRequest>> requests;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(std::make_shared<CFlatLoadRequest>("packed" + std::to_string(i)));
        ASSERT_TRUE(manager.LoadAsync(requests.back()));
        requests.push_back(std::make_shared<CFlatLoadRequest>("loose" + std::to_string(i)));
        ASSERT_TRUE(manager.LoadAsync(requests.back()));
    }
    for (int i = 5; i >= 0; --i) {
        EXPECT_EQ(width("loose" + std::to_string(i)), 3);
        EXPECT_EQ(width("packed" + std::to_string(i)), 2);
    }
    testsupport::AwaitUntil([&] { return !service->IsBusy(); }, std::chrono::milliseconds(1));
    ASSERT_FALSE(service->IsBusy());
    for (const auto& request : requests) {
        ASSERT_TRUE(request->IsDone()) << request->GetName();
        ASSERT_TRUE(request->GetResult()) << request->GetName();
        EXPECT_EQ(request->GetResult()->PartWidth, request->GetName().rfind("packed", 0) == 0 ? 2 : 3);
    }
    service->Close();
    EXPECT_EQ(manager.Load("title"), nullptr);
    EXPECT_TRUE(dialogs.ShownMessageBoxes().empty()) << Shown();
}

}  // namespace
