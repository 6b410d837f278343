/*
 * Keeps the docking layout of forms as nested vectors (tables, columns, form numbers) and edits,
 * queries, saves and reads it. Edits and queries that name a form go through one search, Find,
 * which turns the form number into three positions; those that name positions check them with
 * InRange first. Docking always removes the moved form before searching for the target, because a
 * removal can shift or erase columns and tables. The binary save and load must agree field by
 * field, while the EX read builds the same structure from named subtrees.
 */
#include "parts/controls/form_group_model.h"

#include <algorithm>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/controls/form_texts.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// A true result also means the index can be cast to size_t by the caller, as the negative ones are
// refused here.
bool InRange(int32_t index, size_t size) { return index >= 0 && size_t(index) < size; }

// Bottom wins over top and right over left: all four set gives {false, true, false, true}.
// Applying it twice changes nothing more.
SFormSnap ExclusiveSnap(const SFormSnap& s) { return {s.top && !s.bottom, s.bottom, s.left && !s.right, s.right}; }

// An EX count held to what is read, with a note for the developer when it
// said more.
int32_t CappedEXCount(const common::CEXTreeReader& tree, EFormText key) {
    // A missing count reads as 0. A negative one is returned as it is, and the callers' loops then
    // run no times.
    const int32_t count = tree.GetInt(FormText(key).c_str(), 0);
    if (count <= kMaxFormGroupEXCount) return count;
    if (IsDebugMode()) WriteLogLine(common::Format(FormText(EFormText::CountCappedLog), FormText(key), count));
    return kMaxFormGroupEXCount;
}

}  // namespace

SFormSnap CGUIFormGroupModel::GetTableSnap(int32_t table) const {
    return InRange(table, tables.size()) ? tables[size_t(table)].snap : SFormSnap();
}

int32_t CGUIFormGroupModel::GetColumnCount(int32_t table) const {
    return InRange(table, tables.size()) ? int32_t(tables[size_t(table)].columns.size()) : 0;
}

int32_t CGUIFormGroupModel::GetFormCount(int32_t table, int32_t column) const {
    if (!InRange(table, tables.size())) return 0;
    const auto& columns = tables[size_t(table)].columns;
    return InRange(column, columns.size()) ? int32_t(columns[size_t(column)].forms.size()) : 0;
}

// The 0 for a bad index looks the same as a stored 0, so GetFormCount is what tells them apart.
int32_t CGUIFormGroupModel::GetFormNumber(int32_t table, int32_t column, int32_t index) const {
    if (!InRange(table, tables.size())) return 0;
    const auto& columns = tables[size_t(table)].columns;
    if (!InRange(column, columns.size())) return 0;
    const auto& forms = columns[size_t(column)].forms;
    return InRange(index, forms.size()) ? forms[size_t(index)] : 0;
}

void CGUIFormGroupModel::SetTableSnap(int32_t table, const SFormSnap& snap) {
    if (InRange(table, tables.size())) tables[size_t(table)].snap = ExclusiveSnap(snap);
}

void CGUIFormGroupModel::AddColumn(int32_t table) {
    if (InRange(table, tables.size())) tables[size_t(table)].columns.emplace_back();
}

// The indexes mean positions after the removal. With form 5 alone in table 0 and form 7 alone in
// table 1, AddForm(1, 0, 5) erases table 0, finds no table 1 any more and leaves form 5 in no
// table.
void CGUIFormGroupModel::AddForm(int32_t table, int32_t column, int32_t form) {
    RemoveForm(form);
    if (!InRange(table, tables.size())) return;
    auto& columns = tables[size_t(table)].columns;
    if (InRange(column, columns.size())) columns[size_t(column)].forms.push_back(form);
}

