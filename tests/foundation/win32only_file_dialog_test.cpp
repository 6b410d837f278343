/*
 * Checks the save, open and folder dialogs without showing a window. The first two tests call the
 * name and filter helpers directly. The rest run under a fixture that swaps in a scripted backend:
 * a test queues the answer the user would give, shows the dialog, then reads back both the
 * wrapper's result and the request the backend received. Paths cross that border twice, with
 * backslashes on the caller's side and slashes on the backend's.
 */
#include "foundation/win32only/file_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services/file_dialog.h"
#include "support/fake_main_system.h"

namespace {

namespace ps = platform::services;
using win32only::CFilterBuffer;
using win32only::CSaveFileNameDlg;

// The last extension is dropped and that of the new filter added, so "my.shot.jpg" with filter 1
// keeps its inner dot and gives "my.shot.bmp". A folder in front is dropped as well. Filter 3 has
// no extension to add, which leaves the bare "shot".
TEST(Win32OnlyFileDialog, TheSaveNameTakesTheExtensionOfTheNewFilter) {
    struct SCase {
        const char* typed;
        uint32_t filter;
        const char* name;
    } const cases[] = {
        {"shot.jpg", 1, "shot.bmp"},
        {"shot", 2, "shot.jpg"},
        {"shot.bmp", 2, "shot.jpg"},
        {"my.shot.jpg", 1, "my.shot.bmp"},
        {"C:\\pics\\shot.jpg", 1, "shot.bmp"},
        {"shot.jpg", 3, "shot"},
        {"", 1, ".bmp"},
    };
    for (const SCase& c : cases) EXPECT_EQ(CSaveFileNameDlg::OnTypeChange(c.typed, c.filter), c.name) << c.typed;
}

TEST(Win32OnlyFileDialog, FiltersArePackedAsPairsAndRefusedWhenTheyDoNotFit) {
    CFilterBuffer buffer;
    ASSERT_TRUE(buffer.Add("Bitmap (*.bmp)", "*.bmp"));
    // The explicit length 9 carries a 0 inside the description. The text must end there, or "junk"
    // would be read as the pattern and shift each later pair.
    ASSERT_TRUE(buffer.Add(std::string("JPEG\0junk", 9), "*.jpg"));
    EXPECT_EQ(std::string(buffer.Data(), buffer.GetFill()), std::string("Bitmap (*.bmp)\0*.bmp\0JPEG\0*.jpg\0", 32));
    ASSERT_EQ(buffer.Unpack().size(), 2u);
    EXPECT_EQ(buffer.Unpack()[1].description, "JPEG");
    EXPECT_EQ(buffer.Unpack()[1].pattern, "*.jpg");

    // 1024 bytes in all, the closing 0 included.
    CFilterBuffer full;
    const std::string description(1000, 'd');
    // 1000 characters and a 0 make 1001, 21 more and a 0 make 1023, and the closing 0 fills the
    // 1024. Even an empty pair would need two more bytes. One more pattern character, as in the
    // second buffer, is refused whole, with the fill still 0.
    ASSERT_TRUE(full.Add(description, std::string(1024 - 1001 - 2, 'p')));
    EXPECT_EQ(full.GetFill(), 1023u);
    EXPECT_FALSE(full.Add("", ""));
    CFilterBuffer over;
    EXPECT_FALSE(over.Add(description, std::string(1024 - 1001 - 1, 'p')));
    EXPECT_EQ(over.GetFill(), 0u);
}

class Win32OnlyFileDialogShown : public ::testing::Test {
protected:
    // The backend is set process-wide by pointer, and m_scripted dies with the fixture, so
    // TearDown must take the pointer back before that.
    void SetUp() override { ps::SetFileDialogBackend(&m_scripted); }
    void TearDown() override { ps::SetFileDialogBackend(nullptr); }
    ps::CScriptedFileDialogBackend m_scripted;
};

TEST_F(Win32OnlyFileDialogShown, TheScreenshotDialogFollowsTheChosenFilter) {
    struct SCase {
        uint32_t opening;
        const char* chosen;
        uint32_t filter;
        const char* path;
        // The index expected after Show. Where the backend reports filter 0, the opening index
        // stays in force.
        uint32_t index;
    } const cases[] = {
        {2, "/shots/shot.jpg", 1, "\\shots\\shot.bmp", 1},  // a change of filter renames
        {1, "/shots/shot", 2, "\\shots\\shot.jpg", 2},
        {1, "/shots/shot.jpg", 1, "\\shots\\shot.jpg", 1},  // no change: the typed name stays
        {1, "/shots/shot", 0, "\\shots\\shot.bmp", 1},      // but gets the default extension
        {1, "/shots/shot.png", 0, "\\shots\\shot.png", 1},
    };
    for (const SCase& c : cases) {
        CSaveFileNameDlg dialog;
        dialog.SetInitialFolder("\\shots");
        dialog.SetFileName("\\shots\\game_20240107_090503.bmp");
        dialog.SetDefaultExtension("bmp");
        dialog.SetFilterIndex(c.opening);
        ASSERT_TRUE(dialog.AddFilter(testsupport::Cp("位图文件 (*.bmp)"), "*.bmp"));
        ASSERT_TRUE(dialog.AddFilter(testsupport::Cp("jpeg文件 (*.jpg)"), "*.jpg"));
        m_scripted.QueueChoice(c.chosen, c.filter);
        ASSERT_TRUE(dialog.Show()) << c.chosen;
        EXPECT_EQ(dialog.GetFileName(), c.path) << c.chosen;
        EXPECT_EQ(dialog.GetFilterIndex(), c.index) << c.chosen;
    }
    // The last request comes from the last case, which opened with filter 1; that is the index
    // expected below.
    const ps::SFileDialogRequest& request = m_scripted.Requests().back();
    EXPECT_EQ(request.kind, ps::FileDialogKind::Save);
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_EQ(request.initialFolder, "/shots");
    EXPECT_EQ(request.fileName, "/shots/game_20240107_090503.bmp");
    ASSERT_EQ(request.filters.size(), 2u);
    // The description went in through Cp and must reach the backend equal to the plain literal.
    EXPECT_EQ(request.filters[0].description, "位图文件 (*.bmp)");
    EXPECT_EQ(request.filterIndex, 1u);
}

TEST_F(Win32OnlyFileDialogShown, CancelAndOverlongPathsLeaveTheNameAlone) {
    win32only::COpenFileDlg open;
    open.SetFileName("start.asd");
    EXPECT_FALSE(open.Show());  // nothing scripted: cancelled
    // 601 characters are refused like a cancel, while the 401 further down are accepted.
    m_scripted.QueueChoice("/" + std::string(600, 'a'));
    EXPECT_FALSE(open.Show());
    EXPECT_EQ(open.GetFileName(), "start.asd");
    m_scripted.QueueChoice("/" + std::string(400, 'a'));
    EXPECT_TRUE(open.Show());
    EXPECT_EQ(m_scripted.Requests().back().kind, ps::FileDialogKind::Open);
    EXPECT_FALSE(m_scripted.Requests().back().overwritePrompt);

    win32only::CSaveFileDlg save;
    m_scripted.QueueChoice("/" + std::string(400, 'a'));
    EXPECT_TRUE(save.Show());
    EXPECT_TRUE(m_scripted.Requests().back().overwritePrompt);
    CSaveFileNameDlg shot;
    // 305 characters are already too many here, though the two other dialogs take 401: this class
    // has a tighter limit.
    m_scripted.QueueChoice("/" + std::string(300, 'a') + ".bmp");
    EXPECT_FALSE(shot.Show());
}

TEST_F(Win32OnlyFileDialogShown, TheFolderBrowserOpensAtTheInitialFolder) {
    std::string path = "unchanged";
    // Nothing is queued yet, so this is a cancel and the path must keep its old value.
    EXPECT_FALSE(win32only::BrowseForFolder(path, nullptr, "", "Pick", "\\data\\saves"));
    EXPECT_EQ(path, "unchanged");
    m_scripted.QueueChoice("/data/other");
    ASSERT_TRUE(win32only::BrowseForFolder(path, nullptr, "", "Pick", "\\data\\saves"));
    EXPECT_EQ(path, "\\data\\other");
    EXPECT_EQ(m_scripted.Requests().back().kind, ps::FileDialogKind::Folder);
    EXPECT_EQ(m_scripted.Requests().back().initialFolder, "/data/saves");
    EXPECT_EQ(m_scripted.Requests().back().title, "Pick");
}

}  // namespace
