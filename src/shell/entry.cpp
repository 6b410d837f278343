/*
 * Turns the program's arguments into start-up choices, settles the folder that relative names
 * start from, and can hand the run to a patch module. JoinCommandLine quotes arguments in the form
 * that CCmdLineCutter::Cut takes apart again, and ReadCommandLineSwitches maps the resulting pairs
 * to fields. SetUpBaseFolder leaves its searched folders in a static list from which
 * ReportMissingStartupIni builds its notice. RunPatchIfPresent looks in the game folder, so that
 * folder has to be set before it is called.
 */
#include "shell/entry.h"

#include "platform/services/patch_module.h"

#include <algorithm>
#include <cstdio>

#include "foundation/filesystem.h"
#include "foundation/named_path.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/services/patch_module.h"
#include "platform/services/runtime_names.h"
#include "platform/text/codepage.h"
#include "shell/components.h"

namespace mainsystem {

namespace {

constexpr char kPatchModuleName[] = "TovarRunPatch.dll";

// From `begin` (just past an opening quote) to the closing quote; a lead byte
// takes the byte after it along, so a trail byte is never the closing quote.
// npos when the text ends first.
size_t FindClosingQuote(const std::string& text, size_t begin) {
    for (size_t i = begin; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end moves the index past the size, so the loop ends and the
        // quote counts as unclosed.
        if (common::IsLeadByte(c)) {
            ++i;
        } else if (c == '"') {
            return i;
        }
    }
    return std::string::npos;
}

// Without a blank the result is the text's size, so the last word runs to the end and the cutter's
// loop stops there.
size_t FindBlank(const std::string& text, size_t begin) {
    const size_t blank = text.find(' ', begin);
    return blank == std::string::npos ? text.size() : blank;
}

bool ReadHex(const std::string& text, uint32_t& out) {
    unsigned value = 0;
    // An empty text converts nothing and fails, but characters after a leading number are ignored:
    // "1Fz" reads as 31.
    if (std::sscanf(text.c_str(), "%x", &value) != 1) return false;
    out = value;
    return true;
}

bool ReadUnsigned(const std::string& text, uint32_t& out) {
    unsigned value = 0;
    if (std::sscanf(text.c_str(), "%u", &value) != 1) return false;
    out = value;
    return true;
}

// Where SetUpBaseFolder looked for the start-up ini, in order.
std::vector<std::string>& StartupIniFoldersSearched() {
    static std::vector<std::string> folders;
    return folders;
}

bool IsSwitchArgument(const std::string& argument) {
    // The size test guards the look at index 2; "-D=" with no value is the shortest switch.
    return argument.size() >= 3 && (argument[0] == '-' || argument[0] == '/') && argument[2] == '=';
}

}  // namespace

bool CCmdLineCutter::Cut(const std::string& text) {
    m_pairs.clear();
    // Pairs collect in a local list and reach the member only after the whole text is cut, so
    // every early return leaves the member empty.
    Pairs pairs;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            const size_t close = FindClosingQuote(text, i + 1);
            if (close == std::string::npos) return false;
            pairs.emplace_back(std::string(), text.substr(i + 1, close - i - 1));
            // No blank is needed after a closing quote: "a"b gives the two words a and b.
            i = close + 1;
        } else if (c == '-' || c == '/') {
            // An unquoted word that begins with '-' or '/' has to be a switch; any other, even a
            // lone '-', refuses the whole line.
            if (i + 2 >= text.size() || text[i + 2] != '=') return false;
            std::string name(1, text[i + 1]);
            size_t valueBegin = i + 3;
            if (valueBegin < text.size() && text[valueBegin] == '"') {
                const size_t close = FindClosingQuote(text, valueBegin + 1);
                if (close == std::string::npos) return false;
                pairs.emplace_back(std::move(name), text.substr(valueBegin + 1, close - valueBegin - 1));
                i = close + 1;
            } else {
                // A switch that ends the text, such as -D=, starts its value at the text's size,
                // which gives an empty value.
                const size_t end = FindBlank(text, valueBegin);
                pairs.emplace_back(std::move(name), text.substr(valueBegin, end - valueBegin));
                i = end;
            }
        } else {
            // A quote inside a bare word is an ordinary character, and the word still ends at the
            // next blank.
            const size_t end = FindBlank(text, i);
            pairs.emplace_back(std::string(), text.substr(i, end - i));
            i = end;
        }
    }
    m_pairs = std::move(pairs);
    return true;
}

