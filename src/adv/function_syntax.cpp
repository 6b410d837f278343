/*
 * Finds one function by name in scenario text, keeps its header attributes and body tokens, and
 * turns those tokens into a flat list of statements. The parse calls lead to ParseFrom; Build then
 * works through the kept tokens, and no statement exists until it is called. ReadImage is the
 * other way in: it unpacks a compiled image into the same attributes, byte table and statements,
 * so no Build is needed. Texts are held as indexes into m_charMap, so readers decode through it.
 * The accessors check a statement's kind before they cast it.
 */
#include "adv/function_syntax.h"

#include <algorithm>
#include <string>
#include <utility>

#include "adv/adv_texts.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/strings.h"
#include "platform/fs/path_map.h"

namespace advengine {

namespace {

// The text of a raw token that needs no unescaping, without copying it.
std::string_view RawBytes(std::string_view text, const SRawToken& raw) {
    return text.substr(raw.begin, raw.end - raw.begin);
}

// The kind is compared as well as the bytes, so a token of another kind does not pass for the
// keyword.
bool IsWordText(std::string_view text, const SRawToken& raw, std::string_view word) {
    return raw.kind == TokenWord && RawBytes(text, raw) == word;
}

// The function's name token compared with the name looked for; a name
// written in quotes compares by its text without them.
bool NameMatches(CTokenAnalyser& analyser, std::string_view text, const SRawToken& raw, const std::string& name) {
    if (raw.kind == TokenString || raw.kind == TokenQuote || raw.kind == TokenFloat)
        return analyser.Make(raw).text == name;
    // Without the test for the end, a search for an empty name could match the end token.
    return raw.kind != TokenEnd && RawBytes(text, raw) == name;
}

// Past the next "{" and the block it opens, whose end it gives; false when
// the text ends first.
bool SkipBlock(CTokenAnalyser& analyser, size_t* blockEnd = nullptr) {
    // Tokens before the brace are the rest of the header. Parentheses and attributes are passed
    // over here with no check of their form.
    for (;;) {
        const SRawToken raw = analyser.NextRaw();
        if (raw.kind == TokenEnd) return false;
        if (raw.kind == TokenOpenBrace) break;
    }
    // The opening brace is already counted. For `{ a; { b; } }` the depth goes 1, 2, 1, 0, and the
    // loop ends at the outer brace.
    int depth = 1;
    while (depth > 0) {
        const SRawToken raw = analyser.NextRaw();
        if (raw.kind == TokenEnd) return false;
        if (raw.kind == TokenOpenBrace) ++depth;
        if (raw.kind == TokenCloseBrace) --depth;
        // Written after each token of the block, so a closed block leaves the position just past
        // its closing brace. Nothing is written when no opening brace was found.
        if (blockEnd) *blockEnd = raw.end;
    }
    return true;
}

struct SFunctionFound {
    CToken name;
    SFunctionPlace place;
};

// The functions of a text as a load by name walks them: each `void`, its
// name, and its block skipped; the walk stops at a word that is not `void`
// and after a block left open.
std::vector<SFunctionFound> WalkFunctions(std::string_view text) {
    std::vector<SFunctionFound> found;
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    while (!analyser.IsAtEnd()) {
        const SRawToken word = analyser.NextRaw();
        if (!IsWordText(text, word, "void")) break;
        SFunctionFound function;
        // The name is taken whatever its kind. At the end of the text it is an end token, which
        // ListFunctionPlaces leaves out.
        function.name = analyser.Next();
        function.place.start = word.begin;
        function.place.lineStart = analyser.LineStartAt(word.begin);
        function.place.line = analyser.LineAt(word.begin);
        // Stands if no opening brace follows the name, since SkipBlock sets the end only from
        // inside a block.
        function.place.end = text.size();
        const bool closed = SkipBlock(analyser, &function.place.end);
        // Added even when the block is left open, as ParseFrom also takes a body that the end of
        // the text cuts short.
        found.push_back(std::move(function));
        if (!closed) break;
    }
    return found;
}

bool IsKind(const CToken& token, int kind) { return token.kind == kind; }

// Gives the file's bytes plus one 0, so the buffer is never empty on success and callers can take
// size() - 1 as the file's length. An empty file gives a buffer of one byte.
bool ReadWholeFile(const std::string& path, std::string& buffer) {
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) return false;
    buffer.assign(bytes.begin(), bytes.end());
    // The terminator the parser drops: every byte of the file is scanned.
    buffer.push_back('\0');
    return true;
}

}  // namespace

