/*
 * Loads EX text as a list of tokens and rewrites that list in place, so that later parsing meets
 * plain tokens where includes, definitions and script constants stood. A load records the path,
 * which include expansion needs: it loads each named file into a list of its own, expands that
 * recursively and splices it in. Includes have to be expanded before definitions, or the names an
 * included file defines would be unknown. Definitions are collected into a table of ready token
 * sequences and cut out, then copied in wherever their names stand. A pass that returns false may
 * leave the list half rewritten.
 */
#include "exdata/ex_token_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "exdata/ex_tokenizer.h"
#include "exdata/parse_log.h"
#include "foundation/debug_info.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"

namespace exfile {

using messages::Id;

namespace {

// Every file may be included once per parse, which already ends cycles; the
// depth bound keeps a long chain of distinct files from exhausting the stack.
constexpr int kMaxIncludeDepth = 32;
// A definition may copy earlier ones, so a few lines can ask for sequences
// that double at every step: a sequence, and the whole list after
// substitution, are bounded so that a hostile text costs bounded memory.
constexpr size_t kMaxDefineSequenceTokens = 4096;
constexpr size_t kMaxDefineSequenceBytes = size_t(1) << 20;
// Covers the stored sequences and their copies together. A sequence of exactly 1 MiB could be
// stored once and used 127 times; use 128 would pass the bound.
constexpr size_t kMaxExpandedBytes = size_t(128) << 20;

bool IsIncludablePlainFile(const std::string& path) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

// The form in which a file's path enters the include set, so that a file
// named two ways is still one file.
std::string IncludeKey(const std::string& path) {
    // A path that cannot be normalised is compared as it was given, so the lookup and the entry
    // still agree as long as the spelling is the same.
    std::string normalised;
    return platform::fs::NormaliseInternalPath(path, normalised) ? normalised : path;
}

// Catches rooted names and anything with a drive letter, including the drive-relative form
// "C:name", before the name is joined to a folder.
bool NamesAbsolutePath(const std::string& name) {
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
    return name.size() >= 2 && name[1] == ':';
}

// True when nothing follows `from`, so callers have to make sure that at least one character is
// left.
bool TokenDigitsOnly(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Source is filled as well as text, because error lines quote the source and a made token has none
// in the file.
SToken SyntheticToken(ETokenKind kind, const char* text, int32_t line) {
    SToken token;
    token.text = text;
    token.source = text;
    token.kind = kind;
    token.line = line;
    return token;
}

}  // namespace

bool IsIntegerNumberText(const std::string& text) {
    // The sign is skipped only when present; the size test below then refuses both an empty text
    // and a lone sign.
    const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > start && TokenDigitsOnly(text, start);
}

bool IsDecimalNumberText(const std::string& text) {
    const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Exactly one full stop is what separates this from the integer form: "-2.5" and ".5" pass,
    // "7" and "1.2.3" do not.
    if (text.size() <= start || std::count(text.begin(), text.end(), '.') != 1) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] != '.' && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

bool CTokenList::Tokenize(const char* begin, const char* end) {
    m_tokens.clear();
    CTokenizer tokenizer(m_log);
    tokenizer.Init(begin, end);
    if (tokenizer.TokenizeAll(m_tokens)) return true;
    // Drops the tokens gathered before the error, so a failed load leaves an empty list and not
    // the first part of a text.
    m_tokens.clear();
    return false;
}

bool CTokenList::LoadFile(const std::string& path) {
    // Set before the read, since ExpandIncludes resolves names against this path and enters it in
    // the include set.
    m_path = path;
    m_tokens.clear();
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) {
        if (m_log)
            m_log->AppendLogMessage(
                common::Format(messages::Text(Id::ExFileReadFailed), filesystem::PrintablePath(path)));
        return false;
    }
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    return Tokenize(begin, begin + bytes.size());
}

bool CTokenList::LoadText(const void* data, size_t length) {
    m_path.clear();
    m_tokens.clear();
    // No data counts as an empty document, which is a success with an empty list.
    if (!data || length == 0) return true;
    const char* begin = static_cast<const char*>(data);
    return Tokenize(begin, begin + length);
}

bool CTokenList::ExpandIncludes(std::vector<std::string>& includeSet, int depth) {
    if (m_path.empty() || m_tokens.empty()) return true;
    // Entered before the walk, so that a file which includes itself, directly or through others,
    // is already found in the set. Entries are not taken out afterwards.
    includeSet.push_back(IncludeKey(m_path));
    for (Iterator it = m_tokens.begin(); it != m_tokens.end();) {
        if (it->kind == ETokenKind::Directive && it->text == "#include") {
            if (!ExpandOneInclude(it, includeSet, depth)) return false;
        } else {
            ++it;
        }
    }
    return true;
}

// Does its checks from cheap to costly and touches the list only after the included file has
// loaded and expanded completely. Messages can therefore point at tokens that still exist, and
// `it` stays valid on failure.
bool CTokenList::ExpandOneInclude(Iterator& it, std::vector<std::string>& includeSet, int depth) {
    const Iterator str = std::next(it);
    if (str == m_tokens.end() || str->kind != ETokenKind::StringLiteral) {
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeNeedsString), str == m_tokens.end() ? nullptr : &*str);
        return false;
    }
    // Included names are relative to the including file and may not leave
    // the folders the game's data may come from.
    std::string full;
    const std::string folder = common::GetParentFolder(m_path);
    if (NamesAbsolutePath(str->text) || !filesystem::CheckNamedPath(str->text, filesystem::ENamedPathForm::Any, full,
                                                                     folder)) {
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeOutsideFolder), &*str);
        return false;
    }
    if (!IsIncludablePlainFile(full)) {
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeMissing), &*str);
        return false;
    }
    // The set covers the whole parse and not just the current chain. If A includes B and C, and
    // both include D, the second include of a D that has tokens is refused although there is no
    // cycle.
    if (std::find(includeSet.begin(), includeSet.end(), IncludeKey(full)) != includeSet.end()) {
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeRecursive), &*str);
        return false;
    }
    // The outermost file has depth 0, so a chain may hold 32 files: at depth 30 the test is 31 >=
    // 32 and passes, at depth 31 it is 32 >= 32 and fails.
    if (depth + 1 >= kMaxIncludeDepth) {
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeTooDeep), &*str);
        return false;
    }
    CTokenList included(m_log);
    if (!included.LoadFile(full) || !included.ExpandIncludes(includeSet, depth + 1)) {
        // Added on top of what the included list logged itself, so a failure deep down leaves one
        // line for each including file on the way up.
        m_log->AppendTokenMessage(messages::Text(Id::ExIncludeFailed), &*str);
        return false;
    }
    const Iterator after = std::next(str);
    // Erasing and splicing in a std::list leave `after` valid. The spliced tokens have had their
    // own includes expanded, so the caller goes on behind them and does not scan them again.
    m_tokens.erase(it, after);
    m_tokens.splice(after, included.m_tokens);
    it = after;
    return true;
}

