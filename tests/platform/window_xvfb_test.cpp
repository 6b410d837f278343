// The SDL back end on a real X server: a window under Xvfb gets a key and a
// click sent by xdotool, and they come out of PeekMessage as messages.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const std::string candidate = paths.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs a program (argv only, no shell) and waits for it; its exit status.
int RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server of our own on a display number it picks itself.
class CXvfb {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        m_display = ":" + number;
        return true;
    }
    ~CXvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// What the run in the child process came to.
enum Outcome : int {
    kSeenBoth = 0,
    kNoSdl,
    kNoWindow,
    kXdotoolFailed,
    kNoKeyDown,
    kNoButtonDown,
    kWrongPoint,
    kTeardownFailed,
};

constexpr const char* kOutcomeText[] = {
    "both seen", "the SDL back end did not start", "no window", "xdotool failed", "no WM_KEYDOWN for A",
    "no WM_LBUTTONDOWN", "the click is not at (40, 30) in the client area", "the window did not go cleanly",
};

// The SDL part runs in a child process that leaves with _exit: the system
// libraries SDL loads keep allocations to the end of the process, which the
// leak checker of sanitizer builds would otherwise report as ours.
int RunWindowScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kNoSdl;

    SWindowClass windowClass;
    windowClass.name = "XvfbTestWindow";
    windowClass.procedure = &DefWindowProc;
    if (!RegisterWindowClass(windowClass)) return kNoWindow;
    const std::string title = "tovar-xvfb-" + std::to_string(getpid());
    const WindowHandle window = CreateWindowEx(0, windowClass.name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                               320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!window) return kNoWindow;
    SMessage message;
    while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(message);

    if (RunProgram({"xdotool", "search", "--sync", "--name", title, "windowfocus", "--sync", "%1", "key", "a",
                    "mousemove", "--window", "%1", "40", "30", "click", "1"}) != 0)
        return kXdotoolFailed;

    bool keyDown = false, buttonDown = false;
    int32_t clickX = -1, clickY = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(keyDown && buttonDown) && std::chrono::steady_clock::now() < deadline) {
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_KEYDOWN && message.wParam == 'A') keyDown = true;
            if (message.message == WM_LBUTTONDOWN) {
                buttonDown = true;
                clickX = GetXLParam(message.lParam);
                clickY = GetYLParam(message.lParam);
            }
            DispatchMessage(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!keyDown) return kNoKeyDown;
    if (!buttonDown) return kNoButtonDown;
    if (clickX != 40 || clickY != 30) return kWrongPoint;
    if (!DestroyWindow(window) || !UnregisterWindowClass(windowClass.name) ||
        !SelectWindowBackend(WindowBackend::Headless))
        return kTeardownFailed;
    return kSeenBoth;
}

TEST(WindowXvfb, KeyAndClickFromXdotoolComeOutOfPeekMessage) {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    CXvfb server;
    ASSERT_TRUE(server.Start());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RunWindowScenario(server.Display()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the window process died";
    const int outcome = WEXITSTATUS(status);
    ASSERT_GE(outcome, 0);
    ASSERT_LT(outcome, static_cast<int>(std::size(kOutcomeText)));
    EXPECT_EQ(outcome, kSeenBoth) << kOutcomeText[outcome];
}

}  // namespace