CFunctionSyntax::~CFunctionSyntax() = default;

// Returns the object to its unloaded state. Attributes, statements and the byte table go together,
// because stored indexes mean nothing without the table they were made with. m_objectsLeft is left
// alone, as Build sets it before use.
void CFunctionSyntax::Clear() {
    m_statements.clear();
    m_charMap.Clear();
    m_attributes.clear();
    m_bodyTokens.clear();
    m_built = false;
    m_buildFailed = false;
    m_failingToken = CToken();
    m_failingError.clear();
    m_fileName.clear();
    m_hasLowerCaseIf = -1;
}

bool CFunctionSyntax::ParseFile(const std::string& path, const std::string& name) {
    // Cleared before the read, so a file that cannot be read leaves no function of an earlier load
    // behind.
    Clear();
    std::string buffer;
    if (!ReadWholeFile(path, buffer)) return false;
    if (!Parse(buffer, name)) return false;
    // Set after Parse, whose own Clear would wipe the name.
    m_fileName = path;
    return true;
}

bool CFunctionSyntax::ParseText(const std::string& text) {
    Clear();
    std::string buffer = "void ";
    buffer += kMemoryFunctionName;
    buffer += "(){\n";
    buffer += text;
    buffer += "\n}";
    buffer.push_back('\0');
    return Parse(buffer, kMemoryFunctionName);
}

// Drops the last byte unseen, so a buffer handed in without a terminator would lose its last
// character. An empty buffer is refused before size() - 1 can wrap around.
bool CFunctionSyntax::Parse(std::string_view buffer, const std::string& name) {
    Clear();
    if (buffer.empty()) return false;
    return ParseFrom(buffer.substr(0, buffer.size() - 1), 0, 1, name);
}

// Works with the places ListFunctionPlaces gives. For lineStart 100, start 102 and end 180, the
// piece is the 80 bytes from 100 and `from` is 2.
bool CFunctionSyntax::ParseFilePiece(const std::string& path, std::string_view piece, size_t from, int firstLine,
                                     const std::string& name) {
    Clear();
    if (!ParseFrom(piece, from, firstLine, name)) return false;
    m_fileName = path;
    return true;
}

