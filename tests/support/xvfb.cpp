#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

namespace {

// What one connection to the server's socket met: nobody listening, or a
// listener that did or did not answer the protocol's opening request
// (little-endian, version 11.0, no authorisation) with success before the
// deadline. The socket is the file, or (abstract) the same name in Linux's
// abstract namespace.
enum class EProbe { NoListener, Answered, Silent };

EProbe ProbeXServer(const std::string& socketPath, bool abstract, std::chrono::steady_clock::time_point deadline) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return EProbe::NoListener;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t start = abstract ? 1 : 0;
    const size_t length = std::min(socketPath.size(), sizeof address.sun_path - 1 - start);
    std::memcpy(address.sun_path + start, socketPath.data(), length);
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + start + length + (abstract ? 0 : 1));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        close(fd);
        return EProbe::NoListener;
    }
    bool answered = false;
    const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (write(fd, request, sizeof request) == ssize_t(sizeof request)) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd waiting{fd, POLLIN, 0};
            const int ready = poll(&waiting, 1, int(std::min<int64_t>(left.count(), 1000)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            unsigned char status = 0;
            answered = read(fd, &status, 1) == 1 && status == 1;
            break;
        }
    }
    close(fd);
    return answered ? EProbe::Answered : EProbe::Silent;
}

// True when a client would reach an answering server the way Xlib goes: the
// abstract name first, the file only when nobody listens there. A server
// that just ended on the same display number can still hold the abstract
// name while the new one listens only on the file; clients then reach the
// dying one and fail until it is gone.
bool ClientsReachServer(const std::string& socketPath, std::chrono::steady_clock::time_point deadline) {
    switch (ProbeXServer(socketPath, true, deadline)) {
        case EProbe::Answered: return true;
        case EProbe::Silent: return false;
        case EProbe::NoListener: return ProbeXServer(socketPath, false, deadline) == EProbe::Answered;
    }
    return false;
}

}  // namespace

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

namespace {

// RunProgram's work; with errors, what the program prints on its error
// output is read into it instead of passing through.
int Run(const std::vector<std::string>& arguments, std::string* errors) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (errors && pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        if (errors) dup2(pipeEnds[1], STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (errors) {
        close(pipeEnds[1]);
        char buffer[512];
        for (;;) {
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            errors->append(buffer, size_t(got));
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) { return Run(arguments, nullptr); }

int XdotoolOnWindow(const std::string& title, const std::vector<std::string>& actions) {
    std::vector<std::string> arguments{"xdotool", "search", "--sync", "--name", title};
    arguments.insert(arguments.end(), actions.begin(), actions.end());
    int status = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string printed;
        status = Run(arguments, &printed);
        if (status == 0 || printed.find("BadWindow") == std::string::npos) {
            std::fputs(printed.c_str(), stderr);
            return status;
        }
        std::fprintf(stderr, "xdotool met a window that went away; trying again\n");
    }
    return status;
}

int RunInChildProcess(const std::function<int()>& scenario) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(scenario());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool CXvfb::Start(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: an X server resets when its last client leaves, and a
        // client that connects during the reset is refused; the probe below
        // and each test's own short connections leave it without clients
        // many times over.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return false;
    }
    // Xvfb writes the display number once it listens, which on a busy
    // machine can be well before it answers a client: the test's program
    // would then race the server's start.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    m_display = ":" + number;
    return AwaitClientAccepted(number, std::chrono::seconds(120));
}

bool CXvfb::AwaitClientAccepted(const std::string& number, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const std::string path = "/tmp/.X11-unix/X" + number;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ClientsReachServer(path, deadline)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "Xvfb on :%s accepts no client\n", number.c_str());
    return false;
}

CXvfb::~CXvfb() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string WindowRunLeakOptions(const std::string& folder) {
    const std::string path = folder + "/window_run_lsan.supp";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs("leak:libdbus-1.so\n", file);
        std::fclose(file);
    }
    return "suppressions=" + path;
}

}  // namespace testsupport
