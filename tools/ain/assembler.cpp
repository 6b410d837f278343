/*
 * Turns assembler source into the bytes of a finished file in two passes. Source and included
 * files are first spliced into one token list. Type names are numbered from that list, then the
 * statements are parsed into declarations whose operands stay unresolved. While parsing, the size
 * of the code is added up, so labels and function addresses are known before any code is emitted.
 * Resolving then turns names into numbers and emits functions in the order they were parsed, which
 * must reproduce the same offsets. The first failure stops the run and reaches the caller through
 * the shared error object.
 */
#include "tools/ain/assembler.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "tools/ain/ain_builder.h"
#include "tools/ain/asm_lexer.h"
#include "tools/ain/type_syntax.h"
#include "vm/opcodes.h"

namespace aintools {

namespace {

using vant3vm::EOperandKind;
using vant3vm::SOpcodeInfo;

// The script functions the runtime calls by signature; a file without them
// does not start, so the assembler supplies plain bodies.
constexpr std::string_view kRequiredFunctions[][2] = {
    {"message(int, int, string)",
     "function void message(int number, int count, string text)\n    Return\nend\n"},
    {"message::detail::GetMessageSpeedRate()",
     "function float message::detail::GetMessageSpeedRate()\n    Push 1.0\n    Return\nend\n"},
    {"message::detail::GetReadMessageTextColor(ref int, ref int, ref int)",
     "function void message::detail::GetReadMessageTextColor(ref int red, ref int green, ref int blue)\n"
     "    Return\nend\n"},
};


// Where something was written: a source file (as numbered in SToken::file)
// and a line in it; line 0 blames no line.
struct SSourcePlace {
    int file = 0;
    int line = 0;
};

// Declarations keep a place rather than a token, because the token list of a supplied function is
// gone by the time its operands are resolved.
SSourcePlace PlaceOf(const SToken& token) {
    return {token.file, token.line};
}

// An operand as written; what it means depends on the operand kind.
struct SOperand {
    // Chosen from the spelling alone. Name and Quoted both serve as names of functions, labels or
    // structs, but string and message operands take text only when it is Quoted, so the two must
    // stay apart.
    enum class EKind { Int, Float, Name, Quoted, Signature, Pair };
    EKind kind = EKind::Int;
    SSourcePlace place;
    int64_t number = 0;
    float floatValue = 0;
    bool hex = false;
    std::string text;       // name, quoted text, or the library of a pair
    std::string second;     // the function of a pair
    std::string signature;  // "name(type, ...)"