// Works in three steps: find the function, read its header, keep the tokens of its body. The
// caller must have cleared the object, since this adds to m_attributes and m_bodyTokens without
// emptying them.
bool CFunctionSyntax::ParseFrom(std::string_view text, size_t from, int firstLine, const std::string& name) {
    CTokenAnalyser analyser(text.data(), text.data() + text.size());
    analyser.StartAt(from, firstLine);

    // The function: each other one is skipped whole.
    for (;;) {
        if (analyser.IsAtEnd()) return false;
        // Between functions nothing but `void` is accepted. Another token there ends the search,
        // even if the function wanted comes later.
        if (!IsWordText(text, analyser.NextRaw(), "void")) return false;
        const SRawToken nameToken = analyser.NextRaw();
        if (NameMatches(analyser, text, nameToken, name)) {
            // Puts the name back, so the header loop below starts at it and passes over it like
            // the other tokens it does not keep.
            analyser.Rewind();
            break;
        }
        if (!SkipBlock(analyser)) return false;
    }

    // The header up to the body's brace: attributes, and the name and
    // parentheses, which are not kept.
    for (;;) {
        const SRawToken raw = analyser.NextRaw();
        if (raw.kind == TokenEnd) return false;
        if (raw.kind == TokenOpenBrace) {
            // Puts the brace back; the body step below reads it again as its first token.
            analyser.Rewind();
            break;
        }
        if (raw.kind != TokenOpenBracket) continue;
        // Four tokens are read ahead on trial. In `[x] {` they are `x`, `]`, `{` and the one
        // after, so without the saved position the body's brace would be lost.
        analyser.Save();
        const CToken key = analyser.Next();
        const CToken comma = analyser.Next();
        const CToken value = analyser.Next();
        const CToken close = analyser.Next();
        if (IsKind(key, TokenString) && IsKind(comma, TokenComma) && IsKind(value, TokenString) &&
            IsKind(close, TokenCloseBracket)) {
            analyser.Drop();
            // The key is encoded in a statement of its own so that its new bytes enter the table
            // before the value's. In a single assignment the right side would be evaluated first
            // and turn that order round. A key given twice keeps the later value.
            CIndexList encodedKey = m_charMap.Encode(key.text, true);
            m_attributes[std::move(encodedKey)] = m_charMap.Encode(value.text, true);
        } else {
            // Reading goes on right after the bracket.
            analyser.Restore();
        }
    }

    // The body without its outer braces; one left open at the end is taken.
    (void)analyser.NextRaw();
    // The outer brace is already read. In `{ a; { b; } }` the inner braces are kept, as Build
    // makes statements of them, and the brace that brings the depth to 0 is dropped.
    int depth = 1;
    for (;;) {
        const SRawToken raw = analyser.NextRaw();
        if (raw.kind == TokenEnd) break;
        if (raw.kind == TokenOpenBrace) ++depth;
        if (raw.kind == TokenCloseBrace && --depth == 0) break;
        m_bodyTokens.push_back(analyser.Make(raw));
    }
    return true;
}

std::vector<std::string> CFunctionSyntax::ListFunctionNames(const std::string& path) {
    std::string buffer;
    // A file that cannot be read gives the same empty list as one with no functions.
    if (!ReadWholeFile(path, buffer)) return {};
    return ListFunctionNamesInText(std::string_view(buffer).substr(0, buffer.size() - 1));
}

std::vector<std::string> CFunctionSyntax::ListFunctionNamesInText(std::string_view text) {
    std::vector<std::string> names;
    for (CToken& token : ListFunctionsInText(text)) names.push_back(std::move(token.text));
    return names;
}

// Repeated names are kept, so a name borne by two functions appears twice here, unlike in
// ListFunctionPlaces.
std::vector<CToken> CFunctionSyntax::ListFunctionsInText(std::string_view text) {
    std::vector<CToken> names;
    for (SFunctionFound& function : WalkFunctions(text)) names.push_back(std::move(function.name));
    return names;
}

std::vector<std::pair<std::string, SFunctionPlace>> CFunctionSyntax::ListFunctionPlaces(std::string_view text) {
    std::vector<std::pair<std::string, SFunctionPlace>> places;
    common::NameSet seen;
    for (SFunctionFound& function : WalkFunctions(text)) {
        // A name that is no token matches nothing.
        if (function.name.kind == TokenEnd || !seen.insert(function.name.text).second) continue;
        places.emplace_back(std::move(function.name.text), function.place);
    }
    return places;
}

// ---- building

void CFunctionSyntax::Append(CLineSyntax* statement) {
    // Counts the statement alone; a call's arguments are taken off in ParseCall.
    --m_objectsLeft;
    m_statements.emplace_back(static_cast<ILineSyntax*>(statement));
}

