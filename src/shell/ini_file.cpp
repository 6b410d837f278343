#include "shell/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"

namespace startup {

namespace {

// Longer tokens are refused rather than cut, so a damaged file never yields a
// value nobody wrote.
constexpr size_t kMaxTokenLength = 12287;
// Includes nest at most this deep, and one Load reads at most this many files
// in all: a handful of files naming each other twice over would otherwise
// take for ever.
constexpr size_t kMaxIncludeDepth = 16;
constexpr int kMaxFilesPerLoad = 1024;
// A settings file is small; anything larger is not one. The files one Load
// reads, its includes each time they are named, are held to the same size
// together: an include named a thousand times was read, parsed and its
// lists kept a thousand times over.
constexpr uint32_t kMaxFileSize = 4u << 20;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsSingleByteToken(unsigned char c) {
    return c == ',' || c == '=' || c == '[' || c == ']' || c == '{' || c == '}';
}

void ReportPath(messages::Id id, const std::string& path) {
    usernotice::Error(common::Format(messages::Text(id), path));
}

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A folder name from the settings as a plain name below the folder it is
// joined to: no name of "." or "..", no empty name (a leading separator
// would be the root), no drive before the first name and no control byte.
// What is left keeps its order and the separators written between. A trail
// byte (0x40 and above) belongs to its character and never separates.
std::string PlainRelativeFolder(const std::string& value) {
    struct SName {
        char separator = 0;  // the one written before it
        std::string text;
    };
    std::vector<SName> names(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (IsLead(c) && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x40) {
            names.back().text += value.substr(i++, 2);
        } else if (c == '\\' || c == '/') {
            names.push_back({static_cast<char>(c), {}});
        } else if (!IsControlByte(c)) {
            names.back().text += static_cast<char>(c);
        }
    }
    std::string& first = names.front().text;
    if (first.size() >= 2 && IsLetter(static_cast<unsigned char>(first[0])) && first[1] == ':') first.erase(0, 2);
    std::string out;
    for (const SName& name : names) {
        if (name.text.empty() || name.text == "." || name.text == "..") continue;
        if (!out.empty()) out += name.separator;
        out += name.text;
    }
    return out;
}

// The same file whatever case or separator the name was written with.
std::string IncludeKey(const std::string& fullPath) {
    std::string key = common::ToLowerAscii(fullPath);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

}  // namespace

// One file's tokens and grammar, writing into the ini object.
class CIniFile::CParser {
public:
    CParser(CIniFile& ini, const std::string& path, const std::vector<uint8_t>& bytes)
        : m_ini(ini), m_path(path), m_bytes(bytes) {}

    bool Run() {
        for (;;) {
            std::string key;
            if (!NextToken(key)) {
                if (m_state == EState::End) return true;
                LogProblem();
                ReportPath(m_tooLong ? messages::Id::IniSyntaxError : messages::Id::IniParseFailed, m_path);
                return false;
            }
            const EKey result = ParseKey(key);
            if (result == EKey::Failed) {
                LogProblem();
                ReportPath(messages::Id::IniSyntaxError, m_path);
                return false;
            }
            if (result == EKey::Unknown) {
                // The notices come one a token; the log says once where the
                // tokens that no key took begin.
                if (!m_inUnknownRun) LogUnknown(key);
                usernotice::Error(common::Format(messages::Text(messages::Id::IniUnknownSymbol), key));
            }
            m_inUnknownRun = result == EKey::Unknown;
        }
    }

private:
    enum class EState { Running, End, Error };
    enum class EKey { Done, Unknown, Failed };

    unsigned char At(size_t i) const { return m_bytes[i]; }

    // The notices name only the file: the log line says where in it the
    // reading stopped and what was needed there. Lines and columns count
    // from 1, a two-byte character as one column.
    void NoteProblem(size_t at, std::string text) {
        m_problemAt = std::min(at, m_bytes.size());
        m_problem = std::move(text);
    }