bool CTokenList::CheckNumbers() {
    bool ok = true;
    for (const SToken& token : m_tokens) {
        if (token.kind != ETokenKind::Number) continue;
        if (IsIntegerNumberText(token.text) || IsDecimalNumberText(token.text) || token.text == "true" ||
            token.text == "false")
            continue;
        // The walk goes on after a bad token so that one run reports all of them.
        m_log->AppendTokenMessage(messages::Text(Id::ExNumberTokenInvalid), &token);
        ok = false;
    }
    return ok;
}

namespace {

// A definition's replacement tokens and what they cost in memory, their
// texts included: a long string copied many times costs many times.
struct SDefineSequence {
    std::vector<SToken> tokens;
    size_t bytes = 0;

    void Add(const SToken& token) {
        tokens.push_back(token);
        bytes += sizeof(SToken) + token.text.size() + token.source.size();
    }
    void Add(const SDefineSequence& other) {
        tokens.insert(tokens.end(), other.tokens.begin(), other.tokens.end());
        bytes += other.bytes;
    }
    // Checked after an Add, so a sequence can overshoot by one piece, which is itself bounded when
    // it comes from the table. With A = 1 stored as "(1)", 3 tokens, B = (A + A) takes 11, C = (B
    // + B) takes 27, and each further step doubles and adds 5: the ninth gives 4091 and fits, the
    // tenth would need 8187 and is refused.
    bool Fits() const { return tokens.size() <= kMaxDefineSequenceTokens && bytes <= kMaxDefineSequenceBytes; }
};

using DefineTable = common::NameMap<SDefineSequence>;

// Failed means the message has already been logged; Invalid leaves it to ExpandDefines, which logs
// a general one at the statement's token. Mixing them up gives two messages or none.
enum class EItemResult { Ok, Invalid, Failed };

// Copies the parenthesised tokens from `cur` (on a "(") through the matching
// ")" into seq, each identifier replaced by its sequence.
EItemResult CopyDefineParens(std::list<SToken>& tokens, std::list<SToken>::iterator& cur, const DefineTable& table,
                             SDefineSequence& seq, CParseLog* log) {
    // Counts only parentheses that stand in the text. Those inside a copied sequence come in
    // balanced pairs and skip the count.
    int depth = 0;
    for (; cur != tokens.end(); ++cur) {
        if (cur->kind == ETokenKind::Identifier) {
            const auto found = table.find(cur->text);
            if (found == table.end()) {
                log->AppendTokenMessage(messages::Text(Id::ExUndefinedConstant), &*cur);
                return EItemResult::Failed;
            }
            // Stored sequences have had their own identifiers replaced, so one copy is enough and
            // no recursion is needed. A name must be defined earlier in the text to be found.
            seq.Add(found->second);
            if (!seq.Fits()) return EItemResult::Invalid;
            continue;
        }
        seq.Add(*cur);
        if (!seq.Fits()) return EItemResult::Invalid;
        if (cur->kind == ETokenKind::LeftParen) ++depth;
        if (cur->kind == ETokenKind::RightParen && --depth == 0) {
            ++cur;
            return EItemResult::Ok;
        }
    }
    return EItemResult::Invalid;
}

// The value of a numeric item, from `cur` (the token after "=").
EItemResult ParseDefineNumber(std::list<SToken>& tokens, std::list<SToken>::iterator& cur, const SToken* typeToken,
                              const DefineTable& table, SDefineSequence& seq, CParseLog* log) {
    // The caller must have checked that `cur` is not at the end.
    const int32_t line = cur->line;
    // The value becomes an optional type word and a parenthesised group, so that it stays one
    // operand wherever it is copied. The order accepted after "=" is a sign, a type word, then a
    // number, a known name or a group in parentheses.
    if (typeToken) seq.Add(*typeToken);
    seq.Add(SyntheticToken(ETokenKind::LeftParen, "(", line));
    if (cur != tokens.end() && (cur->kind == ETokenKind::Plus || cur->kind == ETokenKind::Minus)) seq.Add(*cur++);
    if (cur != tokens.end() && cur->kind == ETokenKind::TypeWord) seq.Add(*cur++);
    if (cur == tokens.end()) return EItemResult::Invalid;
    if (cur->kind == ETokenKind::Number) {
        seq.Add(*cur++);
    } else if (cur->kind == ETokenKind::Identifier) {
        const auto found = table.find(cur->text);
        if (found == table.end()) {
            log->AppendTokenMessage(messages::Text(Id::ExUndefinedConstant), &*cur);
            return EItemResult::Failed;
        }
        seq.Add(found->second);
        ++cur;
    } else if (cur->kind == ETokenKind::LeftParen) {
        const EItemResult copied = CopyDefineParens(tokens, cur, table, seq, log);
        if (copied != EItemResult::Ok) return copied;
    } else {
        return EItemResult::Invalid;
    }
    seq.Add(SyntheticToken(ETokenKind::RightParen, ")", line));
    return EItemResult::Ok;
}

}  // namespace