bool CFunctionSyntax::Build(CToken& failingToken, std::string& error) {
    if (m_built) {
        if (!m_buildFailed) return true;
        // The list was thrown away with the failure; it is not a success.
        failingToken = m_failingToken;
        error = m_failingError;
        return false;
    }
    // Set before any parsing, so a failed build also counts as done and later calls are answered
    // above from the saved token and error.
    m_built = true;
    m_hasLowerCaseIf = -1;
    // A body with no tokens is a success with no statements.
    if (!m_statements.empty() || m_bodyTokens.empty()) return true;
    CTokenList tokens(m_bodyTokens.data(), m_bodyTokens.data() + m_bodyTokens.size());
    // A text is held to what its compiled image may hold, counted before
    // each statement or argument is made: a byte of text makes an argument
    // or a block of some hundred bytes.
    m_objectsLeft = kMaxScenarioImageObjects;
    // Growing the list moves its holders, which lock as they move.
    m_statements.reserve(m_bodyTokens.size() / 4 + 1);
    while (!tokens.IsAtEnd()) {
        std::string statementError;
        // Messages, braces and ifs cost one object each, so this check is enough for them.
        // ParseCall checks for its arguments as well.
        if (m_objectsLeft <= 0) statementError = AdvText(EAdvText::TooManyObjects);
        if (!statementError.empty() || !ParseStatement(tokens, statementError)) {
            // The error comes back as text alone, so the one case that is logged is known by
            // comparing its wording.
            if (statementError == AdvText(EAdvText::TooManyObjects))
                WriteLogLine("scenario: " +
                             (m_fileName.empty() ? std::string("a text") : platform::fs::ToNativePath(m_fileName)) +
                             ": more than " + std::to_string(kMaxScenarioImageObjects) +
                             " statements and arguments; not built");
            // No half-built list is left: after a failure the accessors find no statements.
            m_statements.clear();
            m_buildFailed = true;
            // The parse methods go back to where they began when they fail, so Peek gives the
            // token the bad statement starts with.
            failingToken = m_failingToken = tokens.Peek();
            error = m_failingError = std::move(statementError);
            return false;
        }
    }
    return true;
}

// Tries the forms in turn. ParseIf comes before ParseCall because both start with a word, and `if`
// would otherwise be read as a call's name. A false with no error means the form does not apply,
// while an error stops the attempts, so `error` must be empty on entry.
bool CFunctionSyntax::ParseStatement(CTokenList& tokens, std::string& error) {
    if (ParseMessage(tokens) || ParseBrace(tokens)) return true;
    if (ParseIf(tokens, error)) return true;
    if (!error.empty()) return false;
    if (ParseCall(tokens, error)) return true;
    if (error.empty()) error = AdvText(EAdvText::UnsupportedForm);
    return false;
}

bool CFunctionSyntax::ParseMessage(CTokenList& tokens) {
    const CToken& token = tokens.Peek();
    if (token.kind != TokenQuote) return false;
    tokens.Next();
    auto* statement = new CMessageSyntax();
    statement->message = m_charMap.Encode(token.text, true);
    // The quoted text is the message between two quote indexes: no text of
    // its own is made and encoded again.
    CIndexList& text = statement->text;
    // A message of 5 bytes gives a text of 7 indexes: the message and one quote on each side.
    text.reserve(statement->message.size() + 2);
    m_charMap.EncodeAppend("'", text);
    text.insert(text.end(), statement->message.begin(), statement->message.end());
    m_charMap.EncodeAppend("'", text);
    statement->line = token.line;
    statement->column = token.column;
    Append(statement);
    return true;
}

// Braces become statements of their own, so the list stays flat and nesting is left for its reader
// to follow.
bool CFunctionSyntax::ParseBrace(CTokenList& tokens) {
    const CToken& token = tokens.Peek();
    if (token.kind != TokenOpenBrace && token.kind != TokenCloseBrace) return false;
    tokens.Next();
    auto* statement = new CBlockSyntax();
    statement->open = token.kind == TokenOpenBrace;
    statement->text = m_charMap.Encode(statement->open ? "{" : "}", true);
    statement->line = token.line;
    statement->column = token.column;
    Append(statement);
    return true;
}

