#include "exdata/ex_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/parse_log.h"
#include "foundation/filesystem.h"
#include "foundation/interface.h"
#include "foundation/strings.h"

namespace exfile {

namespace {

bool IsPlainNameByte(unsigned char b, bool first) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_') return true;
    return !first && b >= '0' && b <= '9';
}

bool IsReservedWord(const std::string& name) {
    return name == "const" || name == "int" || name == "string" || name == "float" || name == "key" ||
           name == "true" || name == "false";
}

// Walks the text's characters; false when a double-byte character is cut
// short at the end, which no literal can give back.
template <class Visit>
bool ForEachCharacter(const std::string& text, Visit visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (common::IsLeadByte(b)) {
            if (i + 1 >= text.size()) return false;
            if (!visit(text.substr(i, 2), true)) return false;
            ++i;
        } else if (!visit(text.substr(i, 1), false)) {
            return false;
        }
    }
    return true;
}

// The reader takes a number in a column of the other number type as that
// column's type, and refuses a string anywhere but in a string column; a
// number in a string column keeps its own type.
bool CellReadsBack(int32_t cellType, int32_t columnType) {
    if (cellType == columnType) return true;
    return columnType == TypeCode(EDefineType::String) &&
           (cellType == TypeCode(EDefineType::Int) || cellType == TypeCode(EDefineType::Float));
}

// The text as a writer of EX text writes it; false for text that cannot be
// given back.
class CEXTextBuilder {
public:
    bool Definition(const CDefineData& data);
    const std::string& Text() const { return m_text; }

private:
    bool Name(const std::string& name);
    bool Body(const CDefineData& data);
    bool Value(const CDefineData& data);
    bool Scalar(int32_t type, int32_t intValue, float floatValue, const std::string& stringValue);
    bool QuotedString(const std::string& text);
    bool Table(const CDefineDataTable& table);
    bool Node(const CDefineDataTree& node, const std::string& prefix);

    std::string m_text;
};

bool CEXTextBuilder::Name(const std::string& name) {
    bool plain = !name.empty() && !IsReservedWord(name);
    bool first = true;
    const bool whole = ForEachCharacter(name, [&](const std::string& c, bool pair) {
        if (c == "\"" || c == "\\" || c == "\r" || c == "\n") return false;
        if (pair ? c == "\x81\x40" : !IsPlainNameByte(static_cast<unsigned char>(c[0]), first)) plain = false;
        first = false;
        return true;
    });
    if (!whole) return false;
    m_text += plain ? name : "\"" + name + "\"";
    return true;
}

bool CEXTextBuilder::QuotedString(const std::string& text) {
    std::string out = "\"";
    const bool whole = ForEachCharacter(text, [&](const std::string& c, bool pair) {
        if (pair) {
            out += c;
        } else if (c == "\n") {
            out += "\\n";
        } else if (c == "\"" || c == "\\") {
            out += "\\" + c;
        } else if (c == "\r") {
            return false;
        } else {
            out += c;
        }
        return true;
    });
    if (!whole) return false;
    m_text += out + "\"";
    return true;
}

bool CEXTextBuilder::Scalar(int32_t type, int32_t intValue, float floatValue, const std::string& stringValue) {
    // Room for the widest float written out in full (39 digits before the
    // point, 45 after it for the smallest).
    char buffer[128];
    switch (type) {
    case TypeCode(EDefineType::Int):
        std::snprintf(buffer, sizeof buffer, "%d", intValue);
        m_text += buffer;
        return true;
    case TypeCode(EDefineType::Float): {
        if (!std::isfinite(floatValue)) return false;
        // The shortest text that reads back to the same float. The reader
        // knows no exponents, so it is written out in full; the point makes
        // it a float for the reader.
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, floatValue, std::chars_format::fixed);
        if (written.ec != std::errc()) return false;
        const std::string_view digits(buffer, static_cast<size_t>(written.ptr - buffer));
        m_text += digits;
        if (digits.find('.') == std::string_view::npos) m_text += ".0";
        return true;
    }
    case TypeCode(EDefineType::String): return QuotedString(stringValue);
    default: return true;
    }
}

bool CEXTextBuilder::Value(const CDefineData& data) {
    if (data.GetType() == TypeCode(EDefineType::Array)) {
        const CDefineDataArray* array = data.GetArray();
        if (!array) return true;
        m_text += "[";
        for (int i = 0; i < const_cast<CDefineDataArray*>(array)->GetSize(); ++i) {
            if (i > 0) m_text += ", ";
            if (!Value(*array->GetElement(i))) return false;
        }
        m_text += "]";
        return true;
    }
    return Scalar(data.GetType(), data.GetInt(0), data.GetFloat(0.0f), data.GetString(""));
}