    // A pair fills two operand slots of an instruction, the library and its function, so
    // "lib.func" counts the same as "lib, func".
    int Words() const { return kind == EKind::Pair ? 2 : 1; }
};

// An instruction whose names are not looked up yet. Its size is already known, from the opcode or
// from the raw bytes, and that is what parsing needs to place the labels after it.
struct SInstruction {
    SSourcePlace place;
    const SOpcodeInfo* info = nullptr;  // null: raw bytes
    std::vector<SOperand> operands;
    std::vector<uint8_t> raw;
};

// A jump table as parsed. Its targets may be labels further down in the function, so they stay
// operands until every function has been read.
struct SSwitchDecl {
    std::string name;
    SSourcePlace place;
    // Stays -1 for a table written outside functions. No label map applies there, so its targets
    // must be given as numeric code offsets.
    int owner = -1;  // function whose labels the addresses name
    int32_t kind = kSwitchInt;
    std::optional<SOperand> defaultTarget;
    std::vector<std::pair<SOperand, SOperand>> cases;
};

// A function's index in m_functions is its number in the output, used by its entry and end markers
// and by operands that name it.
struct SFunctionDecl {
    SSourcePlace place;
    SFunctionRecord record;
    std::string signature;
    std::vector<SInstruction> body;
    // Label name to offset from the start of the whole code, not from the start of the function.
    std::unordered_map<std::string, int32_t> labels;
};

// A struct waits here until Resolve, because its constructor, destructor and vtable may name
// functions declared later in the source.
struct SStructDecl {
    SStructRecord record;
    std::optional<SOperand> constructor, destructor;
    std::vector<SOperand> vtable;
};

// Writes the low byte first: 0x12345678 becomes 78 56 34 12. Going through unsigned keeps the
// shifts free of sign extension, so -1 gives four FF bytes.
void PutWord(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Describe(const SToken& token) {
    switch (token.kind) {
        case ETokenKind::Newline: return "end of line";
        case ETokenKind::End: return "end of file";
        case ETokenKind::String: return "\"" + token.text + "\"";
        default: return "'" + token.text + "'";
    }
}

// Holds the state of one assembly. Declarations, numbers and code size pile up in the members and
// are not reset, so an object serves for a single Run.
class CAssembler {
public:
    // File 0 is entered even when the path is empty, so that Fail can look up a name for any
    // place. An empty path is left out of m_including, since there is no file to compare later
    // includes with.
    CAssembler(int codePage, const std::string& sourcePath, SAssembleError& error)
        : m_codePage(codePage), m_error(error), m_files{sourcePath} {
        if (!sourcePath.empty()) m_including.push_back(IncludeKey(sourcePath));
    }

    // The steps depend on each other: type names before parsing, parsing before the check for
    // required functions, and those functions before Resolve, which indexes and emits everything
    // in m_functions.
    bool Run(std::string_view source, std::vector<uint8_t>& file) {
        std::vector<SToken> tokens;
        if (!ReadSource(source, 0, tokens)) return false;
        // ReadSource strips the End tokens, and the cursor relies on a final one. An include line
        // keeps its own Newline, so the last token comes from the main file and its line fits the
        // default file 0.
        SToken end;
        end.kind = ETokenKind::End;
        end.line = tokens.empty() ? 1 : tokens.back().line;
        tokens.push_back(std::move(end));
        PreScan(tokens);
        if (!ParseUnit(tokens)) return false;
        if (!AddRequiredFunctions()) return false;
        if (!Resolve()) return false;
        file = m_builder.Build();
        // An empty result is how Build reports failure here. No source line is to blame, so the
        // place stays at its default.
        if (file.empty()) return Fail({}, "compression failed");
        return true;
    }

    // Files appear in the order they were first opened, once however often they are included. The
    // list is also usable after a failed run and then holds what was opened up to that point.
    const std::vector<std::string>& IncludedFiles() const { return m_includedFiles; }

private:
    // ---------------------------------------------------------------- helpers

    bool Fail(SSourcePlace place, std::string message) {
        // Returning false lets callers write "return Fail(...)". The place must carry a valid file
        // number, because it indexes m_files directly.
        m_error.file = m_files[static_cast<size_t>(place.file)];
        m_error.line = place.line;
        m_error.message = std::move(message);
        return false;
    }

    bool FailAt(const SToken& token, std::string message) { return Fail(PlaceOf(token), std::move(message)); }

    // For source text built into the assembler. It handles no includes and keeps the End token, so
    // the result can go straight to ParseUnit.
    bool Lex(std::string_view source, std::vector<SToken>& tokens) {
        SLexError lexError;
        if (Tokenize(source, m_codePage, tokens, lexError)) return true;
        return Fail({0, lexError.line}, lexError.message);
    }

    // ------------------------------------------------------------- includes

    // The tokens of one source file appended to `out`, without the final End
    // token, each `.include "path"` line replaced by the included file's
    // tokens. Each token keeps the file and line it was written at.
    bool ReadSource(std::string_view text, int fileIndex, std::vector<SToken>& out) {
        std::vector<SToken> tokens;
        SLexError lexError;
        if (!Tokenize(text, m_codePage, tokens, lexError)) return Fail({fileIndex, lexError.line}, lexError.message);
        tokens.pop_back();  // End; a Newline stands before it
        // Stamped before the loop, while the list holds only this file's tokens. Tokens of
        // included files go directly into `out` with their own number.
        for (SToken& t : tokens) t.file = fileIndex;
        bool lineStart = true;
        for (size_t i = 0; i < tokens.size(); ++i) {
            // An include counts only as the first thing on a line. Elsewhere the same tokens pass
            // through unchanged and are left to the parser.
            const bool atStart = lineStart;
            lineStart = tokens[i].kind == ETokenKind::Newline;
            const bool include = atStart && tokens[i].kind == ETokenKind::Punct && tokens[i].text == "." &&
                                 i + 1 < tokens.size() && tokens[i + 1].kind == ETokenKind::Name &&
                                 tokens[i + 1].text == "include";
            if (!include) {
                // The token is moved out, so everything the loop needs from it, its kind above
                // all, has to be read before this point.
                out.push_back(std::move(tokens[i]));
                continue;
            }
            // The list ends in a Newline, so a token follows "include", and
            // one follows a string.
            const SToken& path = tokens[i + 2];
            if (path.kind != ETokenKind::String) return FailAt(path, "expected the file to include as a string");
            const SToken& after = tokens[i + 3];
            if (after.kind != ETokenKind::Newline) return FailAt(after, "unexpected " + Describe(after));
            if (!Include(path.text, path, out)) return false;
            // For `.include "a"` the tokens at i to i + 3 are the dot, the word, the path and the
            // Newline. Adding 2 here and 1 in the loop lands on the Newline, which then marks the
            // next token as a line start.
            i += 2;  // the line's Newline is kept
        }
        return true;
    }

    // Gives one spelling per file, so "x/../a.txt" and "a.txt" compare equal and symbolic links
    // are followed. If the file system cannot answer, the path is made absolute and tidied as text
    // only.
    static std::filesystem::path IncludeKey(const std::filesystem::path& path) {
        std::error_code ec;
        std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
        if (ec) key = std::filesystem::absolute(path, ec).lexically_normal();
        return key;
    }

    // Reads one file and appends its tokens through ReadSource, which calls back here for nested
    // includes.
    bool Include(const std::string& written, const SToken& at, std::vector<SToken>& out) {
        namespace fs = std::filesystem;
        const fs::path including(m_files[static_cast<size_t>(at.file)]);
        // Paths are relative to the including file, not to the working directory: "../lib/a.txt"
        // written in "src/main.txt" gives "lib/a.txt". An absolute path replaces the directory
        // part altogether.
        const fs::path resolved = (including.parent_path() / fs::path(written)).lexically_normal();
        const fs::path key = IncludeKey(resolved);
        // Looks only at the files still being read. Including the same file twice in a row is
        // therefore allowed, and its tokens then appear twice; including it from within itself
        // would recurse without end.
        if (std::find(m_including.begin(), m_including.end(), key) != m_including.end())
            return FailAt(at, "include cycle: '" + resolved.string() + "' is already being included");
        std::error_code ec;
        std::ifstream in;
        // Opening a directory as a stream can succeed on some platforms, so the kind of file is
        // checked first. With `ec` the check returns false instead of throwing.
        if (fs::is_regular_file(resolved, ec)) in.open(resolved, std::ios::binary);
        if (!in.is_open()) return FailAt(at, "cannot read included file '" + resolved.string() + "'");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) return FailAt(at, "cannot read included file '" + resolved.string() + "'");

        // Each inclusion gets a new number, even for a file seen before, while m_includedFiles
        // takes it just once, by its key.
        const auto fileIndex = static_cast<int>(m_files.size());
        m_files.push_back(resolved.string());
        if (m_includedKeys.insert(key.string()).second) m_includedFiles.push_back(resolved.string());
        // The key must stay on the stack exactly as long as the nested read lasts, and it is
        // removed before the result is looked at, so that failure and success leave the stack
        // alike.
        m_including.push_back(key);
        const bool read = ReadSource(text, fileIndex, out);
        m_including.pop_back();
        return read;
    }

    bool ExpectLineEnd() {
        if (!m_cursor->AtLineEnd()) return FailAt(m_cursor->Peek(), "unexpected " + Describe(m_cursor->Peek()));
        m_cursor->Next();
        return true;
    }

    bool ExpectPunct(char c) {
        if (m_cursor->AcceptPunct(c)) return true;
        return FailAt(m_cursor->Peek(), std::string("expected '") + c + "', found " + Describe(m_cursor->Peek()));
    }

    // Quoted text counts as a name too. That is how a name equal to a keyword is written, since
    // the cursor's word tests match bare names only.
    bool IsNameToken(size_t ahead = 0) const {
        const ETokenKind kind = m_cursor->Peek(ahead).kind;
        return kind == ETokenKind::Name || kind == ETokenKind::String;
    }

    // Names and most strings are stored up to a zero byte, so they cannot
    // hold one; only messages carry their length.
    bool CheckStoredText(const SToken& token) {
        if (token.text.find('\0') == std::string::npos) return true;
        return FailAt(token, "a zero byte can only stand in a message");
    }

    // `what` completes the message "expected ...". The token is consumed only after both checks
    // pass, so an error points at the token that did not fit.
    bool ReadName(std::string& name, const char* what) {
        if (!IsNameToken()) return FailAt(m_cursor->Peek(), std::string("expected ") + what);
        if (!CheckStoredText(m_cursor->Peek())) return false;
        name = m_cursor->Next().text;
        return true;
    }

    // Stricter than ReadName: the text must be quoted, and a bare word is an error.
    bool ReadStoredString(std::string& text, const char* what) {
        if (m_cursor->Peek().kind != ETokenKind::String) return FailAt(m_cursor->Peek(), std::string("expected ") + what);
        if (!CheckStoredText(m_cursor->Peek())) return false;
        text = m_cursor->Next().text;
        return true;
    }

    // Keeps the low 32 bits, so a word can be written signed or unsigned: 4294967295 and -1 store
    // the same value.
    bool ReadInt(int32_t& value, const char* what) {
        if (m_cursor->Peek().kind != ETokenKind::Number) return FailAt(m_cursor->Peek(), std::string("expected ") + what);
        value = static_cast<int32_t>(static_cast<uint32_t>(m_cursor->Next().number));
        return true;
    }

    bool ReadType(SType& type) {
        // Taken before parsing starts, so an error is blamed on the start of the type even if
        // ParseType has moved the cursor further.
        const SToken& at = m_cursor->Peek();
        std::string message;
        if (ParseType(*m_cursor, m_types, type, message)) return true;
        return FailAt(at, message);
    }

    // Consumes the rest of a block's lines up to its "end".
    bool AtBlockEnd() {
        while (m_cursor->Peek().kind == ETokenKind::Newline) m_cursor->Next();
        // The end of the source gives false, just like a line with content. Block loops therefore
        // test for End themselves, leave, and then report the missing "end". The word "end" itself
        // is left for the caller to consume.
        if (m_cursor->Peek().kind == ETokenKind::End) return false;
        return m_cursor->IsWord("end");
    }

    // ------------------------------------------------------------ first pass

    // Struct, function-type and enum names are numbered before anything is
    // parsed, so that types can name what is declared further down.
    void PreScan(const std::vector<SToken>& tokens) {
        // Types are numbered in order of appearance. The builder later receives structs, enums and
        // function types in that same order, and the two numberings must agree, because operands
        // use the numbers from here.
        bool lineStart = true;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const SToken& t = tokens[i];
            const bool wasStart = lineStart;
            lineStart = t.kind == ETokenKind::Newline;
            if (!wasStart || t.kind != ETokenKind::Name || i + 1 >= tokens.size()) continue;
            const SToken& next = tokens[i + 1];
            const bool nameFollows = next.kind == ETokenKind::Name || next.kind == ETokenKind::String;
            if (t.text == "struct" && nameFollows) {
                m_types.AddStruct(next.text);
            } else if (t.text == "enum" && nameFollows) {
                m_types.AddEnum(next.text);
            } else if (t.text == "functype" && !(next.kind == ETokenKind::Punct && next.text == ":")) {
                // The name is the token before the parameter list's '(' (a
                // "type(" inside the return type is not it).
                for (size_t j = i + 1; j + 1 < tokens.size() && tokens[j].kind != ETokenKind::Newline; ++j) {
                    const SToken& n = tokens[j + 1];
                    // Takes the first '(' that does not belong to a type. In `functype type(...)
                    // Foo(int)` the first one follows the bare word "type" and is passed over, and
                    // the second gives Foo. A function type that is itself called type has to be
                    // quoted.
                    if (n.kind != ETokenKind::Punct || n.text != "(") continue;
                    if (tokens[j].kind == ETokenKind::Name && tokens[j].text == "type") continue;
                    m_types.AddFunctionType(tokens[j].text);
                    break;
                }
            }
        }
    }