// The outputs double as loop counters, so they are meaningful only when the result is true. The
// search goes table by table, column by column and from the top down; with a form listed twice the
// first place wins.
bool CGUIFormGroupModel::Find(int32_t form, size_t& table, size_t& column, size_t& index) const {
    for (table = 0; table < tables.size(); ++table) {
        const auto& columns = tables[table].columns;
        for (column = 0; column < columns.size(); ++column) {
            const auto& forms = columns[column].forms;
            const auto at = std::find(forms.begin(), forms.end(), form);
            if (at != forms.end()) {
                index = size_t(at - forms.begin());
                return true;
            }
        }
    }
    return false;
}

// Takes out one occurrence only, so a form that a load listed twice is still found afterwards.
void CGUIFormGroupModel::RemoveForm(int32_t form) {
    size_t t = 0, c = 0, i = 0;
    if (!Find(form, t, c, i)) return;
    auto& columns = tables[t].columns;
    auto& forms = columns[c].forms;
    forms.erase(forms.begin() + std::ptrdiff_t(i));
    if (!forms.empty()) return;
    // This ends the life of what `forms` refers to, and erasing the table does the same to
    // `columns`; neither may be used past its erase.
    columns.erase(columns.begin() + std::ptrdiff_t(c));
    if (columns.empty()) tables.erase(tables.begin() + std::ptrdiff_t(t));
}

bool CGUIFormGroupModel::ContainsForm(int32_t form) const {
    size_t t = 0, c = 0, i = 0;
    return Find(form, t, c, i);
}

// The target is looked up after the removal, so its position is current. With columns [1], [2],
// [3], docking 1 left of 3 first leaves [2], [3], then inserts at position 1 and gives [2], [1],
// [3].
void CGUIFormGroupModel::DockLeft(int32_t target, int32_t moved) {
    RemoveForm(moved);
    size_t t = 0, c = 0, i = 0;
    if (!Find(target, t, c, i)) {
        // Two columns of one form each, with no edge snapped.
        tables.push_back({{{{moved}}, {{target}}}, {}});
        return;
    }
    auto& columns = tables[t].columns;
    columns.insert(columns.begin() + std::ptrdiff_t(c), SFormColumn{{moved}});
}

void CGUIFormGroupModel::DockRight(int32_t target, int32_t moved) {
    RemoveForm(moved);
    size_t t = 0, c = 0, i = 0;
    if (!Find(target, t, c, i)) {
        tables.push_back({{{{target}}, {{moved}}}, {}});
        return;
    }
    auto& columns = tables[t].columns;
    // For a target in the last column, c + 1 is the end position, which insert accepts as an
    // append.
    columns.insert(columns.begin() + std::ptrdiff_t(c + 1), SFormColumn{{moved}});
}

void CGUIFormGroupModel::DockAbove(int32_t target, int32_t moved) {
    RemoveForm(moved);
    size_t t = 0, c = 0, i = 0;
    if (!Find(target, t, c, i)) {
        // One column holding both forms, where the left and right docks make two columns.
        tables.push_back({{{{moved, target}}}, {}});
        return;
    }
    auto& forms = tables[t].columns[c].forms;
    // Inserting at the target's own index pushes it and the forms under it down: 9 docked above 5
    // in [4, 5] gives [4, 9, 5].
    forms.insert(forms.begin() + std::ptrdiff_t(i), moved);
}

void CGUIFormGroupModel::DockBelow(int32_t target, int32_t moved) {
    RemoveForm(moved);
    size_t t = 0, c = 0, i = 0;
    if (!Find(target, t, c, i)) {
        tables.push_back({{{{target, moved}}}, {}});
        return;
    }
    auto& forms = tables[t].columns[c].forms;
    forms.insert(forms.begin() + std::ptrdiff_t(i + 1), moved);
}

void CGUIFormGroupModel::SetTableSnapByForm(int32_t form, const SFormSnap& snap) {
    size_t t = 0, c = 0, i = 0;
    // Replaces all four flags of the table; edges snapped earlier are not merged in.
    if (Find(form, t, c, i)) tables[t].snap = ExclusiveSnap(snap);
}

