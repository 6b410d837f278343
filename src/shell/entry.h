// What the process does before the main system exists: the command line cut
// into switches, the base folder every relative data name is resolved
// against, and the patch module that may take over the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mainsystem {

// The command line as (name, value) pairs in order: a switch has a one-letter
// name, a positional word an empty one.
class CCmdLineCutter {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    CCmdLineCutter() = default;
    virtual ~CCmdLineCutter() = default;

    // False for a switch without "=" after its letter or an unclosed quote;
    // the pairs are then empty, so that nothing of a malformed line applies.
    bool Cut(const std::string& commandLine);
    const Pairs& GetPairs() const { return m_pairs; }

private:
    Pairs m_pairs;
};

// What the switches of one command line ask for. A line that cannot be cut
// asks for nothing.
struct SCommandLineSwitches {
    // D: the last one counts; empty without one.
    std::string extraDllFolder;
    // H: the development environment's window; a value that is not hexadecimal
    // is flagged and otherwise ignored.
    bool hasIdeWindow = false;
    uint32_t ideWindow = 0;
    bool ideWindowUnreadable = false;
    // P: the process to wait for before anything starts.
    bool hasWaitProcess = false;
    uint32_t waitProcess = 0;
    // A, R, C: only their presence counts.
    bool analysisTool = false;
    bool noDebugInfo = false;
    bool logMode = false;
};

SCommandLineSwitches ReadCommandLineSwitches(const std::string& commandLine);

// The program's arguments as the one command line text the runtime reads:
// joined by blanks, an argument holding a blank put in double quotes (a
// switch's value only, so that the switch keeps its form), and the whole
// converted to the runtime's code page.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// The runtime's fixed identification text (31 lower-case letters and digits),
// handed to the patch module and to the script.
const std::string& GetIdentificationText();

// The start-up ini's name, relative to the base folder.
inline constexpr char kStartupIniName[] = "TovarStart.ini";

// Makes the current folder the base folder, or the executable's folder when
// only that one holds the start-up ini (it then becomes the current folder
// too). False when not even the current folder can be read.
bool SetUpBaseFolder();
// The notice for a start-up ini found nowhere: its name and the folders
// SetUpBaseFolder looked in (the game folder when it did not run). False.
bool ReportMissingStartupIni();

// When the base folder holds the patch module, loads it by its absolute path,
// calls its "RunPatch" and unloads it: true, with its result as the exit code
// (0 when it does not load or lacks the export). False when there is none and
// the runtime starts as usual.
bool RunPatchIfPresent(const std::string& commandLine, int& exitCode);

// The socket on which the development environment with that window listens:
// "TovarIDE-" and the window in eight upper-case hexadecimal digits, in the
// user's lock folder; empty without such a folder.
std::string IdeLinkPath(uint32_t ideWindow);

}  // namespace mainsystem