    // ----------------------------------------------------------- main parse

    bool ParseUnit(const std::vector<SToken>& tokens) {
        // Runs once for the source and again for each supplied function. Results are added to the
        // members, so later units continue the numbering and the code size of earlier ones.
        CTokenCursor cursor(tokens);
        // The cursor lives in this call, so the parsing helpers can be used only from below here.
        // Resolve works from the stored operands instead.
        m_cursor = &cursor;
        while (cursor.Peek().kind != ETokenKind::End) {
            if (cursor.Peek().kind == ETokenKind::Newline) {
                cursor.Next();
                continue;
            }
            if (!ParseTopLevel()) return false;
        }
        m_cursor = nullptr;
        return true;
    }

    // Handles one statement, or one whole block up to its "end". The first word has to be bare;
    // quoted text does not start a statement.
    bool ParseTopLevel() {
        const SToken& head = m_cursor->Peek();
        if (head.kind != ETokenKind::Name) return FailAt(head, "unexpected " + Describe(head));
        const std::string word = head.text;
        m_cursor->Next();
        if (word == "version" || word == "gameversion") {
            int32_t value = 0;
            if (!ReadInt(value, "a number")) return false;
            if (word == "version") {
                m_builder.SetVersion(value);
            } else {
                m_builder.SetGameVersion(value);
            }
            return ExpectLineEnd();
        }
        // The last main statement wins. "main none" is more than leaving the statement out: it
        // also keeps Resolve from picking a function named main. A function that is really called
        // none must be quoted here.
        if (word == "main") {
            if (m_cursor->AcceptWord("none")) {
                m_mainNone = true;
                m_main.reset();
            } else {
                SOperand ref;
                // Kept as an operand, because the function may be declared further down.
                if (!ParseOperand(ref)) return false;
                m_main = ref;
                m_mainNone = false;
            }
            return ExpectLineEnd();
        }
        if (word == "objgroup" || word == "enum" || word == "string" || word == "message") {
            const SToken& at = m_cursor->Peek();
            std::string text;
            // Messages skip the zero byte check that the two readers below make, because they are
            // stored with a length.
            if (word == "message") {
                if (at.kind != ETokenKind::String) return FailAt(at, "expected a string literal");
                text = m_cursor->Next().text;
            } else if (word == "string") {
                if (!ReadStoredString(text, "a string literal")) return false;
            } else if (!ReadName(text, "a name")) {
                return false;
            }
            // emplace leaves an existing entry alone, so a name that occurs again keeps its first
            // number for later group clauses.
            if (word == "objgroup") m_groups.emplace(text, m_builder.AddObjectGroup(text));
            if (word == "enum") m_builder.AddEnum(text);
            if (word == "string") m_builder.AddString(text);
            if (word == "message") m_builder.AddMessage(text);
            return ExpectLineEnd();
        }
        if (word == "functype") return ParseFunctionType();
        if (word == "struct") return ParseStruct();
        if (word == "global") return ParseGlobal();
        if (word == "library") return ParseLibrary();
        // No function owns a table written at this level, hence -1.
        if (word == "switch") return ParseSwitch(-1);
        if (word == "function") return ParseFunction();
        return FailAt(head, "unknown statement '" + word + "'");
    }

    // TYPE NAME [key "second"] [= value]; globals also take [group G].
    bool ParseVariable(SVariableRecord& variable, bool nameOptional, int32_t* group) {
        if (!ReadType(variable.type)) return false;
        // A bare "key" or "group" begins a clause and is not taken as the variable's name; a
        // variable called that is written quoted. This holds even where no group is accepted.
        if (IsNameToken() && !m_cursor->IsWord("key") && !m_cursor->IsWord("group")) {
            if (!ReadName(variable.name, "a variable name")) return false;
        } else if (!nameOptional) {
            return FailAt(m_cursor->Peek(), "expected a variable name");
        }
        // Clauses may come in any order, and a repeated one overwrites the value before it. The
        // loop ends at the first token that starts no clause, so the caller checks what follows: a
        // comma, a parenthesis or the line end.
        while (true) {
            if (m_cursor->AcceptWord("key")) {
                if (!ReadStoredString(variable.secondName, "a string")) return false;
            } else if (group && m_cursor->AcceptWord("group")) {
                // A number is used directly as the group's number. A name is looked up and creates
                // the group if it is new.
                if (m_cursor->Peek().kind == ETokenKind::Number) {
                    if (!ReadInt(*group, "a group")) return false;
                } else {
                    std::string name;
                    if (!ReadName(name, "an object group")) return false;
                    *group = FindOrAddGroup(name);
                }
            } else if (m_cursor->AcceptPunct('=')) {
                if (!ParseInitialValue(variable)) return false;
            } else {
                return true;
            }
        }
    }

