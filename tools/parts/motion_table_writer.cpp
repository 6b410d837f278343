/*
 * Writes motion tables as EX text from a single list of key fields. MotionColumnFields ties a
 * column name to a member of SMotionFrame; the default columns, the type in a table's header and
 * the text of its cells are looked up there. WriteMotionTreeEXText walks the same column list for
 * the header and for the rows, so cells and headings stay in step.
 */
#include "tools/parts/motion_table_writer.h"

#include <charconv>
#include <stdexcept>

#include "parts/core/parts_names.h"

namespace partstools {

namespace {

using partsengine::SMotionFrame;

// One of the two member pointers is set and the other is null; a set floatField makes the column a
// float, otherwise it is an int.
struct SMotionColumnField {
    const char* name;
    float SMotionFrame::*floatField;
    int32_t SMotionFrame::*intField;
};

// The order here is the order of MotionKeyColumns and of a table with default columns. The list is
// built once and lives on, so references into it stay valid.
const std::vector<SMotionColumnField>& MotionColumnFields() {
    static const std::vector<SMotionColumnField> fields = {
        {"PosX", &SMotionFrame::PosX, nullptr},
        {"PosY", &SMotionFrame::PosY, nullptr},
        {"ScaleX", &SMotionFrame::ScaleX, nullptr},
        {"ScaleY", &SMotionFrame::ScaleY, nullptr},
        {"AngleX", &SMotionFrame::AngleX, nullptr},
        {"AngleY", &SMotionFrame::AngleY, nullptr},
        {"AngleZ", &SMotionFrame::AngleZ, nullptr},
        {"AreaX", nullptr, &SMotionFrame::AreaX},
        {"AreaY", nullptr, &SMotionFrame::AreaY},
        {"AreaWidth", nullptr, &SMotionFrame::AreaWidth},
        {"AreaHeight", nullptr, &SMotionFrame::AreaHeight},
        {"OriginX", nullptr, &SMotionFrame::OriginX},
        {"OriginY", nullptr, &SMotionFrame::OriginY},
        {"OriginType", nullptr, &SMotionFrame::OriginType},
        {"ReverseTB", nullptr, &SMotionFrame::ReverseTB},
        {"ReverseLR", nullptr, &SMotionFrame::ReverseLR},
        {"MulColorR", nullptr, &SMotionFrame::MulColorR},
        {"MulColorG", nullptr, &SMotionFrame::MulColorG},
        {"MulColorB", nullptr, &SMotionFrame::MulColorB},
        {"AddColorR", nullptr, &SMotionFrame::AddColorR},
        {"AddColorG", nullptr, &SMotionFrame::AddColorG},
        {"AddColorB", nullptr, &SMotionFrame::AddColorB},
        {"DrawFilterType", nullptr, &SMotionFrame::DrawFilterType},
        {"TextureFilterType", nullptr, &SMotionFrame::TextureFilterType},
        {"Alpha", nullptr, &SMotionFrame::Alpha},
    };
    return fields;
}

// Matches the exact name and throws on an unknown one. "Frame" is not in the list, so callers must
// deal with it first.
const SMotionColumnField& MotionFieldOf(const std::string& column) {
    for (const SMotionColumnField& field : MotionColumnFields())
        if (column == field.name) return field;
    throw std::invalid_argument("no motion key column " + column);
}

// With a decimal point, so that the reader takes it as a float cell.
std::string MotionFloatText(float value) {
    // to_chars gives the shortest text that reads back as the same float, so 0.1f becomes "0.1".
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    std::string text(buffer, end);
    // 1.0f comes out as "1" and gets ".0" added; "1e+10", "inf" and "nan" hold one of these
    // characters and are left alone.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

const std::vector<std::string>& MotionKeyColumns() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const SMotionColumnField& field : MotionColumnFields()) all.emplace_back(field.name);
        return all;
    }();
    return names;
}

std::string WriteMotionTreeEXText(const std::vector<SMotionTable>& motions) {
    std::string text = partsengine::PartsMotionDefinitionName() + "\r\n";
    for (const SMotionTable& motion : motions) {
        if (motion.notATable) {
            text += "* " + motion.name + " = 1\r\n";
            continue;
        }
        // A copy, so that the default columns can be filled in without changing the caller's
        // table.
        std::vector<std::string> columns = motion.columns;
        if (columns.empty()) {
            columns.emplace_back("Frame");
            for (const std::string& name : MotionKeyColumns()) columns.push_back(name);
        }
        text += "* " + motion.name + "(";
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) text += ", ";
            // The test for "Frame" has to come first, since MotionFieldOf would throw on it.
            const bool isFloat = columns[i] != "Frame" && MotionFieldOf(columns[i]).floatField;
            text += (isFloat ? "float " : "int ") + columns[i];
        }
        text += ")\r\n{\r\n";
        for (const SMotionRow& row : motion.rows) {
            // Columns "Frame" and "PosX" with frame 5 and PosX 1.5 give the header "(int Frame,
            // float PosX)" and the row "5, 1.5".
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i) text += ", ";
                if (columns[i] == "Frame") {
                    text += std::to_string(row.frame);
                    continue;
                }
                const SMotionColumnField& field = MotionFieldOf(columns[i]);
                text += field.floatField ? MotionFloatText(row.key.*field.floatField)
                                         : std::to_string(row.key.*field.intField);
            }
            text += "\r\n";
        }
        text += "}\r\n";
    }
    return text;
}

}  // namespace partstools