// Works in two walks: the first stores and removes the definitions, the second replaces their
// names. A faulty item does not end the first walk, so that further errors are reported too, but
// the second walk then does not run.
bool CTokenList::ExpandDefines() {
    DefineTable table;
    bool ok = true;
    // What the sequences and their copies cost together.
    size_t expandedBytes = 0;
    Iterator it = m_tokens.begin();
    while (it != m_tokens.end()) {
        const bool isDefine = it->kind == ETokenKind::Directive && it->text == "#define";
        const bool isConst = it->kind == ETokenKind::TypeWord && it->text == "const";
        if (!isDefine && !isConst) {
            ++it;
            continue;
        }
        const SToken* typeToken = nullptr;
        // A copy, because the token itself is erased with the first item while later items still
        // need its type and error messages still quote it.
        SToken statementToken = *it;
        if (isConst) {
            // Removes "const" at once, so the type word becomes the head and both statement forms
            // continue alike with a name after the head.
            it = m_tokens.erase(it);
            if (it == m_tokens.end() || it->kind != ETokenKind::TypeWord ||
                (it->text != "int" && it->text != "float" && it->text != "string")) {
                m_log->AppendTokenMessage(messages::Text(Id::ExConstTypeInvalid), it == m_tokens.end() ? nullptr : &*it);
                return false;
            }
            statementToken = *it;
            typeToken = &statementToken;
        }
        const bool isString = typeToken && typeToken->text == "string";
        SDefineSequence previous;
        bool first = true;
        Iterator head = it;
        for (;;) {
            // One item: from head (the statement's first token or a comma)
            // through its value and one ";".
            Iterator cur = std::next(head);
            SDefineSequence seq;
            EItemResult result = EItemResult::Ok;
            std::string name;
            if (cur == m_tokens.end() || cur->kind != ETokenKind::Identifier) {
                result = EItemResult::Invalid;
            } else {
                name = cur->text;
                const Iterator nameIt = cur++;
                if (cur != m_tokens.end() && cur->kind == ETokenKind::Assign) {
                    ++cur;
                    if (cur == m_tokens.end()) {
                        result = EItemResult::Invalid;
                    } else if (cur->kind == ETokenKind::StringLiteral) {
                        if (isDefine || isString) {
                            seq.Add(*cur++);
                        } else {
                            m_log->AppendTokenMessage(messages::Text(Id::ExDefineStringOnly), &*cur);
                            result = EItemResult::Failed;
                        }
                    } else if (isString) {
                        m_log->AppendTokenMessage(messages::Text(Id::ExConstStringNeedsString), &*cur);
                        result = EItemResult::Failed;
                    } else {
                        result = ParseDefineNumber(m_tokens, cur, typeToken, table, seq, m_log);
                    }
                } else if (isString) {
                    m_log->AppendTokenMessage(messages::Text(Id::ExConstStringNeedsValue), &*nameIt);
                    result = EItemResult::Failed;
                } else if (first) {
                    // Items without a value count up from the one before: "#define A, B, C" gives
                    // A "(0)", B "((0)+1)" and C "(((0)+1)+1)", thus 0, 1 and 2. After "A = 5", B
                    // would be "((5)+1)". Without the outer parentheses, B * 2 would multiply only
                    // the 1.
                    const int32_t line = nameIt->line;
                    if (typeToken) seq.Add(*typeToken);
                    seq.Add(SyntheticToken(ETokenKind::LeftParen, "(", line));
                    seq.Add(SyntheticToken(ETokenKind::Number, "0", line));
                    seq.Add(SyntheticToken(ETokenKind::RightParen, ")", line));
                } else {
                    const int32_t line = nameIt->line;
                    seq.Add(SyntheticToken(ETokenKind::LeftParen, "(", line));
                    seq.Add(previous);
                    seq.Add(SyntheticToken(ETokenKind::Plus, "+", line));
                    seq.Add(SyntheticToken(ETokenKind::Number, "1", line));
                    seq.Add(SyntheticToken(ETokenKind::RightParen, ")", line));
                }
            }
            if (result == EItemResult::Ok) {
                expandedBytes += seq.bytes;
                if (expandedBytes > kMaxExpandedBytes) {
                    m_log->AppendTokenMessage(messages::Text(Id::ExDefineInvalid), &statementToken);
                    return false;
                }
                if (!seq.Fits()) result = EItemResult::Invalid;
            }
            if (result != EItemResult::Ok) {
                if (result == EItemResult::Invalid)
                    m_log->AppendTokenMessage(messages::Text(Id::ExDefineInvalid), &statementToken);
                ok = false;
                // The statement ends here; scanning goes on after its head.
                it = std::next(head);
                break;
            }
            // The semicolon is optional.
            if (cur != m_tokens.end() && cur->kind == ETokenKind::Semicolon) ++cur;
            // Takes the head along, so the comma before a later item disappears with it and no
            // trace of the statement stays in the list.
            const Iterator afterItem = m_tokens.erase(head, cur);
            table.emplace(name, seq);
            // Must follow the emplace, since the move empties `seq`.
            previous = std::move(seq);
            first = false;
            if (afterItem != m_tokens.end() && afterItem->kind == ETokenKind::Comma) {
                head = afterItem;
                continue;
            }
            it = afterItem;
            break;
        }
    }
    if (!ok) return false;
    // Most texts define nothing: no second walk over the list then.
    if (table.empty()) return true;

    for (Iterator cur = m_tokens.begin(); cur != m_tokens.end();) {
        if (cur->kind != ETokenKind::Identifier) {
            ++cur;
            continue;
        }
        const auto found = table.find(cur->text);
        if (found == table.end()) {
            // Names without a definition stay in the list as they are; here, unlike inside a
            // definition, that is no error.
            ++cur;
            continue;
        }
        // Charged before copying, so the bound stops the growth before the memory is taken.
        expandedBytes += found->second.bytes;
        if (expandedBytes > kMaxExpandedBytes) {
            m_log->AppendTokenMessage(messages::Text(Id::ExDefineInvalid), &*cur);
            return false;
        }
        const int32_t line = cur->line;
        for (const SToken& token : found->second.tokens) {
            SToken copy = token;
            // The copy takes the line of its use, so later errors point there, while its source
            // keeps the text from the definition.
            copy.line = line;
            m_tokens.insert(cur, std::move(copy));
        }
        // The copies went in before `cur`, so the walk does not visit them. It need not: no stored
        // sequence holds an identifier.
        cur = m_tokens.erase(cur);
    }
    return true;
}

