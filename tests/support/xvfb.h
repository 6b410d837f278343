// An X server of a test's own (Xvfb) and the programs that drive it
// (xdotool), for the tests that open real SDL windows.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// True when the program is an executable in one of PATH's folders.
bool OnPath(const std::string& program);

// Runs a program (argv only, no shell) and waits for it; its exit status,
// -1 when it could not be run or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments);

// Runs xdotool: a search for the window named by the title (waiting until
// it appears), then the actions, where "%1" is the window found; xdotool's
// exit status. The search reads the properties of every window on the
// screen, and a window that another client destroys meanwhile (SDL and GL
// make short-lived ones) ends xdotool with an X error before any action ran:
// such a run is tried again, a few times.
int XdotoolOnWindow(const std::string& title, const std::vector<std::string>& actions);

// Runs the scenario in a child process that leaves with _exit (what SDL's
// system libraries keep to the end of a process is not a test's to report)
// and gives its exit status; -1 when the child could not start or died.
int RunInChildProcess(const std::function<int()>& scenario);

// LeakSanitizer's options for a program the test starts in a window: every
// leak is reported except what the desktop's message-bus library keeps to
// the end of the process (its suppression is written into the folder). The
// GL driver stays loaded for the process, so its blocks stay reachable.
std::string WindowRunLeakOptions(const std::string& folder);

// Xvfb on a display number it picks itself; stopped by the destructor.
class CXvfb {
public:
    CXvfb() = default;
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    // Starts the server with one screen of the size ("WxHxD") and waits until
    // it answers a client (up to 30 seconds).
    bool Start(const std::string& screen = "1600x1000x24");
    // ":N" once started.
    const std::string& Display() const { return m_display; }
    // The server's process, for a test that takes the display away.
    int Pid() const { return m_pid; }

    // Connects to display :number again and again until the server answers
    // the opening request, each try bounded by the time left.
    static bool AwaitClientAccepted(const std::string& number, std::chrono::milliseconds patience);

private:
    int m_pid = -1;
    std::string m_display;
};

}  // namespace testsupport