// The pointer goes into the `tables` vector, so it holds only until tables are added, removed or
// reloaded.
const SFormTable* CGUIFormGroupModel::FindTable(int32_t form) const {
    size_t t = 0, c = 0, i = 0;
    return Find(form, t, c, i) ? &tables[t] : nullptr;
}

int32_t CGUIFormGroupModel::GetTableFirstForm(int32_t form) const {
    const SFormTable* table = FindTable(form);
    // The first column can be empty after a load even though the form was found in a later one;
    // the result is then 0.
    if (!table || table->columns.empty() || table->columns.front().forms.empty()) return 0;
    return table->columns.front().forms.front();
}

int32_t CGUIFormGroupModel::GetColumnFirstForm(int32_t form) const {
    size_t t = 0, c = 0, i = 0;
    // front() needs no emptiness test, since Find has just found the form in this column.
    return Find(form, t, c, i) ? tables[t].columns[c].forms.front() : 0;
}

// Each axis is settled by itself. The second form of the second column starts as top false, bottom
// true, left false, right true; in a table snapped to the bottom and right it ends as top true,
// bottom false, left true, right false.
SFormSnap CGUIFormGroupModel::GetResizableEdges(int32_t form) const {
    size_t t = 0, c = 0, i = 0;
    if (!Find(form, t, c, i)) return {true, true, true, true};
    SFormSnap edges{i == 0, true, c == 0, true};
    const SFormSnap& snap = tables[t].snap;
    if (snap.top) {
        edges.top = false;
    } else if (snap.bottom) {
        edges.top = true;
        edges.bottom = false;
    }
    if (snap.left) {
        edges.left = false;
    } else if (snap.right) {
        edges.left = true;
        edges.right = false;
    }
    return edges;
}

// Writes each count ahead of its items and the snap flags ahead of the columns. Load reads in this
// same order and ignores the version, so a change here has to be matched there.
bool CGUIFormGroupModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(int32_t(tables.size()));
    for (const SFormTable& table : tables) {
        for (const bool flag : {table.snap.top, table.snap.bottom, table.snap.left, table.snap.right})
            maker.WriteBool(flag);
        maker.WriteInt32(int32_t(table.columns.size()));
        for (const SFormColumn& column : table.columns) {
            maker.WriteInt32(int32_t(column.forms.size()));
            for (const int32_t form : column.forms) maker.WriteInt32(form);
        }
    }
    return true;
}

// The old tables are gone from the start, and a false result leaves whatever was read up to that
// point.
bool CGUIFormGroupModel::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    tables.clear();
    const size_t start = reader.GetRemaining();
    // Tables and columns are made one at a time, each only where a GUI
    // state image's limit leaves room for what was read so far.
    const auto room = [&] {
        // The charge follows the bytes consumed since the start, so it rises as lists are read and
        // is not taken from the counts the data states.
        return StateChargeRoom(int64_t(start - reader.GetRemaining()) * kStateChargePerListByte);
    };
    int32_t tableCount = 0;
    if (!reader.ReadInt32(tableCount)) return false;
    for (int32_t t = 0; t < tableCount; ++t) {
        if (!room()) return false;
        SFormTable& table = tables.emplace_back();
        for (bool* flag : {&table.snap.top, &table.snap.bottom, &table.snap.left, &table.snap.right})
            if (!reader.ReadBool(*flag)) return false;
        table.snap = ExclusiveSnap(table.snap);
        int32_t columnCount = 0;
        if (!reader.ReadInt32(columnCount)) return false;
        for (int32_t c = 0; c < columnCount; ++c) {
            if (!room()) return false;
            SFormColumn& column = table.columns.emplace_back();
            int32_t formCount = 0;
            if (!reader.ReadInt32(formCount)) return false;
            for (int32_t f = 0; f < formCount; ++f) {
                int32_t form = 0;
                // Room is asked for at forms 0, 1024, 2048 and so on, which keeps the check cheap
                // in long columns. It comes before the read, so a refusal consumes nothing more.
                if ((f % 1024 == 0 && !room()) || !reader.ReadInt32(form)) return false;
                column.forms.push_back(form);
            }
        }
    }
    return true;
}