bool CTokenList::ResolveConstants(IDebugFile* constants) {
    if (!constants) return true;
    bool ok = true;
    for (SToken& token : m_tokens) {
        if (token.kind != ETokenKind::ScriptConstant) continue;
        const char* name = token.text.c_str();
        // The kinds are tried in the order integer, float, bool, string, and the first that knows
        // the name wins. Only text and kind change; source still holds the constant as written,
        // for error lines.
        if (constants->HasIntConstant(name)) {
            token.text = common::IntToString(constants->GetIntConstant(name));
            token.kind = ETokenKind::Number;
        } else if (constants->HasFloatConstant(name)) {
            char buffer[64];
            // "%f" writes six decimals and no exponent, which the number checks here would refuse:
            // 2.5 becomes "2.500000".
            std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(constants->GetFloatConstant(name)));
            token.text = buffer;
            token.kind = ETokenKind::Number;
        } else if (constants->HasBoolConstant(name)) {
            token.text = constants->GetBoolConstant(name) ? "1" : "0";
            token.kind = ETokenKind::Number;
        } else if (constants->HasStringConstant(name)) {
            const char* value = constants->GetStringConstant(name);
            // Assigning a null pointer to a std::string is undefined, so a null value becomes an
            // empty literal.
            token.text = value ? value : "";
            token.kind = ETokenKind::StringLiteral;
        } else {
            m_log->AppendTokenMessage(messages::Text(Id::ExScriptConstantMissing), &token);
            // A zero stands in so that the loop can go on and report further missing names; the
            // result is still false.
            token.text = "0";
            token.kind = ETokenKind::Number;
            ok = false;
        }
    }
    return ok;
}

}  // namespace exfile
