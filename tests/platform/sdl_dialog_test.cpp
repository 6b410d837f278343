// The SDL message boxes when no box can be shown (no display to show it on):
// the request goes to the log and the default button answers, rather than
// the escape button answering for a player who never saw the question.
#include "platform/window/dialog.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace platform;

// In a child process: SDL keeps what it loads to the end of the process.
int AnswerWithoutDisplay(bool vmDialog) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    CSdlDialogBackend dialogs;
    if (vmDialog) {
        SVMErrorDialogRequest request;
        request.message = "message";
        request.allowContinue = true;
        return static_cast<int>(dialogs.ShowVMErrorDialog(request));
    }
    SMessageBoxRequest request;
    request.caption = "caption";
    request.text = "要结束游戏吗？";
    request.style = MB_YESNO;
    return dialogs.ShowMessageBox(request);
}

int InChild(bool vmDialog) {
    const pid_t child = fork();
    if (child == 0) _exit(AnswerWithoutDisplay(vmDialog));
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SdlDialogBackend, ABoxThatCannotBeShownTakesTheDefaultButton) {
    EXPECT_EQ(InChild(false), IDYES);
    EXPECT_EQ(InChild(true), static_cast<int>(VMErrorChoice::Stop));
}

}  // namespace
