// Writes the seed corpus of the sound index's fuzz target into the folder
// named by its argument: timemap members (the sound-info table of names,
// groups and loop points) alone and several together, one of many empty
// rows, a table of other columns, and a member that is no EX image.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

struct STimemapRow {
    std::string name;
    int32_t group, start, end;
};

std::string TimemapTable(const std::vector<STimemapRow>& rows, int32_t rowCountOverride = -1) {
    using extools::SEXColumn;
    using extools::SEXValue;
    std::vector<std::vector<SEXValue>> cells;
    for (const STimemapRow& r : rows)
        cells.push_back({SEXValue::String(r.name), SEXValue::Int(r.group), SEXValue::Int(r.start),
                         SEXValue::Int(r.end)});
    SEXValue table = SEXValue::Table({SEXColumn::Plain(3, "name"), SEXColumn::Plain(1, "group"),
                                      SEXColumn::Plain(1, "start"), SEXColumn::Plain(1, "end")},
                                     std::move(cells));
    if (rowCountOverride >= 0) {
        table.rowCountOverride = rowCountOverride;
        table.cellCountOverride = 0;
    }
    extools::CEXBinaryWriter writer;
    writer.Add("SoundInfo", std::move(table));
    return writer.Build();
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::string one = TimemapTable({{"a", 1, 5, 6}});
    const std::string some = TimemapTable({{"bgm01", 2, 0, 44100}, {"se_01", 3, -1, -1}, {"VOICE", 4, 10, 20}});
    extools::CEXBinaryWriter other;
    other.Add("Other", extools::SEXValue::Table({extools::SEXColumn::Plain(1, "x")}, {{extools::SEXValue::Int(7)}}));

    using fuzzsupport::JoinMembers;
    using fuzzsupport::WriteSeed;
    const bool ok = WriteSeed(folder, "one", one) && WriteSeed(folder, "some", some) &&
                    WriteSeed(folder, "several", JoinMembers({one, some, TimemapTable({{"z", 3, 0, 0}})})) &&
                    WriteSeed(folder, "empty_rows", JoinMembers({one, TimemapTable({}, 600000), some})) &&
                    WriteSeed(folder, "other_table", JoinMembers({other.Build(), one})) &&
                    WriteSeed(folder, "not_ex", JoinMembers({"RIFF", one}));
    return ok ? 0 : 1;
}
