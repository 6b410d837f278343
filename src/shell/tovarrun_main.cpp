// The runtime's entry point: fixes the base folder, lets a patch module take
// over when the game ships one, and otherwise builds the main system, starts
// it with the command line and runs it.
//
// Exit status: the value the window's quit carried after a normal end;
// non-zero when the start failed (the notice has named the cause).
#include <string>
#include <vector>

#include "platform/proc/termination.h"
#include "platform/text/codepage.h"
#include "shell/entry.h"
#include "shell/main_system.h"

int main(int argc, char** argv) {
    // From here on SIGTERM and SIGINT end the game in order (the window's
    // pump takes the request).
    platform::proc::CatchTerminationSignals();
    // A closed log pipe fails its writes instead of ending the game unsaved.
    platform::proc::IgnoreBrokenPipes();
    // The code page setting first: a value it cannot use is reported before
    // anything else is said.
    static_cast<void>(platform::text::ActiveCodePage());
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string commandLine = mainsystem::JoinCommandLine(arguments);

    if (!mainsystem::SetUpBaseFolder()) return mainsystem::kStartFailedExitCode;
    int patchExitCode = 0;
    if (mainsystem::RunPatchIfPresent(commandLine, patchExitCode)) return patchExitCode;

    mainsystem::CMainSystem system;
    if (!system.Init(nullptr, commandLine)) {
        system.Shutdown();
        return mainsystem::kStartFailedExitCode;
    }
    return system.Run();
}
