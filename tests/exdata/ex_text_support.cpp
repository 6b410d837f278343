/*
 * Parses EX text held in memory and renders both outcomes, the log and the resulting set, as
 * strings that a test compares with a single equality. ParseInto runs the analyser and fills an
 * SParsed; LogLine and PlainLine build the log text to expect, passed through testsupport::Cp.
 * Describe and DescribeSorted differ in the order of the top-level names: both go through
 * ExDescribeNames, which looks a name up and descends into a tree by recursion, or into a table or
 * array down to its scalars. Types are written beside the values, so an int 1 and a float 1 do not
 * compare equal.
 */
#include "ex_text_support.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/parse_log.h"
#include "foundation/format.h"
#include "support/fake_main_system.h"

namespace extest {

// Cp converts the prefix together with the token, so a source outside ASCII has to be given in
// UTF-8. The number is padded to four columns.
std::string LogLine(int line, const std::string& source, const std::string& messageUtf8) {
    return testsupport::Cp(common::Format("　%4d行目: 【%s】", line, source)) + testsupport::Cp(messageUtf8) + "\n";
}

std::string PlainLine(const std::string& messageUtf8) { return testsupport::Cp(messageUtf8) + "\n"; }

// The set is handed over without being cleared, so pass a fresh SParsed. The log is copied out
// before the local CParseLog ends.
void ParseInto(const std::string& text, SParsed& out, IDebugFile* constants) {
    exfile::CParseLog log;
    exfile::CEXTextAnalyser analyser(&log);
    out.ok = analyser.ParseText(text.data(), text.size(), out.set, constants);
    out.log = log.GetText();
}

namespace {

std::string ExDescribeValue(const exfile::CDefineData& data);

std::string ExDescribeScalar(const exfile::CDefineData& data) {
    switch (data.GetType()) {
    case 1: return "i" + std::to_string(data.GetInt(0));
    case 2: {
        char buffer[64];
        // Nine significant digits are enough to tell two different floats apart.
        std::snprintf(buffer, sizeof buffer, "f%.9g", static_cast<double>(data.GetFloat(0.0f)));
        return buffer;
    }
    case 3: return "s\"" + data.GetString("") + "\"";
    default: return "t" + std::to_string(data.GetType());
    }
}

std::string ExDescribeTable(exfile::CDefineDataTable& table) {
    std::string text = "(";
    const exfile::CFormatDataList& columns = table.GetColumns();
    for (int i = 0; i < columns.GetCount(); ++i) {
        const exfile::CFormatData* c = columns.Get(i);
        text += (i ? ", " : "") + std::string(c->isKey ? "key " : "") + std::to_string(c->type) + " " + c->GetName();
        if (c->hasDefault) {
            text += " = ";
            text += c->type == 1 ? std::to_string(c->GetIntDefault())
                    : c->type == 2 ? std::to_string(c->GetFloatDefault())
                                   : "\"" + c->GetStringDefault() + "\"";
        }
    }
    text += ") {";
    for (int r = 0; r < table.GetRowCount(); ++r) {
        exfile::CDefineDataArray* row = table.GetRow(r);
        text += " [";
        for (int i = 0; i < row->GetSize(); ++i) text += (i ? ", " : "") + ExDescribeScalar(*row->GetElement(i));
        text += "]";
    }
    return text + " }";
}

std::string ExDescribeValue(const exfile::CDefineData& data) {
    // Table and array are asked for first; a value with neither is treated as a scalar.
    if (exfile::CDefineDataTable* table = data.GetTable()) return ExDescribeTable(*table);
    if (exfile::CDefineDataArray* array = data.GetArray()) {
        std::string text = "[";
        for (int i = 0; i < array->GetSize(); ++i) text += (i ? ", " : "") + ExDescribeScalar(*array->GetElement(i));
        return text + "]";
    }
    return ExDescribeScalar(data);
}

// Prints the children and not the node itself, whose name the caller has already written. A child
// without a value gets its bare name.
void ExDescribeTree(const exfile::CDefineDataTree& node, const std::string& indent, std::string& out) {
    for (const auto& child : node.GetChildren()) {
        out += indent + child->GetName();
        if (child->GetValue()) out += " = " + ExDescribeValue(*child->GetValue());
        out += "\n";
        ExDescribeTree(*child, indent + "  ", out);
    }
}

}  // namespace

namespace {

std::string ExDescribeNames(const exfile::CDefineDataFactory& set, const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        // The names come from the set itself, so the result is used without a null test.
        const exfile::CDefineData* data = set.FindExact(name);
        out += std::string(data->IsPartial() ? "@" : "") + name;
        if (exfile::CDefineDataTree* tree = data->GetTree()) {
            out += " tree\n";
            ExDescribeTree(*tree, "  ", out);
        } else {
            out += " = " + ExDescribeValue(*data) + "\n";
        }
    }
    return out;
}

}  // namespace

std::string Describe(const exfile::CDefineDataFactory& set) { return ExDescribeNames(set, set.GetNames()); }

std::string DescribeSorted(const exfile::CDefineDataFactory& set) {
    std::vector<std::string> names = set.GetNames();
    std::sort(names.begin(), names.end());
    return ExDescribeNames(set, names);
}

}  // namespace extest