    bool ParseInitialValue(SVariableRecord& variable) {
        const SToken& t = m_cursor->Peek();
        variable.hasInitialValue = true;
        // The type decides how the value is read and which field holds it. Codes 10, 11, 12 and 47
        // are int, float, string and bool, as in the table in ResolveOperand; 92 is read like an
        // integer.
        switch (variable.type.code) {
            case 10:
            case 47:
            case 92:
                if (m_cursor->AcceptWord("true")) {
                    variable.initialInt = 1;
                } else if (m_cursor->AcceptWord("false")) {
                    variable.initialInt = 0;
                } else if (t.kind == ETokenKind::Number) {
                    variable.initialInt = static_cast<int32_t>(static_cast<uint32_t>(m_cursor->Next().number));
                } else {
                    return FailAt(t, "expected an integer initial value");
                }
                return true;
            case 11:
                if (t.kind == ETokenKind::Float) {
                    variable.initialFloat = m_cursor->Next().floatValue;
                } else if (t.kind == ETokenKind::Number) {
                    // Hex gives the bits (how non-finite values are written).
                    const SToken& n = m_cursor->Next();
                    // 0x7F800000 is taken as bits and gives infinity, while a plain 1 is converted
                    // and gives 1.0.
                    variable.initialFloat = IsHex(n) ? std::bit_cast<float>(static_cast<uint32_t>(n.number))
                                                     : static_cast<float>(n.number);
                } else {
                    return FailAt(t, "expected a float initial value");
                }
                return true;
            case 12:
                return ReadStoredString(variable.initialString, "a string initial value");
            default:
                // For the remaining types, "= {}" records that an initial value is present without
                // any content. hasInitialValue was set above, so the braces alone make the
                // difference from writing nothing.
                if (!m_cursor->AcceptPunct('{') || !m_cursor->AcceptPunct('}'))
                    return FailAt(t, "this type stores no initial value; write {}");
                return true;
        }
    }

    // The parsed number no longer shows its base, so the spelling of the token decides.
    static bool IsHex(const SToken& token) {
        return token.text.starts_with("0x") || token.text.starts_with("-0x") || token.text.starts_with("0X") ||
               token.text.starts_with("-0X");
    }

    // A group needs no objgroup statement before its first use; naming it in a global creates it.
    int32_t FindOrAddGroup(const std::string& name) {
        const auto it = m_groups.find(name);
        if (it != m_groups.end()) return it->second;
        const int32_t number = m_builder.AddObjectGroup(name);
        m_groups.emplace(name, number);
        return number;
    }

    // (TYPE NAME, ...) with placeholders after multi-word parameters.
    bool ParseParameters(std::vector<SVariableRecord>& variables, int32_t& parameterCount) {
        // Parameters have to be the first entries of `variables`. SignatureOf reads the leading
        // parameterCount entries, and a function's "var" lines are appended behind them.
        if (!ExpectPunct('(')) return false;
        if (m_cursor->AcceptPunct(')')) return true;
        do {
            SVariableRecord parameter;
            if (!ParseVariable(parameter, true, nullptr)) return false;
            AppendParameter(variables, parameterCount, std::move(parameter));
        } while (m_cursor->AcceptPunct(','));
        return ExpectPunct(')');
    }

    // Declarations and operands both get their signature text here, so spacing in the source does
    // not matter: `f(int,int)` and `f( int, int )` both become "f(int, int)". The return type and
    // the parameter names are not part of it.
    std::string SignatureOf(const std::string& name, const std::vector<SVariableRecord>& variables,
                            int32_t parameterCount) const {
        std::string text = name + "(";
        bool first = true;
        for (int32_t i = 0; i < parameterCount && static_cast<size_t>(i) < variables.size(); ++i) {
            const SType& type = variables[static_cast<size_t>(i)].type;
            // Type code 0 marks the placeholders that stand for the further words of a wide
            // parameter. Without this skip, such a parameter would show up more than once.
            if (type.code == 0) continue;
            if (!first) text += ", ";
            text += TypeName(type, m_types);
            first = false;
        }
        return text + ")";
    }

    bool ParseFunctionType() {
        SFunctionTypeRecord record;
        if (!ReadType(record.returnType) || !ReadName(record.name, "a function type name") ||
            !ParseParameters(record.variables, record.parameterCount))
            return false;
        m_builder.AddFunctionType(std::move(record));
        return ExpectLineEnd();
    }

    // Reads members, interfaces and function references in any order up to "end". The record goes
    // to the builder later, in Resolve, once functions have numbers.
    bool ParseStruct() {
        SStructDecl decl;
        if (!ReadName(decl.record.name, "a struct name") || !ExpectLineEnd()) return false;
        while (!AtBlockEnd()) {
            if (m_cursor->Peek().kind == ETokenKind::End) break;
            const SToken& head = m_cursor->Next();
            if (head.kind != ETokenKind::Name) return FailAt(head, "unexpected " + Describe(head));
            if (head.text == "member") {
                SVariableRecord member;
                if (!ParseVariable(member, false, nullptr)) return false;
                decl.record.members.push_back(std::move(member));
            } else if (head.text == "interface") {
                int32_t number = 0;
                int32_t offset = 0;
                // The struct may be given by number or by name. A name can refer to a struct
                // further down, since PreScan has numbered them all already.
                if (m_cursor->Peek().kind == ETokenKind::Number) {
                    if (!ReadInt(number, "a struct")) return false;
                } else {
                    const SToken& at = m_cursor->Peek();
                    std::string name;
                    if (!ReadName(name, "a struct name")) return false;
                    number = m_types.FindStruct(name);
                    if (number < 0) return FailAt(at, "undefined struct '" + name + "'");
                }
                if (!ExpectPunct(',') || !ReadInt(offset, "an offset")) return false;
                decl.record.interfaces.emplace_back(number, offset);
            } else if (head.text == "constructor" || head.text == "destructor") {
                SOperand ref;
                if (!ParseOperand(ref)) return false;
                (head.text == "constructor" ? decl.constructor : decl.destructor) = ref;
            } else if (head.text == "vtable") {
                // Several vtable lines add up to one table, with slots in the order written.
                do {
                    SOperand ref;
                    if (!ParseOperand(ref)) return false;
                    decl.vtable.push_back(ref);
                } while (m_cursor->AcceptPunct(','));
            } else {
                return FailAt(head, "unknown struct statement '" + head.text + "'");
            }
            if (!ExpectLineEnd()) return false;
        }
        // Reached at the word "end" or at the end of the source; the second case fails here.
        if (!m_cursor->AcceptWord("end")) return FailAt(m_cursor->Peek(), "struct without 'end'");
        m_structs.push_back(std::move(decl));
        return ExpectLineEnd();
    }

