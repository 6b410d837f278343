/*
 * Builds definitions from EX tokens by recursive descent over one shared cursor. RunPasses
 * prepares the token list and hands it to a CEXStatementParser, whose Run takes one statement
 * after another; the token after the name decides whether a value, a table or a tree follows. Tree
 * nodes call the same value and table parsers for what they hold. The first error ends the parse:
 * false travels up through the callers, and several of them add a message of their own, so the log
 * goes from the detail to the definition it belongs to.
 */
#include "exdata/ex_text_analyser.h"

#include <string>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_path.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_expression.h"
#include "exdata/ex_token_list.h"
#include "exdata/parse_log.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace exfile {

using messages::Id;

namespace {

// Quoted text serves as a name as well as a bare word. ParseTreeNodes takes the quotes off before
// it uses the name; statement and column names are handed on as the token has them.
bool IsNameToken(const SToken& token) {
    return token.kind == ETokenKind::Identifier || token.kind == ETokenKind::StringLiteral;
}

// The match is exact and case-sensitive; any word but these three gives None, without a message.
int32_t ColumnTypeOf(const std::string& word) {
    if (word == "int") return TypeCode(EDefineType::Int);
    if (word == "float") return TypeCode(EDefineType::Float);
    if (word == "string") return TypeCode(EDefineType::String);
    return TypeCode(EDefineType::None);
}

// The statement parsers of one text. Each is entered on the token that
// starts its part and leaves the cursor on the last token it used.
class CEXStatementParser {
public:
    // The set is held by reference and the log by pointer, so both must outlive the parser, and
    // the log must not be null because Report calls through it.
    CEXStatementParser(CTokenList& tokens, CDefineDataFactory& set, CParseLog* log)
        : m_cursor(tokens.Tokens()), m_set(set), m_log(log) {}

    bool Run();

private:
    bool ParseStatement();
    // Entered on the "=", for top-level definitions and for tree nodes alike.
    bool ParseValueDefinition(CDefineData* data);
    bool ParseArray(CDefineData* data);
    bool ParseTreeDefinition(CDefineData* data);
    bool ParseTreeNodes(CDefineDataTree* root);
    // Entered on the "(" and left on the closing brace, or on the ")" when no rows follow.
    bool ParseTableDefinition(CDefineData* data);
    bool ParseFormat(CFormatDataList& columns);
    bool ParseTableRows(CDefineDataTable* table);
    // Cells from column `from` on take their column's default.
    bool FillDefaults(CDefineDataArray* row, const CFormatDataList& columns, int from, int32_t line,
                      const SToken* token);
    // Fills one cell from its column's default and charges it to m_defaultCellBytes; false when
    // there is no default or the limit is passed.
    bool TakeDefault(CDefineData* cell, const CFormatDataList& columns, int column, const SToken* token);

    void Report(Id id, const SToken* token) { m_log->AppendTokenMessage(messages::Text(id), token); }

