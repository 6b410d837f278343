// The form group's model (component type 16): the tables its forms are
// docked in. A table is a row of columns, a column a stack of form numbers
// from the top; each table may be snapped to the top or bottom and to the
// left or right screen edge. A form number stands in at most one column:
// every insertion takes it out everywhere first. Removals erase the columns
// and tables they empty; loads may leave empty ones, and a form listed
// again, which the view's next update prunes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// Edges a table keeps to; top and bottom are never both set, nor left and
// right.
struct SFormSnap {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    bool operator==(const SFormSnap&) const = default;
};

struct SFormColumn {
    std::vector<int32_t> forms;
};

struct SFormTable {
    std::vector<SFormColumn> columns;
    SFormSnap snap;
};

// Beyond this many tables, or columns in a table, an EX read stops.
inline constexpr int32_t kMaxFormGroupEXCount = 65536;

class CGUIFormGroupModel {
public:
    CGUIFormGroupModel() = default;
    virtual ~CGUIFormGroupModel() = default;

    // Out of range: all false, 0 columns, 0 forms, form number 0.
    SFormSnap GetTableSnap(int32_t table) const;
    int32_t GetTableCount() const { return int32_t(tables.size()); }
    int32_t GetColumnCount(int32_t table) const;
    int32_t GetFormCount(int32_t table, int32_t column) const;
    int32_t GetFormNumber(int32_t table, int32_t column, int32_t index) const;

    void ClearTables() { tables.clear(); }
    // Top only when not bottom, left only when not right; ignored out of
    // range.
    void SetTableSnap(int32_t table, const SFormSnap& snap);
    // An empty column at the table's right; ignored out of range.
    void AddColumn(int32_t table);
    // Takes the form out, then appends it to the column when both indexes
    // are valid after that removal.
    void AddForm(int32_t table, int32_t column, int32_t form);
    // Out of the first column holding it; the column erased when emptied,
    // its table when left without columns.
    void RemoveForm(int32_t form);
    bool ContainsForm(int32_t form) const;
    // Each takes the moved form out first. Beside (left, right) the target's
    // column a new column, in it (above, below) next to the target; without
    // a table holding the target a new table of the two.
    void DockLeft(int32_t target, int32_t moved);
    void DockRight(int32_t target, int32_t moved);
    void DockAbove(int32_t target, int32_t moved);
    void DockBelow(int32_t target, int32_t moved);
    // On the table holding the form; nothing when none does.
    void SetTableSnapByForm(int32_t form, const SFormSnap& snap);
    // The table (column) holding the form: its first form; 0 when none.
    int32_t GetTableFirstForm(int32_t form) const;
    int32_t GetColumnFirstForm(int32_t form) const;
    // The edges of the form its grips may move: all four for a form in no
    // table; in one, the right and bottom, the top of a column's first form,
    // the left in the first column; then a snapped edge stays and the
    // opposite one moves instead. The form view asks it through the group.
    SFormSnap GetResizableEdges(int32_t form) const;
    // The table holding the form, null when none.
    const SFormTable* FindTable(int32_t form) const;

    // Always true.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // Replaces the tables; false at the first short read. Snap flags are
    // made exclusive as SetTableSnap makes them. A count read
    // reserves nothing: a hostile one fails when the data runs out. A
    // negative count reads as none.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    // Each column's numbers each followed by ", ".
    bool DumpText(const std::string& indent, std::string& out) const;
    // Replaces the tables; counts above 65,536 are read as 65,536 (with a
    // log line in debug mode). Always true.
    bool ReadEX(const common::CEXTreeReader& tree);

    std::vector<SFormTable> tables;

private:
    // Where the form stands; false when no column holds it.
    bool Find(int32_t form, size_t& table, size_t& column, size_t& index) const;
};

}  // namespace partsengine