    bool ParseGlobal() {
        SVariableRecord variable;
        // Stays -1 when no group clause is given.
        int32_t group = -1;
        if (!ParseVariable(variable, false, &group)) return false;
        // ParseVariable accepts "= value" for any variable, so globals have to refuse it
        // afterwards.
        if (variable.hasInitialValue) return Fail(PlaceOf(m_cursor->Peek()), "globals take no initial value");
        SGlobalRecord global;
        global.name = std::move(variable.name);
        global.secondName = std::move(variable.secondName);
        global.type = std::move(variable.type);
        global.objectGroup = group;
        m_builder.AddGlobal(std::move(global));
        return ExpectLineEnd();
    }

    // Library functions refer to nothing but types, so the record is complete after parsing and
    // goes to the builder at once. Resolve indexes libraries from there.
    bool ParseLibrary() {
        SLibraryRecord library;
        if (!ReadName(library.name, "a library name") || !ExpectLineEnd()) return false;
        while (!AtBlockEnd()) {
            if (m_cursor->Peek().kind == ETokenKind::End) break;
            const SToken& head = m_cursor->Next();
            if (!(head.kind == ETokenKind::Name && head.text == "function"))
                return FailAt(head, "expected 'function' in library");
            SLibraryFunctionRecord function;
            if (!ReadType(function.returnType) || !ReadName(function.name, "a function name") ||
                !ExpectPunct('('))
                return false;
            if (!m_cursor->AcceptPunct(')')) {
                do {
                    // Argument names are not kept by the loader, so they are
                    // not written either: a dump then rebuilds the same bytes.
                    SVariableRecord argument;
                    if (!ParseVariable(argument, true, nullptr)) return false;
                    function.arguments.push_back(SLibraryArgument{std::string(), std::move(argument.type)});
                } while (m_cursor->AcceptPunct(','));
                if (!ExpectPunct(')')) return false;
            }
            library.functions.push_back(std::move(function));
            if (!ExpectLineEnd()) return false;
        }
        if (!m_cursor->AcceptWord("end")) return FailAt(m_cursor->Peek(), "library without 'end'");
        m_builder.AddLibrary(std::move(library));
        return ExpectLineEnd();
    }

    // Tables share one numbering and one set of names across the whole program, even those inside
    // functions, so a name used in one function cannot be used again in another.
    bool ParseSwitch(int owner) {
        SSwitchDecl decl;
        decl.place = PlaceOf(m_cursor->Peek());
        decl.owner = owner;
        if (!ReadName(decl.name, "a switch table name")) return false;
        if (m_switchIndex.contains(decl.name)) return Fail(decl.place, "switch table '" + decl.name + "' repeated");
        if (m_cursor->AcceptWord("int")) {
            decl.kind = kSwitchInt;
        } else if (m_cursor->AcceptWord("string")) {
            // Only the string kind changes how cases are read later. With int or any numeric kind,
            // case values must be numbers.
            decl.kind = kSwitchString;
        } else if (!ReadInt(decl.kind, "'int', 'string' or a case kind")) {
            return false;
        }
        if (!ExpectLineEnd()) return false;
        while (!AtBlockEnd()) {
            if (m_cursor->Peek().kind == ETokenKind::End) break;
            const SToken& head = m_cursor->Next();
            if (head.kind == ETokenKind::Name && head.text == "case") {
                // Value and target stand side by side without a comma: "case 3 done" jumps to the
                // label done for the value 3.
                SOperand value, target;
                if (!ParseOperand(value) || !ParseOperand(target)) return false;
                decl.cases.emplace_back(value, target);
            } else if (head.kind == ETokenKind::Name && head.text == "default") {
                SOperand target;
                if (!ParseOperand(target)) return false;
                decl.defaultTarget = target;
            } else {
                return FailAt(head, "expected 'case', 'default' or 'end'");
            }
            if (!ExpectLineEnd()) return false;
        }
        if (!m_cursor->AcceptWord("end")) return FailAt(m_cursor->Peek(), "switch without 'end'");
        // The size before push_back is the index the table is about to get. Instructions use this
        // number, so Resolve must add the tables in the same order.
        m_switchIndex.emplace(decl.name, static_cast<int32_t>(m_switches.size()));
        m_switches.push_back(std::move(decl));
        return ExpectLineEnd();
    }

    // Parses a function and lays it out at the same time, advancing m_codeSize by what Resolve
    // will emit for it.
    bool ParseFunction() {
        SFunctionDecl decl;
        decl.place = PlaceOf(m_cursor->Peek());
        SFunctionRecord& record = decl.record;
        if (!ReadType(record.returnType) || !ReadName(record.name, "a function name") ||
            !ParseParameters(record.variables, record.parameterCount))
            return false;
        if (m_cursor->AcceptWord("closure")) record.isClosure = true;
        if (!ExpectLineEnd()) return false;
        decl.signature = SignatureOf(record.name, record.variables, record.parameterCount);

        // The index this function gets when it is pushed at the end. Switch tables in the body
        // need it as their owner before that happens.
        const int number = static_cast<int>(m_functions.size());
        // The address points just behind the entry marker. If 100 bytes of code come before, the
        // function starts at 100 + kMarkerSize, and the end marker below is counted before the
        // next function begins.
        m_codeSize += kMarkerSize;
        record.address = m_codeSize;
        while (!AtBlockEnd()) {
            if (m_cursor->Peek().kind == ETokenKind::End) break;
            if (!ParseBodyLine(decl, number)) return false;
        }
        // Blames the line of the function, because the cursor may by now be at the end of the
        // source, far from the block that was left open.
        if (!m_cursor->AcceptWord("end")) return Fail(decl.place, "function '" + record.name + "' without 'end'");
        m_codeSize += kMarkerSize;
        m_functions.push_back(std::move(decl));
        return ExpectLineEnd();
    }