// Accepts one form: `if (Name("text") == 3)`, where the string may be left out. A word other than
// `if` or `IF`, such as `If`, returns false with no error and is then tried as a call.
bool CFunctionSyntax::ParseIf(CTokenList& tokens, std::string& error) {
    const CToken& keyword = tokens.Peek();
    if (keyword.kind != TokenWord || (keyword.text != "if" && keyword.text != "IF")) return false;
    tokens.Save();
    tokens.Next();
    // Sets the error and goes back to the Save, so a broken `if` leaves the tokens at its keyword
    // for Build to report.
    const auto fail = [&](EAdvText id) {
        error = AdvText(id);
        tokens.Restore();
        return false;
    };
    if (tokens.Next().kind != TokenOpenParen) return fail(EAdvText::IfNoOpenParen);
    const CToken& function = tokens.Next();
    if (function.kind != TokenWord) return fail(EAdvText::IfNoFunctionName);
    if (tokens.Next().kind != TokenOpenParen) return fail(EAdvText::IfNoFunctionOpenParen);
    std::string argument;
    const CToken* next = &tokens.Next();
    if (next->kind == TokenString) {
        argument = next->text;
        next = &tokens.Next();
    }
    if (next->kind != TokenCloseParen) return fail(EAdvText::IfNoFunctionCloseParen);
    // `==` arrives as two equal signs, so both are read, one after the other.
    if (tokens.Next().kind != TokenEqual) return fail(EAdvText::IfOnlyEquality);
    if (tokens.Next().kind != TokenEqual) return fail(EAdvText::IfOnlyEquality);
    const CToken& number = tokens.Next();
    // A minus is a token kind of its own, so `-1` is refused here.
    if (number.kind != TokenInt) return fail(EAdvText::IfOnlyNumber);
    if (tokens.Next().kind != TokenCloseParen) return fail(EAdvText::IfNoCloseParen);
    tokens.Drop();

    auto* statement = new CIFSyntax();
    statement->functionName = m_charMap.Encode(function.text, true);
    statement->argument = m_charMap.Encode(argument, true);
    int value = 0;
    // A number that StringToInt refuses becomes 0 and not an error; the display text still shows
    // it as written.
    statement->value = common::StringToInt(number.text, &value) ? value : 0;
    statement->lowerCase = keyword.text == "if";
    // Encoded piece by piece in display order, which adds missing bytes to
    // the table in the order the whole display text would.
    for (const std::string_view piece : {std::string_view(keyword.text), std::string_view(" ("),
                                         std::string_view(function.text), std::string_view("("),
                                         std::string_view(argument), std::string_view(") == "),
                                         std::string_view(number.text), std::string_view(")")})
        m_charMap.EncodeAppend(piece, statement->text);
    statement->line = keyword.line;
    statement->column = keyword.column;
    Append(statement);
    return true;
}

// Reads one value: a string, or a word, integer or float with an optional minus. On failure the
// tokens are back at the start, but `value` may have changed.
bool CFunctionSyntax::ParseValue(CTokenList& tokens, CValueSyntax& value) {
    tokens.Save();
    // ParseCall passes the same object again after moving from it, so it is reset first.
    value = CValueSyntax();
    const CToken* token = &tokens.Next();
    if (token->kind == TokenString) {
        value.text = m_charMap.Encode(token->text, true);
        value.valueKind = kValueString;
        tokens.Drop();
        return true;
    }
    if (token->kind == TokenMinus) {
        value.negative = true;
        token = &tokens.Next();
    }
    switch (token->kind) {
        case TokenWord:
            // `true` and `false` in lower case are bool literals. Other words are names, resolved
            // when the value is asked for.
            value.valueKind = token->text == "true" || token->text == "false" ? kValueBool : kValueName;
            break;
        case TokenInt: value.valueKind = kValueInt; break;
        case TokenFloat: value.valueKind = kValueFloat; break;
        default:
            tokens.Restore();
            return false;
    }
    value.text = m_charMap.Encode(token->text, true);
    tokens.Drop();
    return true;
}

