// Writes the seed corpus of the control font record target into the folder
// named by its argument: records of the system font and the font pack at
// sizes a game uses, bold and edged, and records of sizes and weights no
// game uses (none, negative, large).
#include <string>

#include "cg/text/text_property.h"
#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/controls/control_model_io.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const struct {
        const char* name;
        int32_t type;
        int32_t size;
        float bold;
        float edge;
    } fonts[] = {
        {"plain", 0, 24, 0.0f, 0.0f},  {"bold_edged", 0, 32, 1.5f, 2.0f}, {"pack", 2, 20, 0.0f, 1.0f},
        {"large", 1, 96, 4.0f, 6.0f}, {"none", 0, 0, 0.0f, 0.0f},        {"negative", 0, -16, -2.0f, -1.0f},
    };
    for (const auto& f : fonts) {
        const textsurface::CTextSurfaceProperty font(f.type, f.size, 250, 240, 230, f.bold, f.edge, 10, 20, 30);
        fileimage::CFileImageMaker maker;
        partsengine::SaveFont(maker, font);
        if (!fuzzsupport::WriteSeed(argv[1], f.name, maker.GetVector())) return 1;
    }
    return 0;
}
