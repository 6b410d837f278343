// Writes the seed corpus of the parts motion tree: EX text of our writer
// (motions of every column, one of a few columns, one that is no table, one
// whose frames do not follow), and a compiled image whose tree holds 100,000
// values, the walk a start takes over a tree near the EX object budget.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "parts/core/parts_names.h"
#include "tools/ex/ex_limit_images.h"
#include "tools/parts/motion_table_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const auto motion = [](const std::string& name, int32_t first, int32_t count) {
        partstools::SMotionTable table;
        table.name = name;
        for (int32_t i = 0; i < count; ++i) {
            partstools::SMotionRow row;
            row.frame = first + i;
            row.key.PosX = 10.0f * float(i);
            row.key.Alpha = 100 + 10 * i;
            row.key.OriginType = 1 + i % 9;
            table.rows.push_back(row);
        }
        return table;
    };
    partstools::SMotionTable fade = motion("Fade", 0, 2);
    fade.columns = {"Alpha", "Frame"};
    partstools::SMotionTable still;
    still.name = "Still";
    still.notATable = true;
    partstools::SMotionTable gap = motion("Gap", 5, 3);
    gap.rows[2].frame = 9;
    bool ok = fuzzsupport::WriteSeed(
        folder, "motions", "\x01" + partstools::WriteMotionTreeEXText({motion("Slide", 5, 4), fade, still}));
    ok &= fuzzsupport::WriteSeed(folder, "bad-frames", "\x01" + partstools::WriteMotionTreeEXText({gap}));
    const std::string wide =
        extools::WriterOfBody(extools::ValueTreeRecord(partsengine::PartsMotionDefinitionName(), 100000), 1).Build();
    ok &= fuzzsupport::WriteSeed(folder, "wide-tree", std::string(1, '\0') + wide);
    return ok ? 0 : 1;
}
