/*
 * Checks how a file dialog request turns into the argument lists of zenity and kdialog, how a
 * filter index is found again from the chosen path, and how the scripted back end answers. The
 * argument lists are compared whole, so order and spelling both count. No chooser program is
 * started: the dialogs shown here are answered by the script or cancelled by the headless setting.
 */
#include "platform/services/file_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace ps = platform::services;

ps::SFileDialogRequest ScreenshotRequest() {
    ps::SFileDialogRequest request;
    request.kind = ps::FileDialogKind::Save;
    request.title = "Save";
    request.initialFolder = "/home/u/Shots";
    request.fileName = "game_1.bmp";
    request.filters = {{"Bitmap (*.bmp)", "*.bmp"}, {"JPEG (*.jpg)", "*.jpg;*.jpeg"}};
    // Filters count from 1, so 2 means the JPEG entry, the second in the list.
    request.filterIndex = 2;
    request.overwritePrompt = true;
    return request;
}

TEST(ServicesFileDialog, ChoosersGetOneArgumentPerValueWithTheOpeningFilterFirst) {
    const ps::SFileDialogRequest request = ScreenshotRequest();
    // The JPEG filter moves to the front because filterIndex is 2, and its "*.jpg;*.jpeg" is
    // written with a space between the patterns. Folder and file name are joined into one path.
    const std::vector<std::string> zenity{"--file-selection",
                                          "--save",
                                          "--confirm-overwrite",
                                          "--title=Save",
                                          "--filename=/home/u/Shots/game_1.bmp",
                                          "--file-filter=JPEG (*.jpg) | *.jpg *.jpeg",
                                          "--file-filter=Bitmap (*.bmp) | *.bmp"};
    EXPECT_EQ(ps::ChooserArguments(ps::ChooserProgram::Zenity, request), zenity);
    // kdialog takes the patterns before the label, with one filter per line in a single argument.
    // The "--" ends the options, so what follows is read as a path.
    const std::vector<std::string> kdialog{"--title", "Save", "--getsavefilename", "--", "/home/u/Shots/game_1.bmp",
                                           "*.jpg *.jpeg|JPEG (*.jpg)\n*.bmp|Bitmap (*.bmp)"};
    EXPECT_EQ(ps::ChooserArguments(ps::ChooserProgram::Kdialog, request), kdialog);

    ps::SFileDialogRequest folder;
    folder.kind = ps::FileDialogKind::Folder;
    // Shell characters must come through unchanged within one argument, not split at the spaces or
    // the semicolon. The slash added at the end marks the start as a folder.
    folder.initialFolder = "/data; rm -rf ~";
    const std::vector<std::string> folderArgs{"--file-selection", "--directory", "--filename=/data; rm -rf ~/"};
    EXPECT_EQ(ps::ChooserArguments(ps::ChooserProgram::Zenity, folder), folderArgs);

    // A relative start that looks like an option stays a word for kdialog.
    ps::SFileDialogRequest dashed;
    dashed.kind = ps::FileDialogKind::Open;
    dashed.fileName = "--getexistingdirectory";
    const std::vector<std::string> dashedArgs{"--getopenfilename", "--", "--getexistingdirectory"};
    EXPECT_EQ(ps::ChooserArguments(ps::ChooserProgram::Kdialog, dashed), dashedArgs);
}

TEST(ServicesFileDialog, TheFilterIsRecoveredFromTheChosenName) {
    // Case and the blank after a semicolon do not matter, so "shot.jpeg" matches "*.JPEG" and
    // gives 2. "*.*" does not claim a path: "shot.png" gives the fallback 7, not 3. The dot in
    // "/a.bmp/shot" belongs to the folder and is no extension either.
    const std::vector<ps::SFileDialogFilter> filters{{"B", "*.bmp"}, {"J", "*.jpg; *.JPEG"}, {"All", "*.*"}};
    struct SCase {
        const char* path;
        uint32_t index;
    } const cases[] = {
        {"/a/shot.bmp", 1}, {"/a/SHOT.BMP", 1}, {"/a/shot.jpeg", 2}, {"/a.bmp/shot", 7}, {"/a/shot.png", 7},
    };
    for (const SCase& c : cases) EXPECT_EQ(ps::FilterIndexForPath(filters, c.path, 7), c.index) << c.path;
}

TEST(ServicesFileDialog, TheScriptedBackEndAnswersInOrderThenCancels) {
    ps::CScriptedFileDialogBackend scripted;
    scripted.QueueChoice("/x/a.jpg");
    scripted.QueueCancel();
    scripted.QueueChoice("/x/b.bmp", 1);
    const ps::SFileDialogRequest request = ScreenshotRequest();
    ps::SFileDialogAnswer answer;
    ASSERT_TRUE(scripted.ShowFileDialog(request, answer));
    EXPECT_EQ(answer.path, "/x/a.jpg");
    // This choice was queued without an index, so the answer carries the request's own 2; the
    // later one was queued with 1 and overrides it.
    EXPECT_EQ(answer.filterIndex, 2u);
    EXPECT_FALSE(scripted.ShowFileDialog(request, answer));
    ASSERT_TRUE(scripted.ShowFileDialog(request, answer));
    EXPECT_EQ(answer.filterIndex, 1u);
    // The queue is empty by now, which counts as a cancel. Cancelled requests are recorded too,
    // hence four below.
    EXPECT_FALSE(scripted.ShowFileDialog(request, answer));
    EXPECT_EQ(scripted.Requests().size(), 4u);

    // Headless, without a script, every dialog is cancelled.
    testsupport::CScopedEnv headless("TOVAR_BACKEND", "headless");
    ps::SetFileDialogBackend(nullptr);
    EXPECT_FALSE(ps::GetFileDialogBackend().ShowFileDialog(request, answer));
}

}  // namespace