    CTokenCursor m_cursor;
    CDefineDataFactory& m_set;
    CParseLog* m_log;
    // Runs on over all tables and pieces this parser reads and is never set back, so many small
    // tables share one limit.
    int64_t m_defaultCellBytes = 0;
};

// A statement leaves the cursor on its last token, so the Next here steps onto the start of the
// following one. A list without tokens succeeds and defines nothing.
bool CEXStatementParser::Run() {
    while (!m_cursor.AtEnd()) {
        if (!ParseStatement()) return false;
        m_cursor.Next();
    }
    return true;
}

bool CEXStatementParser::ParseStatement() {
    const SToken& first = m_cursor.Get();
    // A directive that is still in the list here is passed over as a single token. The token after
    // #gamename has to go with it, or it would be taken for the name of a definition.
    if (first.kind == ETokenKind::Directive) {
        // The game's name is not kept.
        if (first.text == "#gamename") m_cursor.Next();
        return true;
    }
    bool partial = false;
    if (first.kind == ETokenKind::At) {
        partial = true;
        if (!m_cursor.Next()) {
            Report(Id::ExNeedName, nullptr);
            return false;
        }
    }
    const SToken name = m_cursor.Get();
    if (!IsNameToken(name)) {
        Report(Id::ExNeedName, &name);
        return false;
    }
    if (name.text.find('.') != std::string::npos) {
        Report(Id::ExNameDot, &name);
        return false;
    }
    if (!m_cursor.Next()) {
        Report(Id::ExNothingAfterName, &name);
        return false;
    }
    const SToken& after = m_cursor.Get();
    // Only trees and tables can be built in pieces: "@T * a" and "@T (int a)" go on, "@T = 1"
    // stops here.
    if (partial && after.kind != ETokenKind::Star && after.kind != ETokenKind::LeftParen) {
        Report(Id::ExPartialKind, &name);
        return false;
    }
    // A name may come again only while its last piece was partial, and only as the same kind:
    // after "@T * a" a table named T is refused.
    if (const CDefineData* existing = m_set.FindExact(name.text)) {
        if (!existing->IsPartial()) {
            Report(Id::ExDuplicateDefinition, &name);
            return false;
        }
        const bool sameKind =
            (after.kind == ETokenKind::Star && existing->GetType() == TypeCode(EDefineType::Tree)) ||
            (after.kind == ETokenKind::LeftParen && existing->GetType() == TypeCode(EDefineType::Table));
        if (!sameKind) {
            Report(Id::ExPartialMismatch, &name);
            return false;
        }
    }
    // The entry is made before its right side is read, so one that fails further down is already
    // in the set.
    CDefineData* data = m_set.GetOrCreate(name.text, after.line);
    // The flag follows the latest piece. After "@T * a" a plain "T * b" still passes the test
    // above, adds b and clears the flag, so a third piece then fails as a duplicate. A plain
    // second piece of a table is refused in ParseTableDefinition.
    data->SetPartial(partial);
    // The cursor still stands on this token, which is where each of the three parsers expects to
    // start. When one fails it has already logged the cause; the message here adds which
    // definition was being read.
    switch (after.kind) {
    case ETokenKind::Assign:
        if (ParseValueDefinition(data)) return true;
        Report(Id::ExDefinitionFailed, &name);
        return false;
    case ETokenKind::LeftParen:
        if (ParseTableDefinition(data)) return true;
        Report(Id::ExTableFailed, &name);
        return false;
    case ETokenKind::Star:
        if (ParseTreeDefinition(data)) return true;
        Report(Id::ExTreeFailed, &name);
        return false;
    default: Report(Id::ExAfterName, &after); return false;
    }
}

bool CEXStatementParser::ParseValueDefinition(CDefineData* data) {
    if (!m_cursor.Next()) {
        Report(Id::ExEndsWithAssign, nullptr);
        return false;
    }
    // Only a "[" right after the "=" starts an array. The elements go to ParseValue and never come
    // back to ParseArray.
    if (m_cursor.Get().kind == ETokenKind::LeftBracket) return ParseArray(data);
    CDefinitionTarget target(data);
    // The 0 stands where a table cell passes the type of its column.
    return ParseValue(target, m_cursor, 0, Id::ExBadRightSide, m_log);
}

// Reads elements parted by commas up to the "]". A comma before the "]" is allowed, as the loop
// tests for the bracket again after each one: "[1, 2,]" gives two elements. Errors are reported at
// the opening bracket, which is copied because the cursor moves on.
bool CEXStatementParser::ParseArray(CDefineData* data) {
    const SToken bracket = m_cursor.Get();
    CDefineDataArray* array = data->GetOrCreateArray();
    for (;;) {
        if (!m_cursor.Next()) {
            Report(Id::ExArrayInvalid, &bracket);
            return false;
        }
        if (m_cursor.Get().kind == ETokenKind::RightBracket) break;
        CDefinitionTarget target(array->AddElement(m_cursor.Get().line));
        if (!ParseValue(target, m_cursor, 0, Id::ExArrayEmpty, m_log, &bracket)) return false;
        if (!m_cursor.Next()) {
            Report(Id::ExArrayInvalid, &bracket);
            return false;
        }
        const ETokenKind kind = m_cursor.Get().kind;
        if (kind == ETokenKind::RightBracket) break;
        if (kind != ETokenKind::Comma) {
            Report(Id::ExArrayEnd, &bracket);
            return false;
        }
    }
    // Reached with no elements only for "[]", which is refused.
    if (array->GetSize() == 0) {
        Report(Id::ExArrayEmpty, &bracket);
        return false;
    }
    // Set last, so an array that failed halfway does not get the type from here.
    data->SetType(TypeCode(EDefineType::Array));
    return true;
}

bool CEXStatementParser::ParseTreeDefinition(CDefineData* data) {
    data->SetType(TypeCode(EDefineType::Tree));
    CDefineDataTree* tree = data->GetOrCreateTree();
    if (!data->IsPartial()) return ParseTreeNodes(tree);
    // A partial piece is read into a tree of its own and then merged. The same-name test in
    // ParseTreeNodes therefore sees only the nodes of this piece, and names it shares with earlier
    // pieces are left to Merge. A piece that fails to parse leaves the collected tree as it was.
    CDefineDataTree piece(data->GetName());
    if (!ParseTreeNodes(&piece)) return false;
    // Gathers what Merge writes, so that it goes to the main log as one message together with the
    // name of the tree; after a successful merge it is dropped.
    CParseLog mergeLog;
    if (tree->Merge(piece, &mergeLog)) return true;
    m_log->AppendLogMessage(mergeLog.GetText() + common::Format(messages::Text(Id::ExTreeMergeFailed), data->GetName()));
    return false;
}

// The number of stars gives a node's depth, and its parent is found from the node before it. In "*
// a ** b *** c ** d", b goes under a and c under b; d has depth 2 after depth 3, so the walk goes
// up 3 - 2 + 1 = 2 steps from c and puts it under a.
bool CEXStatementParser::ParseTreeNodes(CDefineDataTree* root) {
    CDefineDataTree* previous = root;
    int previousDepth = 0;
    for (;;) {
        // On the node's first star.
        int depth = 0;
        while (!m_cursor.AtEnd() && m_cursor.Get().kind == ETokenKind::Star) {
            ++depth;
            m_cursor.Next();
        }
        // The text ended on the stars, with no name after them.
        if (m_cursor.AtEnd()) {
            Report(Id::ExTreeDepthCount, nullptr);
            return false;
        }
        const SToken& nameToken = m_cursor.Get();
        // Depth may grow by one at a time, as a deeper node needs a parent: "* a *** b" fails
        // because 3 is more than 1 + 1. The first node must have one star for the same reason.
        if (depth > previousDepth + 1) {
            Report(Id::ExTreeTwoLevels, &nameToken);
            return false;
        }
        // As deep as a binary image may nest.
        if (depth > kMaxNestingDepth) {
            Report(Id::ExTreeDepthCount, &nameToken);
            return false;
        }
        if (!IsNameToken(nameToken)) {
            Report(Id::ExTreeNodeName, &nameToken);
            return false;
        }
        CDefineDataTree* parent = previous;
        if (depth == previousDepth + 1) {
            // A node holds either a value or children, so nothing may be nested under "* a = 1".
            if (previous != root && previous->GetValue()) {
                Report(Id::ExTreeValueNoChildren, &nameToken);
                return false;
            }
        } else {
            // A sibling has the same depth and goes up one step; each level of lesser depth adds
            // one more.
            for (int up = previousDepth - depth + 1; up > 0; --up) parent = parent->GetParent();
        }
        const std::string nodeName = RemoveQuotes(nameToken.text);
        // Only children of the same parent are compared; the same name may stand again in another
        // branch.
        if (parent->FindChild(nodeName)) {
            Report(Id::ExTreeSameName, &nameToken);
            return false;
        }
        CDefineDataTree* node = parent->AddChild(nodeName);
        previous = node;
        previousDepth = depth;

        // Looks ahead without moving: if the tree ends here, the cursor must stay on its last
        // token, or the Next in Run would skip the start of the following statement.
        const SToken* next = m_cursor.PeekNext();
        if (!next) return true;
        if (next->kind == ETokenKind::Assign || next->kind == ETokenKind::LeftParen) {
            m_cursor.Next();
            // Copied, as it is still needed for the error message after the value has moved the
            // cursor.
            const SToken opener = m_cursor.Get();
            CDefineData* value = node->GetOrCreateValue(opener.line);
            if (opener.kind == ETokenKind::Assign) {
                if (!ParseValueDefinition(value)) {
                    Report(Id::ExTreeRightSide, &opener);
                    return false;
                }
            } else if (!ParseTableDefinition(value)) {
                Report(Id::ExTableFailed, &opener);
                return false;
            }
            // The value left the cursor on its own last token. A star continues the tree; anything
            // else belongs to the next statement.
            next = m_cursor.PeekNext();
            if (!next || next->kind != ETokenKind::Star) return true;
            m_cursor.Next();
        } else if (next->kind == ETokenKind::Star) {
            m_cursor.Next();
        } else {
            return true;
        }
    }
}

bool CEXStatementParser::ParseTableDefinition(CDefineData* data) {
    data->SetType(TypeCode(EDefineType::Table));
    CDefineDataTable* table = data->GetOrCreateTable();
    // No columns yet means this is the first piece, and its format becomes the format of the
    // table. The key index is built after the rows, and again after those of each later piece.
    if (table->GetColumns().GetCount() == 0)
        return ParseFormat(table->GetColumns()) && ParseTableRows(table) &&
               table->BuildKeyIndex(m_log, data->GetName());
    if (!data->IsPartial()) {
        Report(Id::ExTableNotPartialDuplicate, nullptr);
        return false;
    }
    // The format of a later piece is read into a list of its own and used only for the comparison;
    // its rows are read against the columns the table already has.
    CFormatDataList columns;
    if (!ParseFormat(columns)) return false;
    if (!columns.Equals(table->GetColumns())) {
        Report(Id::ExTablePartialFormat, nullptr);
        return false;
    }
    return ParseTableRows(table) && table->BuildKeyIndex(m_log, data->GetName());
}

// Reads the columns up to the ")" and leaves the cursor there. In "(key int id, string name, float
// x = 1.5)" id is the key and x has a default. A table has one key at most, the key takes no
// default, and column names may not repeat.
bool CEXStatementParser::ParseFormat(CFormatDataList& columns) {
    // On the "(".
    for (;;) {
        if (!m_cursor.Next()) {
            Report(Id::ExFormatEnd, nullptr);
            return false;
        }
        const SToken& first = m_cursor.Get();
        if (first.kind != ETokenKind::TypeWord) {
            Report(Id::ExFormatInvalid, &first);
            return false;
        }
        // "key" is a type word itself and stands before the real type, so the cursor has to take
        // one more step to reach it.
        const bool isKey = first.text == "key";
        if (isKey && !m_cursor.Next()) {
            Report(Id::ExFormatKeyType, nullptr);
            return false;
        }
        const int32_t type = ColumnTypeOf(m_cursor.Get().text);
        if (!m_cursor.Next()) {
            Report(Id::ExFormatNoNameAtEnd, nullptr);
            return false;
        }
        const SToken& name = m_cursor.Get();
        if (!IsNameToken(name)) {
            Report(Id::ExFormatNoName, &name);
            return false;
        }
        if (columns.Contains(name.text)) {
            Report(Id::ExFormatDuplicateName, &name);
            return false;
        }
        if (isKey && columns.HasKey()) {
            Report(Id::ExFormatSecondKey, &name);
            return false;
        }
        CFormatData* column = columns.FindOrAdd(name.text);
        column->isKey = isKey;
        column->type = type;
        if (!m_cursor.Next()) {
            Report(Id::ExFormatAfterName, nullptr);
            return false;
        }
        const SToken* separator = &m_cursor.Get();
        if (separator->kind == ETokenKind::Assign) {
            if (isKey) {
                Report(Id::ExFormatKeyDefault, separator);
                return false;
            }
            if (!m_cursor.Next()) {
                Report(Id::ExFormatNoDefault, nullptr);
                return false;
            }
            column->hasDefault = true;
            CColumnDefaultTarget target(column);
            // The default must fit the type of its own column. ParseValue stops on the last token
            // of the value, hence the Next that follows.
            if (!ParseValue(target, m_cursor, type, Id::ExDefaultKind, m_log)) return false;
            if (!m_cursor.Next()) {
                Report(Id::ExFormatSyntax, nullptr);
                return false;
            }
            separator = &m_cursor.Get();
            if (separator->kind != ETokenKind::Comma && separator->kind != ETokenKind::RightParen) {
                Report(Id::ExFormatSyntax, separator);
                return false;
            }
        } else if (separator->kind != ETokenKind::Comma && separator->kind != ETokenKind::RightParen) {
            Report(Id::ExFormatInvalid, separator);
            return false;
        }
        if (separator->kind == ETokenKind::Comma) continue;
        // At least one column must lack a default: "(int a = 1, int b = 2)" is refused, "(int a,
        // int b = 2)" passes. A key column is enough, since it cannot have one.
        bool anyWithoutDefault = false;
        for (int i = 0; i < columns.GetCount(); ++i) anyWithoutDefault = anyWithoutDefault || !columns.Get(i)->hasDefault;
        if (!anyWithoutDefault) {
            Report(Id::ExFormatAllDefaults, separator);
            return false;
        }
        return true;
    }
}

bool CEXStatementParser::TakeDefault(CDefineData* cell, const CFormatDataList& columns, int column,
                                     const SToken* token) {
    const CFormatData* format = columns.Get(column);
    if (!format || !format->hasDefault) {
        // Columns count from 0 in the code and from 1 in the message.
        m_log->AppendTokenMessage(common::Format(messages::Text(Id::ExTableOmittedNoDefault), column + 1), token);
        return false;
    }
    // Strings past the small-string room take blocks of their own.
    auto copied = [](size_t size) { return size > 15 ? int64_t(size) + 17 : 0; };
    const bool number = format->type == TypeCode(EDefineType::Int) || format->type == TypeCode(EDefineType::Float);
    // Charged before the cell is filled. An int cell with a short source name costs 192 bytes, so
    // 349525 of them fit into 64 MiB and the next one fails; a default string of 100 bytes makes
    // it 192 + 117 = 309. Number columns are not charged for a string, as none is copied for them.
    m_defaultCellBytes += kDefaultCellCharge + copied(format->SourceNameSize()) +
                          (number ? 0 : copied(format->StringDefaultSize()));
    if (m_defaultCellBytes > kMaxDefaultCellBytes) {
        m_log->AppendTokenMessage("cells taken from column defaults make more than " +
                                      std::to_string(kMaxDefaultCellBytes >> 20) + " MiB; the text is not read",
                                  token);
        return false;
    }
    if (format->type == TypeCode(EDefineType::Int)) {
        cell->SetInt(format->GetIntDefault());
    } else if (format->type == TypeCode(EDefineType::Float)) {
        cell->SetFloat(format->GetFloatDefault());
    } else {
        cell->SetStringValue(format->GetStringDefault());
    }
    const std::string source = format->GetSourceName();
    if (!source.empty()) cell->SetSourceName(source);
    return true;
}

// Adds a cell for every column a row left out, so that a short row gets its full width. With three
// columns the row "1;" comes here with from = 1 and gets two cells; a full row comes with from = 3
// and gets none. One column without a default fails the whole table.
bool CEXStatementParser::FillDefaults(CDefineDataArray* row, const CFormatDataList& columns, int from, int32_t line,
                                      const SToken* token) {
    for (int column = from; column < columns.GetCount(); ++column)
        if (!TakeDefault(row->AddElement(line), columns, column, token)) return false;
    return true;
}

bool CEXStatementParser::ParseTableRows(CDefineDataTable* table) {
    // On the format's ")".
    const SToken* next = m_cursor.PeekNext();
    if (!next) {
        Report(Id::ExTableNoData, nullptr);
        return false;
    }
    // A format without a "{" after it makes a table without new rows; the cursor stays on the ")"
    // for the caller to step past.
    if (next->kind != ETokenKind::LeftBrace) return true;
    m_cursor.Next();
    const CFormatDataList& columns = table->GetColumns();
    const int columnCount = columns.GetCount();
    // Rows of a later piece are appended: with three rows present the first new one has index 3.
    int rowIndex = table->GetRowCount();
    int32_t lastRowLine = -1;
    for (;;) {
        // Passes the opening brace, empty lines and the end token of the row before, so none of
        // them makes a row.
        while (!m_cursor.AtEnd() && (m_cursor.Get().kind == ETokenKind::Semicolon ||
                                     m_cursor.Get().kind == ETokenKind::LineBreak ||
                                     m_cursor.Get().kind == ETokenKind::LeftBrace))
            m_cursor.Next();
        if (m_cursor.AtEnd()) {
            Report(Id::ExTableEndsEarly, nullptr);
            return false;
        }
        const SToken& rowStart = m_cursor.Get();
        // A closing brace ends the table wherever it stands.
        if (rowStart.kind != ETokenKind::RightBrace && rowStart.line == lastRowLine) {
            Report(Id::ExTableOneRowPerLine, &rowStart);
            return false;
        }
        lastRowLine = rowStart.line;
        // The loop has no end condition: it is left by break when a row is complete and by return
        // at the closing brace or on an error.
        for (int column = 0;; ++column) {
            if (m_cursor.AtEnd()) {
                Report(Id::ExTableEndsEarly, nullptr);
                return false;
            }
            const SToken& cellToken = m_cursor.Get();
            if (cellToken.kind == ETokenKind::RightBrace) {
                // Rows from earlier pieces count too, so an empty pair of braces is refused only
                // while the table has no row at all.
                if (table->GetRowCount() > 0) return true;
                Report(Id::ExTableNoData, &cellToken);
                return false;
            }
            // The row is made with its first cell, so rows exist only where a cell was read; later
            // cells find it by its index.
            CDefineDataArray* row = table->GetRow(rowIndex);
            if (!row) row = table->AddRow();
            CDefineData* cell = row->AddElement(cellToken.line);
            const ETokenKind kind = cellToken.kind;
            const CFormatData* format = columns.Get(column);
            const int32_t columnType = format ? format->type : TypeCode(EDefineType::None);
            if (kind == ETokenKind::Comma || kind == ETokenKind::Semicolon || kind == ETokenKind::LineBreak) {
                // A separator where a value should be means an omitted cell. The cursor does not
                // move, so the same token then serves as the separator below: in "1,,3" the second
                // comma gives column 1 its default and also ends it.
                if (!TakeDefault(cell, columns, column, &cellToken)) return false;
            } else if (kind == ETokenKind::StringLiteral && columnType != TypeCode(EDefineType::String)) {
                Report(Id::ExTableStringType, &cellToken);
                return false;
            } else {
                CDefinitionTarget target(cell);
                if (!ParseValue(target, m_cursor, columnType, Id::ExTableCellType, m_log)) return false;
                if (!m_cursor.Next()) {
                    Report(Id::ExTableSyntax, nullptr);
                    return false;
                }
            }
            // A comma before a ";" or a line break ends the row just as the bare end token does,
            // so with three columns "1,2,3", "1," and "1" are all rows if the defaults allow it. A
            // closing brace is no separator: the last row must be ended before it.
            const SToken& separator = m_cursor.Get();
            bool rowEnds = false;
            if (separator.kind == ETokenKind::Comma) {
                const SToken* after = m_cursor.PeekNext();
                if (after && (after->kind == ETokenKind::Semicolon || after->kind == ETokenKind::LineBreak)) {
                    m_cursor.Next();
                    rowEnds = true;
                } else if (column + 1 >= columnCount) {
                    // The row is complete; what follows starts the next row.
                    m_cursor.Next();
                    ++rowIndex;
                    break;
                } else {
                    m_cursor.Next();
                    continue;
                }
            } else if (separator.kind == ETokenKind::Semicolon || separator.kind == ETokenKind::LineBreak) {
                rowEnds = true;
            } else {
                Report(Id::ExTableSyntax, &separator);
                return false;
            }
            if (rowEnds) {
                // The cursor stays on the end token, which the skipping at the top of the loop
                // passes. Omitted cells take its line as their own.
                const SToken& end = m_cursor.Get();
                if (!FillDefaults(row, columns, column + 1, end.line, &end)) return false;
                ++rowIndex;
                break;
            }
        }
    }
}

}  // namespace

