// One scenario function: found by name in scenario text (or read from a
// compiled image), its header attributes, the tokens of its body, and the
// flat statement list built from them.
//
// Scenario text: any number of functions, each `void Name()`, any number of
// header attributes `["key", "value"]`, then a body in braces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adv/char_map.h"
#include "adv/line_syntax.h"
#include "adv/scenario_token.h"
#include "foundation/interface.h"

class IDebugFile;

namespace advengine {

// The compiled image's container.
inline constexpr char kScenarioImageTag[] = "SF  ";
inline constexpr int32_t kScenarioImageVersion = 1;
// What an image may make the reader build, within what a hostile file may
// cost (256 MB). The body: at most 16 MiB (a real scenario's is well under
// one) and what zlib can give for the packed size. What it makes: a
// statement object costs about 130 bytes from 39 bits of body, a call's
// argument about 40 from a few; statements and arguments together at most
// 1,000,000 (about 130 MB), ten times a whole game's scenario lines.
inline constexpr int32_t kMaxScenarioImageBody = 16 * 1024 * 1024;
inline constexpr int64_t kMaxScenarioImageRatio = 1032;
inline constexpr int64_t kScenarioImageRatioSlack = 64;
inline constexpr int64_t kMaxScenarioImageObjects = 1'000'000;
// The name ParseText wraps a text into.
inline constexpr char kMemoryFunctionName[] = "MemoryLoadFunc";

// Where a function lies in a text: from the start of the line its `void`
// is on (`lineStart`, the file's line `line`) and the `void` itself
// (`start`) to the end of its block, or of the text when the block is left
// open. Parsing that piece alone finds what parsing the whole text does.
struct SFunctionPlace {
    size_t lineStart = 0;
    size_t start = 0;
    size_t end = 0;
    int line = 1;
};

class CFunctionSyntax {
public:
    CFunctionSyntax() = default;
    CFunctionSyntax(const CFunctionSyntax&) = delete;
    CFunctionSyntax& operator=(const CFunctionSyntax&) = delete;
    virtual ~CFunctionSyntax();

    void Clear();
    // Reads the whole file (a code-page path) and parses the function out of
    // it; the path is kept as the source file name on success.
    bool ParseFile(const std::string& path, const std::string& name);
    // Parses the text as the body of a function of its own.
    bool ParseText(const std::string& text);
    // The buffer's last byte is its terminator and is not scanned: a file's
    // bytes are handed in with a 0 appended.
    bool Parse(std::string_view buffer, const std::string& name);
    // Parses the function out of a piece of a file cut at a line's start
    // (no terminator): the function's `void` is at `from`, and the piece's
    // first line is the file's `firstLine`. The path is kept as the source
    // file name on success.
    bool ParseFilePiece(const std::string& path, std::string_view piece, size_t from, int firstLine,
                        const std::string& name);
    // Builds the statements from the body tokens. On failure the token at
    // which the failing statement began (the default token at the end) and
    // the error text. A build that failed answers false again until the next
    // load.
    bool Build(CToken& failingToken, std::string& error);
    // Reads a whole compiled image into the function, already built.
    bool ReadImage(const uint8_t* data, size_t size);

    // The names of every function of a file, in file order.
    static std::vector<std::string> ListFunctionNames(const std::string& path);
    static std::vector<std::string> ListFunctionNamesInText(std::string_view text);
    // The same as the name tokens, each with its line and column.
    static std::vector<CToken> ListFunctionsInText(std::string_view text);
    // Each function a load by name can find, with the name it is found by
    // and its place, in text order; a name borne again is left out, as a
    // load takes the first that bears it.
    static std::vector<std::pair<std::string, SFunctionPlace>> ListFunctionPlaces(std::string_view text);

    bool HasLowerCaseIf() const;
    std::string GetAttribute(const std::string& key);

    // ---- statement accessors; an index outside the list gives kind 0, "",
    // line and column 1, and empty values.
    int GetStatementCount() const { return static_cast<int>(m_statements.size()); }
    ILineSyntax* GetStatement(int index) const;
    int GetStatementKind(int index) const;
    std::string GetStatementText(int index) const;
    int GetStatementLine(int index) const;
    int GetStatementColumn(int index) const;
    std::string GetMessageText(int index) const;
    std::string GetCallName(int index) const;
    // Null outside the list, for other kinds and for an argument outside the call.
    const CValueSyntax* GetArgument(int index, int argument) const;
    std::string GetIfFunctionName(int index) const;
    std::string GetIfArgument(int index) const;
    int32_t GetIfValue(int index) const;
    bool IsLowerCaseIf(int index) const;

    const std::string& GetFileName() const { return m_fileName; }
    const std::vector<CToken>& GetBodyTokens() const { return m_bodyTokens; }
    bool IsBuilt() const { return m_built; }
    const CCharMap& GetCharMap() const { return m_charMap; }
    CCharMap& GetCharMap() { return m_charMap; }
    const std::map<CIndexList, CIndexList>& GetAttributes() const { return m_attributes; }
    const std::vector<common::CInterfacePtr<ILineSyntax>>& GetStatements() const { return m_statements; }

private:
    bool ParseFrom(std::string_view text, size_t from, int firstLine, const std::string& name);
    bool ParseStatement(CTokenList& tokens, std::string& error);
    bool ParseMessage(CTokenList& tokens);
    bool ParseBrace(CTokenList& tokens);
    bool ParseIf(CTokenList& tokens, std::string& error);
    bool ParseCall(CTokenList& tokens, std::string& error);
    bool ParseValue(CTokenList& tokens, CValueSyntax& value);
    void Append(CLineSyntax* statement);
    bool FindLowerCaseIf() const;

    std::string m_fileName;
    std::vector<CToken> m_bodyTokens;
    bool m_built = false;
    bool m_buildFailed = false;
    CToken m_failingToken;
    std::string m_failingError;
    // What a build of text may still make: statements and arguments, the
    // objects an image may hold.
    int64_t m_objectsLeft = 0;
    std::map<CIndexList, CIndexList> m_attributes;
    std::vector<common::CInterfacePtr<ILineSyntax>> m_statements;
    CCharMap m_charMap;
    // HasLowerCaseIf's answer, -1 until it is asked after a load or build.
    mutable int m_hasLowerCaseIf = -1;
};

}  // namespace advengine