bool CGUIFormGroupModel::DumpText(const std::string& indent, std::string& out) const {
    // The writers hold pointers to their indent strings, so those strings must be named variables
    // that outlive them.
    const SDumpWriter w{&indent, &out};
    w.WriteLine(FormText(EFormText::TableCountKey) + common::Format(" = %d", int32_t(tables.size())));
    const std::string tableIndent = indent + "*\t";
    const std::string columnIndent = tableIndent + "*\t";
    const SDumpWriter tw{&tableIndent, &out};
    const SDumpWriter cw{&columnIndent, &out};
    for (size_t t = 0; t < tables.size(); ++t) {
        const SFormTable& table = tables[t];
        // A heading is written one level above its contents: the table's line with the outer
        // writer, its snap and columns with `tw`, the form numbers with `cw`.
        w.WriteLine(FormText(EFormText::TableKey) + common::Format("%d", int32_t(t)));
        tw.WriteLine(FormText(EFormText::SnapKey) + common::Format(" = [%d, %d, %d, %d]", int32_t(table.snap.top),
                                                                     int32_t(table.snap.bottom),
                                                                     int32_t(table.snap.left),
                                                                     int32_t(table.snap.right)));
        tw.WriteLine(FormText(EFormText::ColumnCountKey) + common::Format(" = %d", int32_t(table.columns.size())));
        for (size_t c = 0; c < table.columns.size(); ++c) {
            tw.WriteLine(FormText(EFormText::ColumnKey) + common::Format("%d", int32_t(c)));
            std::string numbers;
            for (const int32_t form : table.columns[c].forms) numbers += common::Format("%d, ", form);
            cw.WriteLine(FormText(EFormText::FormNumbersKey) + " = [" + numbers + "]");
        }
    }
    return true;
}

bool CGUIFormGroupModel::ReadEX(const common::CEXTreeReader& tree) {
    tables.clear();
    const int32_t tableCount = CappedEXCount(tree, EFormText::TableCountKey);
    for (int32_t t = 0; t < tableCount; ++t) {
        // The table is added before its subtree is looked up, so a missing one still takes its
        // place and later tables keep their numbers.
        SFormTable& table = tables.emplace_back();
        const std::string tableName = FormText(EFormText::TableKey) + common::Format("%d", t);
        const common::CEXTreeReader tableTree(tree.Find(tableName.c_str()));
        const common::CEXArrayReader snap(tableTree.GetArray(FormText(EFormText::SnapKey).c_str()));
        // Only the value 1 sets a flag; the fallback 0 and other numbers leave it clear.
        table.snap = ExclusiveSnap(
            {snap.GetInt(0, 0) == 1, snap.GetInt(1, 0) == 1, snap.GetInt(2, 0) == 1, snap.GetInt(3, 0) == 1});
        // Without a subtree there are no columns to read, and the table stays empty.
        if (!tableTree.Get()) continue;
        const int32_t columnCount = CappedEXCount(tableTree, EFormText::ColumnCountKey);
        for (int32_t c = 0; c < columnCount; ++c) {
            SFormColumn& column = table.columns.emplace_back();
            const std::string columnName = FormText(EFormText::ColumnKey) + common::Format("%d", c);
            const common::CEXTreeReader columnTree(tableTree.Find(columnName.c_str()));
            const common::CEXArrayReader forms(columnTree.GetArray(FormText(EFormText::FormNumbersKey).c_str()));
            const int size = forms.GetSize();
            // Numbers are appended directly and not through AddForm, whose removal could erase
            // columns and tables while they are being filled.
            for (int i = 0; i < size; ++i) column.forms.push_back(forms.GetInt(i, 0));
        }
    }
    return true;
}

}  // namespace partsengine