    // One line of a body: an optional label, then a variable, a switch table, a raw directive or
    // an instruction. The first two kinds after the label add no code.
    bool ParseBodyLine(SFunctionDecl& decl, int number) {
        // A label may stand alone or before an instruction.
        if (IsNameToken() && m_cursor->IsPunct(':', 1)) {
            const SToken& label = m_cursor->Next();
            m_cursor->Next();
            // The label gets the offset of the next byte to be emitted, so it names the
            // instruction that follows, on this line or a later one. Labels on consecutive lines
            // share an offset.
            if (!decl.labels.emplace(label.text, m_codeSize).second)
                return FailAt(label, "label '" + label.text + "' repeated");
            if (m_cursor->AtLineEnd()) return ExpectLineEnd();
        }
        const SToken& head = m_cursor->Peek();
        // "var" and "switch" are tested before the mnemonic lookup, so they are read as statements
        // here.
        if (head.kind == ETokenKind::Name && head.text == "var") {
            m_cursor->Next();
            SVariableRecord variable;
            if (!ParseVariable(variable, false, nullptr)) return false;
            decl.record.variables.push_back(std::move(variable));
            return ExpectLineEnd();
        }
        if (head.kind == ETokenKind::Name && head.text == "switch") {
            m_cursor->Next();
            return ParseSwitch(number);
        }
        SInstruction instruction;
        instruction.place = PlaceOf(head);
        if (m_cursor->AcceptPunct('.')) {
            if (!ParseRawDirective(instruction)) return false;
        } else {
            if (head.kind != ETokenKind::Name) return FailAt(head, "unexpected " + Describe(head));
            instruction.info = vant3vm::FindOpcode(head.text);
            if (!instruction.info) return FailAt(head, "unknown mnemonic '" + head.text + "'");
            m_cursor->Next();
            // Words are compared, not written operands, since a library pair fills two. An opcode
            // with two operands accepts "lib.func" and "lib, func" alike. EmitInstruction relies
            // on this check to stay within the opcode's operand list.
            int words = 0;
            if (!m_cursor->AtLineEnd()) {
                do {
                    SOperand operand;
                    if (!ParseOperand(operand)) return false;
                    words += operand.Words();
                    instruction.operands.push_back(std::move(operand));
                } while (m_cursor->AcceptPunct(','));
            }
            if (words != instruction.info->operandCount) {
                return FailAt(head, std::string(instruction.info->mnemonic) + " takes " +
                                        std::to_string(instruction.info->operandCount) + " operand(s), " +
                                        std::to_string(words) + " given");
            }
        }
        // Must equal the number of bytes EmitInstruction writes for the same instruction, or the
        // labels and functions after it get wrong offsets.
        m_codeSize += instruction.info ? vant3vm::InstructionSize(*instruction.info)
                                       : static_cast<int32_t>(instruction.raw.size());
        decl.body.push_back(std::move(instruction));
        return ExpectLineEnd();
    }

    // .op N[, word...]: any opcode number with any words; .bytes b[, b...].
    bool ParseRawDirective(SInstruction& instruction) {
        // Builds the bytes right here, since raw data holds no names to look up. ".op 5, 1" gives
        // 05 00 01 00 00 00: two bytes of opcode and four for each word.
        const SToken& word = m_cursor->Next();
        const bool isOp = word.kind == ETokenKind::Name && word.text == "op";
        if (!isOp && !(word.kind == ETokenKind::Name && word.text == "bytes"))
            return FailAt(word, "expected '.op' or '.bytes'");
        bool first = true;
        do {
            const SToken& t = m_cursor->Peek();
            int32_t value = 0;
            // A float may stand for an operand word and is stored as its bits, so 1.0 becomes
            // 0x3F800000. It is refused as an opcode number and in .bytes.
            if (t.kind == ETokenKind::Float && isOp && !first) {
                value = std::bit_cast<int32_t>(m_cursor->Next().floatValue);
            } else if (!ReadInt(value, "a number")) {
                return false;
            }
            if (isOp && first) {
                if (value < 0 || value > 0xFFFF) return FailAt(t, "opcode out of range");
                // An opcode takes two bytes, low one first: 0x0102 is written as 02 01.
                instruction.raw.push_back(static_cast<uint8_t>(value));
                instruction.raw.push_back(static_cast<uint8_t>(value >> 8));
            } else if (isOp) {
                PutWord(instruction.raw, value);
            } else {
                // Bytes must be written unsigned; -1 is refused, although it is accepted as a word
                // of .op.
                if (value < 0 || value > 0xFF) return FailAt(t, "byte out of range");
                instruction.raw.push_back(static_cast<uint8_t>(value));
            }
            first = false;
        } while (m_cursor->AcceptPunct(','));
        return true;
    }

    // Number, float, name, "quoted", name(types) or library.function.
    bool ParseOperand(SOperand& operand) {
        // Only the form of the operand is settled here. What a name refers to depends on the
        // instruction slot it ends up in, which ResolveOperand looks at.
        const SToken& t = m_cursor->Peek();
        operand.place = PlaceOf(t);
        switch (t.kind) {
            case ETokenKind::Number:
                operand.kind = SOperand::EKind::Int;
                operand.number = t.number;
                operand.hex = IsHex(t);
                m_cursor->Next();
                return true;
            case ETokenKind::Float:
                operand.kind = SOperand::EKind::Float;
                operand.floatValue = t.floatValue;
                m_cursor->Next();
                return true;
            case ETokenKind::Name:
            case ETokenKind::String:
                break;
            default:
                return FailAt(t, "expected an operand, found " + Describe(t));
        }
        const bool quoted = t.kind == ETokenKind::String;
        operand.text = m_cursor->Next().text;
        // A bare name cannot contain a '.', so "lib.func" arrives as three tokens and is joined
        // here.
        if (m_cursor->AcceptPunct('.')) {
            operand.kind = SOperand::EKind::Pair;
            return ReadName(operand.second, "a library function name");
        }
        // Lists types without parameter names. AppendParameter adds the same placeholders as for a
        // declaration, so the text matches the signature of the function meant.
        if (m_cursor->IsPunct('(')) {
            m_cursor->Next();
            std::vector<SVariableRecord> parameters;
            int32_t count = 0;
            if (!m_cursor->AcceptPunct(')')) {
                do {
                    SVariableRecord parameter;
                    if (!ReadType(parameter.type)) return false;
                    AppendParameter(parameters, count, std::move(parameter));
                } while (m_cursor->AcceptPunct(','));
                if (!ExpectPunct(')')) return false;
            }
            operand.kind = SOperand::EKind::Signature;
            operand.signature = SignatureOf(operand.text, parameters, count);
            return true;
        }
        operand.kind = quoted ? SOperand::EKind::Quoted : SOperand::EKind::Name;
        return true;
    }

    // ------------------------------------------------------------ second pass

    bool AddRequiredFunctions() {
        // Compares the full signature, so a function named message with other parameters does not
        // count as the required one. The texts in the table must be spelled exactly as SignatureOf
        // writes them.
        for (const auto& [signature, source] : kRequiredFunctions) {
            bool present = false;
            for (const SFunctionDecl& f : m_functions) present = present || f.signature == signature;
            if (present) continue;
            std::vector<SToken> tokens;
            // Supplied functions come after those of the source and so leave their numbers
            // unchanged. They declare no types, which is why no PreScan is needed.
            if (!Lex(source, tokens) || !ParseUnit(tokens)) return false;
        }
        return true;
    }

