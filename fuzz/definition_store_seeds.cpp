// Writes the seed corpus of the definition store's fuzz target into the
// folder named by its argument: compiled definitions (values, a tree, a
// table) alone and several together, one of many empty rows between them,
// and a member that is no EX image.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "tools/ex/ex_binary_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using extools::SEXColumn;
    using extools::SEXValue;

    extools::CEXBinaryWriter values;
    values.Add("Answer", SEXValue::Int(1));
    values.Add("Scale", SEXValue::Float(2.5f));
    values.Add("Name", SEXValue::String("arm"));
    const std::string plain = values.Build();

    extools::CEXBinaryWriter table;
    table.Add("Rows", SEXValue::Table({SEXColumn::Plain(1, "a"), SEXColumn::Plain(3, "b")},
                                      {{SEXValue::Int(1), SEXValue::String("x")},
                                       {SEXValue::Int(2), SEXValue::String("y")}}));
    const std::string rows = table.Build();

    SEXValue empty = SEXValue::Table({SEXColumn::Plain(1, "a")}, {});
    empty.rowCountOverride = 600000;  // rows that hold no cells take no bytes
    empty.cellCountOverride = 0;
    extools::CEXBinaryWriter emptyWriter;
    emptyWriter.Add("Rows", std::move(empty));

    using fuzzsupport::JoinMembers;
    using fuzzsupport::WriteSeed;
    const bool ok = WriteSeed(folder, "values", plain) && WriteSeed(folder, "table", rows) &&
                    WriteSeed(folder, "several", JoinMembers({plain, rows, plain})) &&
                    WriteSeed(folder, "empty_rows", JoinMembers({plain, emptyWriter.Build(), emptyWriter.Build(), plain})) &&
                    WriteSeed(folder, "not_ex", JoinMembers({"Answer = 5", plain}));
    return ok ? 0 : 1;
}