    // What the key needed where the next token stands (or the file ends).
    bool Missing(const std::string& needed) {
        if (m_state == EState::Error) return false;  // the tokenizer said why
        const std::string found =
            m_state == EState::End ? std::string("the end of the file") : "'" + Shown(m_lastToken) + "'";
        NoteProblem(m_state == EState::End ? m_bytes.size() : m_lastTokenAt,
                    m_key + " needs " + needed + ", found " + found);
        return false;
    }

    // A token as the log shows it: control bytes as '?', a long one cut at
    // a character's end.
    std::string Shown(const std::string& token) const {
        constexpr size_t kShownBytes = 60;
        std::string out;
        for (size_t i = 0; i < token.size() && out.size() < kShownBytes; ++i) {
            const auto c = static_cast<unsigned char>(token[i]);
            if (IsLead(c) && i + 1 < token.size()) {
                out += token.substr(i++, 2);
            } else {
                out += IsControlByte(c) ? '?' : static_cast<char>(c);
            }
        }
        return out.size() < token.size() ? out + "..." : out;
    }

    // "line L, column C" of a byte position. The walk goes on from where
    // the last one stopped: every run of unknown tokens asks for its start,
    // and a walk from the first byte for each cost the square of the file.
    std::string Where(size_t at) const {
        SWalk& walk = m_walk;
        if (at < walk.target) walk = SWalk();
        while (walk.next < at) {
            if (At(walk.next) == 0x0A) {
                ++walk.line;
                walk.column = 1;
                ++walk.next;
                continue;
            }
            ++walk.column;
            walk.next = SkipCharacter(walk.next);
        }
        walk.target = at;
        return "line " + std::to_string(walk.line) + ", column " + std::to_string(walk.column);
    }

    void LogProblem() const {
        WriteLogLine(filesystem::PrintablePath(m_path) + ": " + Where(m_problemAt) + ": " +
                     (m_problem.empty() ? "the file cannot be read on" : m_problem));
    }

    void LogUnknown(const std::string& token) const {
        WriteLogLine(filesystem::PrintablePath(m_path) + ": " + Where(m_lastTokenAt) + ": '" + Shown(token) +
                     "' is no key this file may hold; it and the tokens after it up to the next key are skipped");
    }

    // Past a two-byte character, never past the end.
    size_t SkipCharacter(size_t i) const {
        return IsLead(At(i)) ? std::min(i + 2, m_bytes.size()) : i + 1;
    }

    void SkipBlanksAndComments() {
        const size_t end = m_bytes.size();
        while (m_pos < end) {
            const unsigned char c = At(m_pos);
            if (c <= 0x20 || c == 0x7F) {
                ++m_pos;
                continue;
            }
            const bool comment = c == ';' || (c == '/' && m_pos + 1 < end && At(m_pos + 1) == '/');
            if (!comment) return;
            // A trail byte is never taken for the line feed that ends it.
            while (m_pos < end) {
                if (At(m_pos) == 0x0A) {
                    ++m_pos;
                    break;
                }
                m_pos = SkipCharacter(m_pos);
            }
        }
    }

    // False when no token can be read: the state then says whether the file
    // simply ended or held something that is no token.
    bool NextToken(std::string& token) {
        token.clear();
        if (m_state != EState::Running) return false;
        SkipBlanksAndComments();
        const size_t end = m_bytes.size();
        if (m_pos >= end) {
            m_state = EState::End;
            return false;
        }
        size_t first = m_pos;
        size_t last = m_pos;
        size_t next = m_pos;
        const unsigned char c = At(m_pos);
        if (IsLetter(c)) {
            last = m_pos + 1;
            while (last < end && (IsLetter(At(last)) || IsDigit(At(last)))) ++last;
            next = last;
        } else if (IsDigit(c) || c == '-') {
            bool dot = false;
            last = m_pos + 1;
            while (last < end) {
                if (IsDigit(At(last))) {
                    ++last;
                } else if (At(last) == '.' && !dot) {
                    dot = true;
                    ++last;
                } else {
                    break;
                }
            }
            next = last;
        } else if (c == '"') {
            first = m_pos + 1;
            last = first;
            // A quoted text ends on its line: one left open would take the
            // next lines into the value and go on from the next quote.
            while (last < end && At(last) != '"' && At(last) != 0x0A && At(last) != 0x0D) last = SkipCharacter(last);
            if (last >= end || At(last) != '"') {
                NoteProblem(m_pos, "the quoted text is not closed on its line");
                m_state = EState::Error;
                return false;
            }
            next = last + 1;
        } else if (IsSingleByteToken(c)) {
            last = m_pos + 1;
            next = last;
        } else {
            // The position stays on the byte that no token can start with.
            const std::string shown = c >= 0x21 && c < 0x7F ? "'" + std::string(1, static_cast<char>(c)) + "'"
                                                            : common::Format("the byte 0x%02X", c);
            NoteProblem(m_pos, shown + " begins no name, number, quoted text or one of , = [ ] { }");
            m_state = EState::Error;
            return false;
        }
        if (last - first > kMaxTokenLength) {
            NoteProblem(m_pos, "a token is longer than " + std::to_string(kMaxTokenLength) + " bytes");
            m_state = EState::Error;
            m_tooLong = true;
            return false;
        }
        token.assign(reinterpret_cast<const char*>(m_bytes.data()) + first, last - first);
        m_lastToken = token;
        m_lastTokenAt = m_pos;
        m_pos = next;
        return true;
    }