    // Looks up every stored operand and fills the builder. The name indexes come first because
    // main, structs and code all use them; switch tables come last and rely on the label maps kept
    // in m_functions.
    bool Resolve() {
        // Overloads share a name, and even a signature may occur twice, so every match is kept and
        // ResolveFunction can report an ambiguous one.
        for (size_t i = 0; i < m_functions.size(); ++i) {
            m_functionsByName[m_functions[i].record.name].push_back(static_cast<int32_t>(i));
            m_functionsBySignature[m_functions[i].signature].push_back(static_cast<int32_t>(i));
        }
        for (size_t i = 0; i < m_builder.Libraries().size(); ++i) {
            m_librariesByName.emplace(m_builder.Libraries()[i].name, static_cast<int32_t>(i));
        }

        if (m_main) {
            int32_t number = -1;
            if (!ResolveFunction(*m_main, number)) return false;
            m_builder.SetMainFunction(number);
        } else if (!m_mainNone) {
            const auto it = m_functionsByName.find("main");
            if (it != m_functionsByName.end() && it->second.size() == 1) m_builder.SetMainFunction(it->second[0]);
        }

        for (SStructDecl& decl : m_structs) {
            if (decl.constructor && !ResolveFunction(*decl.constructor, decl.record.constructor)) return false;
            if (decl.destructor && !ResolveFunction(*decl.destructor, decl.record.destructor)) return false;
            for (const SOperand& ref : decl.vtable) {
                int32_t number = -1;
                if (!ResolveFunction(ref, number)) return false;
                decl.record.vtable.push_back(number);
            }
            // Structs are added in source order, which keeps their numbers equal to those from
            // PreScan.
            m_builder.AddStruct(std::move(decl.record));
        }

        for (size_t i = 0; i < m_functions.size(); ++i) {
            SFunctionDecl& f = m_functions[i];
            const auto number = static_cast<int32_t>(i);
            m_builder.Emit(vant3vm::EOpcode::FunctionEntry, {number});
            // Checks the offset counted while parsing against what was really emitted. Labels come
            // from the same count, so a mismatch would send jumps to wrong places.
            if (m_builder.GetCodeSize() != f.record.address) return Fail(f.place, "internal layout error");
            // Labels are visible only within their own function, so two functions may use the same
            // label.
            m_labels = &f.labels;
            for (const SInstruction& instruction : f.body) {
                if (!EmitInstruction(instruction)) return false;
            }
            m_builder.Emit(vant3vm::EOpcode::FunctionEnd, {number});
            m_builder.AddFunction(f.record);
        }

        for (const SSwitchDecl& decl : m_switches) {
            // Each table is resolved with the labels of the function it was written in.
            // m_functions no longer grows at this stage, so the pointer stays valid.
            m_labels = decl.owner >= 0 ? &m_functions[static_cast<size_t>(decl.owner)].labels : nullptr;
            SSwitchRecord table;
            table.caseKind = decl.kind;
            if (decl.defaultTarget && !ResolveAddress(*decl.defaultTarget, table.defaultAddress)) return false;
            for (const auto& [value, target] : decl.cases) {
                int32_t v = 0;
                int32_t address = 0;
                // String cases are stored as the number of the interned string, other kinds as the
                // number itself.
                if (decl.kind == kSwitchString) {
                    if (!ResolveString(value, v)) return false;
                } else if (!ResolveNumber(value, v)) {
                    return false;
                }
                if (!ResolveAddress(target, address)) return false;
                table.cases.emplace_back(v, address);
            }
            m_builder.AddSwitchTable(std::move(table));
        }
        return true;
    }

    // Turns the operands into one word each, or two for a pair, and hands them to the builder
    // together with the opcode. Raw bytes go through unchanged.
    bool EmitInstruction(const SInstruction& instruction) {
        if (!instruction.info) {
            m_builder.EmitBytes(instruction.raw);
            return true;
        }
        const SOpcodeInfo& info = *instruction.info;
        std::vector<int32_t> words;
        // Counts operand slots, not written operands. After a pair in slots 0 and 1, the next
        // operand belongs to slot 2.
        size_t k = 0;
        for (const SOperand& operand : instruction.operands) {
            const EOperandKind kind = info.operands[k];
            if (operand.kind == SOperand::EKind::Pair) {
                if (kind != EOperandKind::Library)
                    return Fail(operand.place, "'library.function' fits only a library operand");
                int32_t library = 0;
                int32_t function = 0;
                if (!ResolveLibraryPair(operand, library, function)) return false;
                words.push_back(library);
                words.push_back(function);
                k += 2;
                continue;
            }
            int32_t value = 0;
            // The words found so far are passed along because a library function is looked up in
            // the library given just before it.
            if (!ResolveOperand(operand, kind, words, value)) return false;
            words.push_back(value);
            ++k;
        }
        if (!m_builder.Emit(info.number, words)) return Fail(instruction.place, "internal operand count error");
        return true;
    }

    // The slot's kind decides what an operand may be and where its name is looked up. Almost every
    // kind also takes a plain number in place of a name.
    bool ResolveOperand(const SOperand& operand, EOperandKind kind, const std::vector<int32_t>& previous,
                        int32_t& value) {
        switch (kind) {
            case EOperandKind::Value:
                // A float in a plain value slot is stored as its bits: 1.5 becomes 0x3FC00000.
                if (operand.kind == SOperand::EKind::Float) {
                    value = std::bit_cast<int32_t>(operand.floatValue);
                    return true;
                }
                return ResolveNumber(operand, value);
            case EOperandKind::CodeAddress:
                return ResolveAddress(operand, value);
            case EOperandKind::Function:
                return ResolveFunction(operand, value);
            case EOperandKind::Struct:
                return ResolveNamed(operand, "struct", [&](const std::string& n) { return m_types.FindStruct(n); },
                                    value);
            case EOperandKind::DelegateType:
                return ResolveNamed(
                    operand, "function type", [&](const std::string& n) { return m_types.FindFunctionType(n); },
                    value);
            case EOperandKind::String:
                return ResolveString(operand, value);
            case EOperandKind::Message:
                // Quoted text becomes a message and may hold zero bytes. Otherwise the operand
                // must be the number of a message.
                if (operand.kind == SOperand::EKind::Quoted) {
                    value = m_builder.AddMessage(operand.text);
                    return true;
                }
                return ResolveNumber(operand, value);
            case EOperandKind::SwitchTable:
                return ResolveNamed(
                    operand, "switch table",
                    [&](const std::string& n) {
                        const auto it = m_switchIndex.find(n);
                        return it == m_switchIndex.end() ? -1 : it->second;
                    },
                    value);
            case EOperandKind::Library:
                return ResolveNamed(
                    operand, "library",
                    [&](const std::string& n) {
                        const auto it = m_librariesByName.find(n);
                        return it == m_librariesByName.end() ? -1 : it->second;
                    },
                    value);
            case EOperandKind::LibraryFunction: {
                // With "lib, func" the library's number is the word resolved last. If there is
                // none, -1 makes the lookup of a name fail as undefined.
                const int32_t library = previous.empty() ? -1 : previous.back();
                return ResolveNamed(
                    operand, "library function", [&](const std::string& n) { return FindLibraryFunction(library, n); },
                    value);
            }
            case EOperandKind::TypeCode:
                // The type words count only when written bare. Quoted text falls through to
                // ResolveNumber and is refused.
                if (operand.kind == SOperand::EKind::Name) {
                    static const std::pair<const char*, int32_t> kCodes[] = {
                        {"void", 0}, {"int", 10}, {"float", 11}, {"string", 12}, {"bool", 47}};
                    for (const auto& [word, code] : kCodes) {
                        if (operand.text == word) {
                            value = code;
                            return true;
                        }
                    }
                }
                return ResolveNumber(operand, value);
            default:
                return ResolveNumber(operand, value);
        }
    }

    bool ResolveNumber(const SOperand& operand, int32_t& value) {
        if (operand.kind != SOperand::EKind::Int) return Fail(operand.place, "expected a number");
        value = static_cast<int32_t>(static_cast<uint32_t>(operand.number));
        return true;
    }

