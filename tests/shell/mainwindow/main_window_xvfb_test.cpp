// The main window on a real X server: a key and a click sent by xdotool
// reach its window procedure through the pump.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "shell/mainwindow/main_window_fixture.h"

namespace {

using namespace platform;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        if (access((paths.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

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
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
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

enum Outcome : int { kSeenBoth = 0, kNoSdl, kNoWindow, kXdotoolFailed, kNoKey, kNoClick, kTeardownFailed };

constexpr const char* kOutcomeText[] = {
    "both seen", "the SDL back end did not start", "the main window was not created", "xdotool failed",
    "Alt+F4 did not reach the close path", "the button press did not take the capture", "teardown failed",
};

// In a child process that leaves with _exit: what SDL's system libraries keep
// to the end of the process is not ours to report.
int RunWindowScenario(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SelectWindowBackend(WindowBackend::Sdl) || ActiveWindowBackend() != WindowBackend::Sdl) return kNoSdl;

    testsupport::CWindowTestSystem system;
    testsupport::CRecordingServiceLink link;
    // The close request becomes a script event: no box can block the test.
    link.closeByScript = true;
    mainwindow::SetSystemServiceLink(&link);
    auto* window = new mainwindow::CMainWindow(nullptr);
    system.window = window;
    if (!window->Create(&system)) return kNoWindow;
    window->PumpMessages(false);

    if (RunProgram({"xdotool", "search", "--sync", "--name", "WindowTest", "windowfocus", "--sync", "%1", "key",
                    "alt+F4", "mousemove", "--window", "%1", "40", "30", "mousedown", "1"}) != 0)
        return kXdotoolFailed;

    bool closeSeen = false, captured = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(closeSeen && captured) && std::chrono::steady_clock::now() < deadline) {
        window->PumpMessages(false);
        closeSeen = !link.events.empty() && link.events[0].value == mainwindow::kEventClose;
        captured = window->GetCaptureCount() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    RunProgram({"xdotool", "mouseup", "1"});
    if (!closeSeen) return kNoKey;
    if (!captured) return kNoClick;
    window->Release();
    mainwindow::SetSystemServiceLink(nullptr);
    if (!SelectWindowBackend(WindowBackend::Headless)) return kTeardownFailed;
    return kSeenBoth;
}

TEST(MainWindowXvfb, KeyAndClickFromXdotoolReachTheWindowProcedure) {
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