// Reads `name;` or `name(a, b);`. Arguments may be left out: `f(,1);` gives two with the first
// empty, `f(1,);` gives two with the last empty, and `f();` gives none.
bool CFunctionSyntax::ParseCall(CTokenList& tokens, std::string& error) {
    const CToken& name = tokens.Peek();
    if (name.kind != TokenWord) return false;
    tokens.Save();
    tokens.Next();
    const auto fail = [&](EAdvText id) {
        error = AdvText(id);
        tokens.Restore();
        return false;
    };
    std::vector<CValueSyntax> arguments;
    if (tokens.Peek().kind == TokenSemicolon) {
        tokens.Next();
    } else {
        if (tokens.Next().kind != TokenOpenParen) return fail(EAdvText::CallNoOpenParen);
        if (tokens.Peek().kind == TokenCloseParen) {
            tokens.Next();
        } else {
            CValueSyntax value;
            // Most calls take a few arguments: one allocation, not a growth per argument.
            arguments.reserve(4);
            // Room for the first argument and the statement itself.
            if (m_objectsLeft < 2) return fail(EAdvText::TooManyObjects);
            // The comma is only looked at, so the loop below can read it as the separator after
            // the empty first argument.
            if (tokens.Peek().kind == TokenComma) {
                arguments.emplace_back();
            } else {
                if (!ParseValue(tokens, value)) return fail(EAdvText::ValueForm);
                arguments.push_back(std::move(value));
            }
            // With 3 objects left, two arguments and the call fit. A third argument asks for 2 + 2
            // = 4 and is refused.
            for (;;) {
                // A list cut off by the end of the tokens falls through to the missing semicolon
                // error.
                if (tokens.IsAtEnd()) break;
                const CToken& separator = tokens.Next();
                if (separator.kind == TokenCloseParen) break;
                if (separator.kind != TokenComma) return fail(EAdvText::CallArgumentSeparator);
                // One argument more, and the statement itself.
                if (static_cast<int64_t>(arguments.size()) + 2 > m_objectsLeft) return fail(EAdvText::TooManyObjects);
                // A value that cannot be read counts as left out, and its token stays in place. In
                // `f(1, =)` the second argument is empty and the `=` then fails as a separator.
                if (!ParseValue(tokens, value)) value = CValueSyntax();
                arguments.push_back(std::move(value));
            }
        }
        if (tokens.Next().kind != TokenSemicolon) return fail(EAdvText::CallNoSemicolon);
    }
    tokens.Drop();

    auto* statement = new CFunctionCallSyntax();
    // ParseValue has already encoded the arguments, so new bytes of the name enter the table after
    // theirs. Moving this up would change the table's order.
    statement->name = m_charMap.Encode(name.text, true);
    // The display text `name(a, -b);` encoded in place: an argument's indexes
    // are the first of their bytes already, as encoding its decoded text
    // again would give.
    CIndexList& text = statement->text;
    text = statement->name;
    m_charMap.EncodeAppend("(", text);
    // For the arguments 1 and b, the second negative, a call of `f` reads `f(1, -b);`. An empty
    // argument adds nothing between its separators.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) m_charMap.EncodeAppend(", ", text);
        if (arguments[i].negative) m_charMap.EncodeAppend("-", text);
        text.insert(text.end(), arguments[i].text.begin(), arguments[i].text.end());
    }
    m_charMap.EncodeAppend(");", text);
    m_objectsLeft -= static_cast<int64_t>(arguments.size());
    statement->arguments = std::move(arguments);
    statement->line = name.line;
    statement->column = name.column;
    Append(statement);
    return true;
}

// ---- the compiled image