    // A token that differs is put back; a missing one is not there to put back.
    bool Expect(const char* expected) {
        const size_t saved = m_pos;
        std::string token;
        if (!NextToken(token)) return Missing(std::string("'") + expected + "'");
        if (token == expected) return true;
        m_pos = saved;
        return Missing(std::string("'") + expected + "'");
    }

    bool ReadValue(std::string& value) {
        if (!Expect("=")) return false;
        return NextToken(value) || Missing("a value after '='");
    }

    bool ReadInt(int& out) {
        std::string value;
        // The leading number of the text, as "%d" reads it: "12.5" is 12. A
        // number too large for an int is no number.
        if (!ReadValue(value)) return false;
        return common::StringToInt(value, &out) || Missing("a number that fits an int");
    }

    bool ReadText(std::string& out) {
        std::string value;
        if (!ReadValue(value)) return false;
        out = std::move(value);
        return true;
    }

    // The game name and the save folder name become folders below the
    // user's documents (or below the game folder): whatever would lead
    // elsewhere is dropped, and the log says what was taken instead.
    bool ReadFolderName(const std::string& key, std::string& out) {
        std::string value;
        if (!ReadText(value)) return false;
        out = PlainRelativeFolder(value);
        if (out != value)
            WriteLogLine(common::Format(messages::Text(messages::Id::IniFolderNameCleaned), m_path, key,
                                        filesystem::PrintablePath(value), out));
        return true;
    }

    // Keys the runtime no longer uses: their values are read and dropped.
    bool SkipVolumeBalancer() {
        std::string token;
        if (!Expect("[") || !(NextToken(token) || Missing("a value after '['")) || !Expect("]") ||
            !ReadValue(token))
            return false;
        return !Expect(",") || NextToken(token) || Missing("a value after ','");
    }

    bool ParseList() {
        if (!Expect("=") || !Expect("{")) return false;
        for (;;) {
            std::string item;
            // Nothing more: the main loop meets the end or the bad byte.
            if (!NextToken(item)) return true;
            if (item == "}") return true;
            const std::string extension = common::GetLowerExtension(item);
            const bool include = extension == "inc" || (extension == "inn" && filesystem::FileExists(item));
            if (include && !m_ini.Load(item)) {
                NoteProblem(m_lastTokenAt, "the included file '" + Shown(item) + "' does not load");
                return false;
            }
            if (extension != "inc" && extension != "inn") {
                m_ini.m_loadDLL.push_back(item);
            }
            std::string next;
            if (!NextToken(next) || next == "}") return true;
            if (next == ",") continue;
            NoteProblem(m_lastTokenAt, m_key + " needs ',' between its items, found '" + Shown(next) + "'");
            usernotice::Error(common::Format(messages::Text(messages::Id::IniMissingComma), m_path, next));
            return false;
        }
    }