    // Shared by the kinds that are a name or a number. `lookup` returns the number for a name, or
    // a negative value if there is none. A number goes in as written, without a lookup.
    template <class Lookup>
    bool ResolveNamed(const SOperand& operand, const char* what, Lookup lookup, int32_t& value) {
        if (operand.kind == SOperand::EKind::Int) return ResolveNumber(operand, value);
        if (operand.kind != SOperand::EKind::Name && operand.kind != SOperand::EKind::Quoted)
            return Fail(operand.place, std::string("expected a ") + what + " name or number");
        value = lookup(operand.text);
        if (value < 0) return Fail(operand.place, std::string("undefined ") + what + " '" + operand.text + "'");
        return true;
    }

    bool ResolveString(const SOperand& operand, int32_t& value) {
        if (operand.kind == SOperand::EKind::Quoted) {
            // The check waits until here because ParseOperand cannot tell whether quoted text will
            // serve as a string or as a message.
            if (operand.text.find('\0') != std::string::npos)
                return Fail(operand.place, "a zero byte can only stand in a message");
            value = m_builder.InternString(operand.text);
            return true;
        }
        // A bare name is refused, so a forgotten pair of quotes is reported instead of being taken
        // as text.
        if (operand.kind != SOperand::EKind::Int) return Fail(operand.place, "expected a string literal or number");
        return ResolveNumber(operand, value);
    }

    // Numbers are offsets into the whole code, the same measure as the values in the label maps.
    bool ResolveAddress(const SOperand& operand, int32_t& value) {
        if (operand.kind == SOperand::EKind::Int) return ResolveNumber(operand, value);
        if (operand.kind != SOperand::EKind::Name && operand.kind != SOperand::EKind::Quoted)
            return Fail(operand.place, "expected a label or code offset");
        // Null for a switch table outside functions, where a name therefore ends as an undefined
        // label.
        if (m_labels) {
            const auto it = m_labels->find(operand.text);
            if (it != m_labels->end()) {
                value = it->second;
                return true;
            }
        }
        return Fail(operand.place, "undefined label '" + operand.text + "'");
    }

    // A plain name works as long as one function has it. With f(int) and f(string) declared, "f"
    // is ambiguous and "f(int)" is not. If two functions share the whole signature, only the
    // number can tell them apart.
    bool ResolveFunction(const SOperand& operand, int32_t& value) {
        if (operand.kind == SOperand::EKind::Int) return ResolveNumber(operand, value);
        const std::vector<int32_t>* matches = nullptr;
        std::string shown;
        if (operand.kind == SOperand::EKind::Signature) {
            shown = operand.signature;
            const auto it = m_functionsBySignature.find(operand.signature);
            if (it != m_functionsBySignature.end()) matches = &it->second;
        } else if (operand.kind == SOperand::EKind::Name || operand.kind == SOperand::EKind::Quoted) {
            shown = operand.text;
            const auto it = m_functionsByName.find(operand.text);
            if (it != m_functionsByName.end()) matches = &it->second;
        } else {
            return Fail(operand.place, "expected a function name, signature or number");
        }
        if (!matches) return Fail(operand.place, "undefined function '" + shown + "'");
        if (matches->size() > 1) {
            return Fail(operand.place, "function '" + shown + "' is ambiguous; " +
                                          (operand.kind == SOperand::EKind::Signature ? "use its number"
                                                                                      : "write its signature"));
        }
        value = matches->front();
        return true;
    }

    // Returns the function's index within its library. A library number out of range gives -1 just
    // like an unknown name, and the callers report both as undefined.
    int32_t FindLibraryFunction(int32_t library, const std::string& name) {
        if (library < 0 || static_cast<size_t>(library) >= m_builder.Libraries().size()) return -1;
        const auto& functions = m_builder.Libraries()[static_cast<size_t>(library)].functions;
        for (size_t i = 0; i < functions.size(); ++i) {
            if (functions[i].name == name) return static_cast<int32_t>(i);
        }
        return -1;
    }

    // The library must be found first, since function numbers count from zero within each library.
    bool ResolveLibraryPair(const SOperand& operand, int32_t& library, int32_t& function) {
        const auto it = m_librariesByName.find(operand.text);
        if (it == m_librariesByName.end()) return Fail(operand.place, "undefined library '" + operand.text + "'");
        library = it->second;
        function = FindLibraryFunction(library, operand.second);
        if (function < 0) {
            return Fail(operand.place,
                        "undefined library function '" + operand.text + "." + operand.second + "'");
        }
        return true;
    }

    int m_codePage;
    // Belongs to the caller of the constructor and must outlive this object; Fail writes to it.
    SAssembleError& m_error;
    // Source file names by number: the assembled one (its path, maybe
    // empty), then each file as it is included.
    std::vector<std::string> m_files;
    std::vector<std::filesystem::path> m_including;  // the files now being read, outermost first
    // Keys of the files already listed in m_includedFiles, kept so that a file included again is
    // not listed twice.
    std::unordered_set<std::string> m_includedKeys;
    std::vector<std::string> m_includedFiles;
    CAinBuilder m_builder;
    CTypeNames m_types;
    // Points to the cursor of the running ParseUnit.
    CTokenCursor* m_cursor = nullptr;
    // Bytes of code taken up by everything parsed so far, markers included. Function addresses and
    // labels are read from it, long before the builder holds any code.
    int32_t m_codeSize = 0;

    std::optional<SOperand> m_main;
    // Set by "main none" and cleared by a later main statement that names a function.
    bool m_mainNone = false;
    std::vector<SFunctionDecl> m_functions;
    std::vector<SStructDecl> m_structs;
    std::vector<SSwitchDecl> m_switches;
    // Table name to its index in m_switches, which is also its number in the output.
    std::unordered_map<std::string, int32_t> m_switchIndex;
    std::unordered_map<std::string, int32_t> m_groups;
    std::unordered_map<std::string, std::vector<int32_t>> m_functionsByName;
    std::unordered_map<std::string, std::vector<int32_t>> m_functionsBySignature;
    std::unordered_map<std::string, int32_t> m_librariesByName;
    // The labels names are looked up in at the moment: those of the function being emitted, or of
    // the one that owns the current switch table.
    const std::unordered_map<std::string, int32_t>* m_labels = nullptr;
};

}  // namespace

std::string SAssembleError::ToString() const {
    if (file.empty()) return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

// Both outputs are reset first, so after a failure `file` is empty and `error` describes this run
// alone.
bool Assemble(std::string_view source, std::vector<uint8_t>& file, SAssembleError& error,
              const SAssembleOptions& options, std::vector<std::string>* includedFiles) {
    error = SAssembleError{};
    file.clear();
    CAssembler assembler(options.codePage, options.sourcePath, error);
    const bool assembled = assembler.Run(source, file);
    // Filled after a failure as well, so a caller can still tell which files the result depended
    // on.
    if (includedFiles) *includedFiles = assembler.IncludedFiles();
    return assembled;
}

}  // namespace aintools