SCommandLineSwitches ReadCommandLineSwitches(const std::string& commandLine) {
    SCommandLineSwitches out;
    CCmdLineCutter cutter;
    if (!cutter.Cut(commandLine)) return out;
    // Names are compared with their case, so d is not D. Positional words have an empty name and
    // match nothing here; unknown switches are passed over as well.
    for (const auto& [name, value] : cutter.GetPairs()) {
        if (name == "D") {
            out.extraDllFolder = value;
        } else if (name == "H") {
            uint32_t window = 0;
            if (ReadHex(value, window)) {
                out.hasIdeWindow = true;
                out.ideWindow = window;
            } else {
                // A readable H elsewhere on the line keeps its window, so both flags can be set
                // together.
                out.ideWindowUnreadable = true;
            }
        } else if (name == "P") {
            uint32_t process = 0;
            if (ReadUnsigned(value, process)) {
                out.hasWaitProcess = true;
                out.waitProcess = process;
            }
        } else if (name == "A") {
            out.analysisTool = true;
        } else if (name == "R") {
            out.noDebugInfo = true;
        } else if (name == "C") {
            out.logMode = true;
        }
    }
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        const bool needsQuotes = argument.find(' ') != std::string::npos;
        if (needsQuotes && IsSwitchArgument(argument)) {
            // The quotes go after the first three characters: -D=my dir becomes -D="my dir".
            // Quoted as a whole it would be cut as a positional word and the switch lost.
            line += argument.substr(0, 3) + '"' + argument.substr(3) + '"';
        } else if (needsQuotes) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    // A name the code page cannot hold keeps its UTF-8 bytes, as file names do.
    std::string converted;
    return platform::text::Utf8ToCodePage(line, converted) ? converted : line;
}

const std::string& GetIdentificationText() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string text = "t7kq2vw9m4xr8bd3hn6zp5cy1jf0gsa";
    return text;
}

bool SetUpBaseFolder() {
    std::vector<std::string>& searched = StartupIniFoldersSearched();
    searched.clear();
    const std::string current = filesystem::GetCurrentFolder();
    if (current.empty()) return false;
    // The ini's name is relative to the base folder, so the folder is set before each check for
    // the file.
    SetGameFolder(common::RemoveSeparator(current));
    searched.push_back(common::RemoveSeparator(current));
    if (filesystem::FileExists(kStartupIniName)) return true;

    filesystem::CFilePath module;
    module.SetToModuleFile();
    const std::string moduleFolder = module.GetDirectory();
    // With the executable's folder unknown, the current folder stays the base and the call still
    // succeeds.
    if (moduleFolder.empty()) return true;
    // When both folders are the same, the notice lists it once.
    if (common::RemoveSeparator(moduleFolder) != searched.front())
        searched.push_back(common::RemoveSeparator(moduleFolder));
    SetGameFolder(moduleFolder);
    // The current folder changes only once the ini is found here; if that change fails, the base
    // folder is put back below.
    if (filesystem::FileExists(kStartupIniName) && filesystem::SetCurrentFolder(moduleFolder)) return true;
    // Neither folder holds the ini: the current one stays, and reading the
    // ini will say so.
    SetGameFolder(common::RemoveSeparator(current));
    return true;
}

bool ReportMissingStartupIni() {
    // The search names the game folder it settled on; a search for another
    // folder (or none) leaves the game folder alone to name.
    const std::string gameFolder = common::RemoveSeparator(GetGameFolder());
    // A copy, so replacing it with the game folder leaves the recorded search as it was.
    std::vector<std::string> searched = StartupIniFoldersSearched();
    if (std::find(searched.begin(), searched.end(), gameFolder) == searched.end()) searched = {gameFolder};
    // The system's own words, then each folder on a line of its own.
    std::string text = common::Format(messages::Text(messages::Id::IniReadFailed), kStartupIniName);
    for (const std::string& folder : searched) text += "\n" + filesystem::PrintablePath(folder);
    return usernotice::Error(text);
}

bool RunPatchIfPresent(const std::string& commandLine, int& exitCode) {
    const std::string path = FindSharedObject(GetGameFolder(), kPatchModuleName);
    // Returning here leaves exitCode as the caller set it.
    if (path.empty()) return false;
    WriteLogLine("TovarRunPatch: " + filesystem::PrintablePath(filesystem::NativeToInternalPath(path)));
    exitCode = platform::services::RunPatchModule(path, nullptr, nullptr, commandLine.c_str(), 0,
                                                  GetIdentificationText().c_str());
    return true;
}

std::string IdeLinkPath(uint32_t ideWindow) {
    const std::string folder = platform::services::LockFolder();
    if (folder.empty()) return std::string();
    char name[32];
    // Eight digits with leading zeros: window 0x1A2B gives /TovarIDE-00001A2B, which is 18
    // characters and fits the buffer with its ending zero.
    std::snprintf(name, sizeof name, "/TovarIDE-%08X", ideWindow);
    return folder + name;
}

}  // namespace mainsystem