    EKey ParseKey(const std::string& key) {
        bool ok = true;
        m_key = key;
        if (key == "IniFileVersion") {
            ok = ReadInt(m_ini.m_iniFileVersion);
        } else if (key == "ViewWidth") {
            ok = ReadInt(m_ini.m_viewWidth);
        } else if (key == "ViewHeight") {
            ok = ReadInt(m_ini.m_viewHeight);
        } else if (key == "SubViewWidth") {
            ok = ReadInt(m_ini.m_subViewWidth);
        } else if (key == "SubViewHeight") {
            ok = ReadInt(m_ini.m_subViewHeight);
        } else if (key == "GameName") {
            ok = ReadFolderName(key, m_ini.m_gameName);
        } else if (key == "RegName") {
            ok = ReadText(m_ini.m_regName);
        } else if (key == "CodeName") {
            ok = ReadText(m_ini.m_codeName);
        } else if (key == "BootName") {
            ok = ReadText(m_ini.m_bootName);
        } else if (key == "DLL") {
            ok = ReadText(m_ini.m_dllFolder);
        } else if (key == "SaveFolder") {
            ok = ReadFolderName(key, m_ini.m_saveFolder);
        } else if (key == "UseJoypad") {
            std::string value;
            ok = ReadValue(value);
            if (ok) m_ini.m_useJoypad = value == "true";
        } else if (key == "LoadDLL") {
            ok = ParseList();
        } else if (key == "VolumeValancer") {
            ok = SkipVolumeBalancer();
        } else if (key == "MainVM" || key == "UseCD" || key == "MsgSkipName" || key == "ShowSoundSettingMenu" ||
                   key == "MainSurfaceBpp" || key == "DefaultVolumeRate") {
            std::string ignored;
            ok = ReadValue(ignored);
        } else {
            return EKey::Unknown;
        }
        return ok ? EKey::Done : EKey::Failed;
    }

    CIniFile& m_ini;
    const std::string& m_path;
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
    EState m_state = EState::Running;
    bool m_tooLong = false;
    // The last token no key took: the tokens after it are the same skip.
    bool m_inUnknownRun = false;
    // The key being read, the last token read and where it began.
    std::string m_key;
    std::string m_lastToken;
    size_t m_lastTokenAt = 0;
    // Where the reading stopped and why, for the log.
    size_t m_problemAt = 0;
    std::string m_problem;
    // The line walk of the last position asked: the first character
    // boundary at or past it, its line and column.
    struct SWalk {
        size_t target = 0;
        size_t next = 0;
        size_t line = 1;
        size_t column = 1;
    };
    mutable SWalk m_walk;
};

bool CIniFile::Load(const std::string& path) {
    if (m_loading.empty()) {
        m_filesLoaded = 0;
        m_bytesLoaded = 0;
    }
    const std::string fullPath = filesystem::MakeFullPath(path);
    const std::string key = IncludeKey(fullPath);
    const bool cycle = std::find(m_loading.begin(), m_loading.end(), key) != m_loading.end();
    if (cycle || m_loading.size() >= kMaxIncludeDepth || m_filesLoaded >= kMaxFilesPerLoad) {
        ReportPath(messages::Id::IniSyntaxError, path);
        return false;
    }
    ++m_filesLoaded;
    std::vector<uint8_t> bytes;
    const uint64_t size = filesystem::GetFileSize(fullPath);
    if (size <= kMaxFileSize && m_bytesLoaded + size > kMaxFileSize)
        WriteLogLine(filesystem::PrintablePath(path) + ": its " + std::to_string(size) + " bytes after the " +
                     std::to_string(m_bytesLoaded) + " this load has read pass the " + std::to_string(kMaxFileSize) +
                     " the files of a load may hold together; not read");
    if (m_bytesLoaded + size > kMaxFileSize || !filesystem::ReadFileAll(fullPath, bytes)) {
        ReportPath(messages::Id::IniReadFailed, path);
        return false;
    }
    m_bytesLoaded += bytes.size();
    m_loading.push_back(key);
    CParser parser(*this, path, bytes);
    const bool ok = parser.Run();
    m_loading.pop_back();
    return ok;
}

const char* CIniFile::GetLoadDLL(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_loadDLL.size()) return nullptr;
    return m_loadDLL[static_cast<size_t>(index)].c_str();
}

}  // namespace startup