bool CFunctionSyntax::ReadImage(const uint8_t* data, size_t size) {
    // m_built stays false until the last step below, so a refused image does not count as built.
    Clear();
    fileimage::CFileImageAnalyser container(data, size);
    std::string tag;
    int32_t version = 0;
    int32_t packedSize = 0;
    int32_t unpackedSize = 0;
    if (!container.ReadFixedString(tag, 4) || tag != kScenarioImageTag || !container.ReadInt32(version) ||
        version != kScenarioImageVersion || !container.ReadInt32(packedSize) || !container.ReadInt32(unpackedSize))
        return false;
    // The packed bytes must lie within what is left of the data; extra bytes after them are
    // allowed.
    if (packedSize < 0 || static_cast<size_t>(packedSize) > container.GetRemaining()) return false;
    // Checked before the body is allocated. For 100 packed bytes the limit is 100 * 1032 + 64 =
    // 103264. The product is made in 64 bits, since a large packed size would overflow 32.
    if (unpackedSize <= 0 || unpackedSize > kMaxScenarioImageBody ||
        unpackedSize > int64_t{packedSize} * kMaxScenarioImageRatio + kScenarioImageRatioSlack)
        return false;
    // The header has been read by now, so the size less the remaining bytes is where the packed
    // data starts.
    const uint8_t* packed = data + (size - container.GetRemaining());
    std::vector<uint8_t> body(static_cast<size_t>(unpackedSize), 0);
    const common::CInterfacePtr<IDecompressor> inflater = quibb::CreateZlibDecompressor();
    if (!inflater.IsValid() ||
        !quibb::DecompressExact(inflater.Get(), body.data(), unpackedSize, packed, packedSize))
        return false;

    fileimage::CFileImageBitAnalyser reader(body.data(), body.size());
    uint8_t attributeCount = 0;
    // The count has 5 bits, so an image holds at most 31 attributes.
    if (!reader.SkipBits(6) || !reader.ReadBits(attributeCount, 5)) return false;
    for (int i = 0; i < attributeCount; ++i) {
        CIndexList key;
        CIndexList value;
        if (!reader.SkipBits(1) || !ReadIndexList(reader, key) || !ReadIndexList(reader, value)) return false;
        // Keys and values stay as indexes and are not decoded here, so the byte table can come
        // after them in the image.
        m_attributes[std::move(key)] = std::move(value);
    }
    std::vector<uint8_t> table;
    if (!ReadByteList(reader, table)) return false;
    m_charMap.SetBytes(std::move(table));
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Statements and arguments are refused by their counts, before any of
    // them is made.
    if (count > kMaxScenarioImageObjects) return false;
    // The statements' share is taken off at once, and the arguments of all calls share the rest:
    // 999,990 statements leave 10 arguments. A negative count is taken as 0 and makes no
    // statements.
    int64_t objectsLeft = kMaxScenarioImageObjects - std::max(count, 0);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        if (!reader.SkipBits(1) || !reader.ReadBits(kind, 5)) return false;
        CLineSyntax* statement = nullptr;
        switch (kind) {
            case kStatementCall: statement = new CFunctionCallSyntax(); break;
            case kStatementMessage: statement = new CMessageSyntax(); break;
            case kStatementIf: statement = new CIFSyntax(); break;
            // Both braces make the same type. Whether it is open comes from the flag its Load
            // reads, not from this kind.
            case kStatementOpenBrace:
            case kStatementCloseBrace: statement = new CBlockSyntax(); break;
            default: return false;
        }
        // Held before Load runs, so that the return on a bad body also releases the statement.
        common::CInterfacePtr<ILineSyntax> holder(static_cast<ILineSyntax*>(statement));
        // Calls go through the overload that charges their arguments to objectsLeft; the plain
        // Load sets no limit.
        const bool loaded = kind == kStatementCall
                                ? static_cast<CFunctionCallSyntax*>(statement)->Load(reader, objectsLeft)
                                : statement->Load(reader);
        if (!loaded) return false;
        m_statements.push_back(std::move(holder));
    }
    // Build now returns true at once, and HasLowerCaseIf looks at the statements, as there are no
    // body tokens.
    m_built = true;
    return true;
}

// ---- queries

bool CFunctionSyntax::HasLowerCaseIf() const {
    // A script may ask at every statement it runs: the walk is made once a
    // load or build.
    if (m_hasLowerCaseIf < 0) m_hasLowerCaseIf = FindLowerCaseIf() ? 1 : 0;
    return m_hasLowerCaseIf == 1;
}

// Before a build the tokens answer, and a word `if` counts wherever it stands, even as an
// argument. Afterwards only if statements count, so Build resets the cached answer. After a failed
// build the list is empty and the answer is false.
bool CFunctionSyntax::FindLowerCaseIf() const {
    if (m_built) {
        for (const auto& statement : m_statements)
            if (statement->GetKind() == kStatementIf && static_cast<CIFSyntax*>(statement.Get())->lowerCase)
                return true;
        return false;
    }
    for (const CToken& token : m_bodyTokens)
        if (token.kind == TokenWord && token.text == "if") return true;
    return false;
}