bool CEXTextBuilder::Table(const CDefineDataTable& constTable) {
    auto& table = const_cast<CDefineDataTable&>(constTable);
    const CFormatDataList& columns = table.GetColumns();
    m_text += "(";
    for (int i = 0; i < columns.GetCount(); ++i) {
        const CFormatData* column = columns.Get(i);
        if (i > 0) m_text += ", ";
        if (column->isKey) m_text += "key ";
        if (column->type == TypeCode(EDefineType::Int)) m_text += "int ";
        if (column->type == TypeCode(EDefineType::Float)) m_text += "float ";
        if (column->type == TypeCode(EDefineType::String)) m_text += "string ";
        if (!Name(column->GetName())) return false;
        // Defaults are written: without them the rows that relied on them
        // would not read back.
        if (column->hasDefault) {
            m_text += " = ";
            if (!Scalar(column->type, column->GetIntDefault(), column->GetFloatDefault(), column->GetStringDefault()))
                return false;
        }
    }
    m_text += ")\r\n{\r\n";
    for (int r = 0; r < table.GetRowCount(); ++r) {
        const CDefineDataArray* row = table.GetRow(r);
        m_text += "\t";
        for (int i = 0; i < const_cast<CDefineDataArray*>(row)->GetSize(); ++i) {
            if (i > 0) m_text += ", ";
            const CDefineData& cell = *row->GetElement(i);
            const CFormatData* column = columns.Get(i);
            if (!column || !CellReadsBack(cell.GetType(), column->type) || !Value(cell)) return false;
        }
        m_text += ";\r\n";
    }
    m_text += "}";
    return true;
}

bool CEXTextBuilder::Body(const CDefineData& data) {
    switch (data.GetType()) {
    case TypeCode(EDefineType::Table):
        if (const CDefineDataTable* table = data.GetTable()) {
            if (!Table(*table)) return false;
            m_text += "\r\n";
        }
        return true;
    case TypeCode(EDefineType::Tree):
        if (const CDefineDataTree* tree = data.GetTree()) return Node(*tree, "");
        return true;
    case TypeCode(EDefineType::None): return true;
    default:
        m_text += " = ";
        if (!Value(data)) return false;
        m_text += "\r\n";
        return true;
    }
}

bool CEXTextBuilder::Node(const CDefineDataTree& node, const std::string& prefix) {
    if (const CDefineData* value = node.GetValue()) {
        // The text gives a node a value or children, never both.
        if (!node.GetChildren().empty()) return false;
        return Body(*value);
    }
    m_text += "\r\n";
    const std::string childPrefix = "*\t" + prefix;
    for (const auto& child : node.GetChildren()) {
        m_text += childPrefix;
        if (!Name(child->GetName()) || !Node(*child, childPrefix)) return false;
    }
    return true;
}

bool CEXTextBuilder::Definition(const CDefineData& data) {
    const std::string name = data.GetName();
    // The reader takes a full stop in a top-level name for a path.
    if (name.find('.') != std::string::npos) return false;
    const int32_t type = data.GetType();
    if (data.IsPartial() && (type == TypeCode(EDefineType::Table) || type == TypeCode(EDefineType::Tree)))
        m_text += "@";
    if (!Name(name) || !Body(data)) return false;
    m_text += "\r\n";
    return true;
}

}  // namespace

bool WriteEXText(const CDefineDataFactory& set, std::string& text) {
    text.clear();
    CEXTextBuilder builder;
    const std::vector<std::string> names = set.GetNames();
    const int32_t groups[][3] = {{TypeCode(EDefineType::Int), TypeCode(EDefineType::Float),
                                  TypeCode(EDefineType::String)},
                                 {TypeCode(EDefineType::Array), -1, -1},
                                 {TypeCode(EDefineType::Table), -1, -1},
                                 {TypeCode(EDefineType::Tree), -1, -1}};
    for (const auto& group : groups) {
        for (const std::string& name : names) {
            const CDefineData* data = set.FindExact(name);
            if (!data) continue;
            const int32_t type = data->GetType();
            if (type != group[0] && type != group[1] && type != group[2]) continue;
            if (!builder.Definition(*data)) return false;
        }
    }
    // Text the reader refuses would lose every value of the document at its
    // next load, so it is never given out. The reader is the judge (a short
    // row, an empty table or tree, a node with a value and children, a
    // duplicate key, ...); its complaints stay in a log of its own.
    CParseLog log;
    CEXTextAnalyser reader(&log);
    CDefineDataFactory readBack;
    if (!reader.ParseText(builder.Text().data(), builder.Text().size(), readBack, nullptr)) return false;
    text = builder.Text();
    return true;
}

bool WriteEXTextFile(const CDefineDataFactory& set, const std::string& path) {
    std::string text;
    if (!WriteEXText(set, text)) return false;
    // Written whole or not at all: a cut file would fail its next load and
    // be saved over with what little that load kept.
    return filesystem::WriteFileWhole(path, text.data(), text.size());
}

bool CDefineDataFactory::WriteText(IString* out) const {
    if (!out) return false;
    std::string text;
    if (!WriteEXText(*this, text)) return false;
    out->SetString(text.c_str());
    return true;
}

}  // namespace exfile