// Each call makes a new parser, so the count of default cell bytes starts from zero.
bool CEXTextAnalyser::ParseDefinitions(CTokenList& tokens, CDefineDataFactory& set) {
    CEXStatementParser parser(tokens, set, m_log);
    return parser.Run();
}

// The first pass that fails stops the chain, so definitions are read only from a fully prepared
// list. Includes come first, so that the later passes also cover the tokens they bring in. The
// include set starts empty for each run and carries nothing over to the next text.
bool CEXTextAnalyser::RunPasses(CTokenList& tokens, CDefineDataFactory& set, IDebugFile* constants) {
    std::vector<std::string> includeSet;
    return tokens.ExpandIncludes(includeSet) && tokens.CheckNumbers() && tokens.ExpandDefines() &&
           tokens.ResolveConstants(constants) && ParseDefinitions(tokens, set);
}

// The token list lives for this call only; what remains afterwards is in the set and the log.
bool CEXTextAnalyser::ParseFile(const std::string& path, CDefineDataFactory& set, IDebugFile* constants) {
    CTokenList tokens(m_log);
    return tokens.LoadFile(path) && RunPasses(tokens, set, constants);
}

// Differs from ParseFile only in where the tokens are loaded from; if loading fails, no pass runs
// and the set is not touched.
bool CEXTextAnalyser::ParseText(const void* data, size_t length, CDefineDataFactory& set, IDebugFile* constants) {
    CTokenList tokens(m_log);
    return tokens.LoadText(data, length) && RunPasses(tokens, set, constants);
}

}  // namespace exfile