std::string CFunctionSyntax::GetAttribute(const std::string& key) {
    // Passing false keeps the lookup from adding the key's bytes to the table.
    const CIndexList encoded = m_charMap.Encode(key, false);
    // A key with a byte the table lacks matches no attribute, even when the
    // bytes it has would.
    if (encoded.size() != key.size()) return std::string();
    const auto it = m_attributes.find(encoded);
    // A missing attribute and one with an empty value both give an empty string.
    return it == m_attributes.end() ? std::string() : m_charMap.Decode(it->second);
}

ILineSyntax* CFunctionSyntax::GetStatement(int index) const {
    if (index < 0 || index >= GetStatementCount()) return nullptr;
    // The list still owns the statement, so the pointer must not be used after the next load or
    // Clear.
    return m_statements[static_cast<size_t>(index)].Get();
}

int CFunctionSyntax::GetStatementKind(int index) const {
    ILineSyntax* statement = GetStatement(index);
    return statement ? statement->GetKind() : kStatementNone;
}

std::string CFunctionSyntax::GetStatementText(int index) const {
    std::string text;
    if (ILineSyntax* statement = GetStatement(index)) statement->GetText(text, m_charMap);
    return text;
}

// No Load reads a position, so lines and columns come from the source only for statements built
// from text.
int CFunctionSyntax::GetStatementLine(int index) const {
    ILineSyntax* statement = GetStatement(index);
    return statement ? statement->GetLine() : 1;
}

int CFunctionSyntax::GetStatementColumn(int index) const {
    ILineSyntax* statement = GetStatement(index);
    return statement ? statement->GetColumn() : 1;
}

std::string CFunctionSyntax::GetMessageText(int index) const {
    ILineSyntax* statement = GetStatement(index);
    if (!statement || statement->GetKind() != kStatementMessage) return std::string();
    // The message is kept without the quotes that the statement's own text has around it.
    return m_charMap.Decode(static_cast<CMessageSyntax*>(statement)->message);
}

std::string CFunctionSyntax::GetCallName(int index) const {
    ILineSyntax* statement = GetStatement(index);
    // The kind must be checked before the cast, as static_cast does not test the type itself.
    if (!statement || statement->GetKind() != kStatementCall) return std::string();
    return m_charMap.Decode(static_cast<CFunctionCallSyntax*>(statement)->name);
}

// Points into the call's own list, so it lives no longer than the statement. An argument left out
// in the text is not null here but a default value.
const CValueSyntax* CFunctionSyntax::GetArgument(int index, int argument) const {
    ILineSyntax* statement = GetStatement(index);
    if (!statement || statement->GetKind() != kStatementCall || argument < 0) return nullptr;
    const auto& arguments = static_cast<CFunctionCallSyntax*>(statement)->arguments;
    return static_cast<size_t>(argument) < arguments.size() ? &arguments[static_cast<size_t>(argument)] : nullptr;
}

std::string CFunctionSyntax::GetIfFunctionName(int index) const {
    ILineSyntax* statement = GetStatement(index);
    if (!statement || statement->GetKind() != kStatementIf) return std::string();
    return m_charMap.Decode(static_cast<CIFSyntax*>(statement)->functionName);
}

std::string CFunctionSyntax::GetIfArgument(int index) const {
    ILineSyntax* statement = GetStatement(index);
    if (!statement || statement->GetKind() != kStatementIf) return std::string();
    return m_charMap.Decode(static_cast<CIFSyntax*>(statement)->argument);
}

// 0 is also a number an `if` can hold, so ask for the statement's kind where the difference
// matters.
int32_t CFunctionSyntax::GetIfValue(int index) const {
    ILineSyntax* statement = GetStatement(index);
    if (!statement || statement->GetKind() != kStatementIf) return 0;
    return static_cast<CIFSyntax*>(statement)->value;
}

bool CFunctionSyntax::IsLowerCaseIf(int index) const {
    ILineSyntax* statement = GetStatement(index);
    return statement && statement->GetKind() == kStatementIf && static_cast<CIFSyntax*>(statement)->lowerCase;
}

}  // namespace advengine
