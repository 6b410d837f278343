// Writes the seed corpus of the text box models' records: new boxes of both
// kinds and boxes with every field away from its default, two-byte text
// included, behind the byte that picks the kind.
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/controls/text_box_model.h"

namespace {

// Saves a model into a record with its own Save and puts the kind byte in front. The target reads
// an even kind as a single-line box and an odd one as a multi-line box, so the kind must fit the
// model's type. The program writes a new and a filled box of each type.
template <class TModel>
std::vector<uint8_t> Seed(uint8_t kind, const TModel& model) {
    fileimage::CFileImageMaker maker;
    model.Save(maker);
    std::vector<uint8_t> bytes{kind};
    const std::vector<uint8_t> record = maker.GetVector();
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

void Busy(partsengine::CTextBoxModelBase& m) {
    m.width = 320;
    m.height = 48;
    textsurface::CTextSurfaceProperty font(2, 20, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60);
    m.SetTextProperty(font);
    m.readOnly = true;
    // The newline goes into the single-line box too, and the text ends in 0x81 with no second byte
    // after it.
    m.text = "ab\xB0\xA1\ncd\x81";
    m.maxChars = 7;
    m.backgroundColor = {1, 2, 3};
    m.readOnlyBackgroundColor = {4, 5, 6};
    m.frameColor = {7, 8, 9};
    // 300 and -1 lie outside the 0 to 255 of a colour byte.
    m.selectionColor = {300, -1, 11};
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    // The &= still runs its right side when ok is false, so a failed write does not stop the later
    // seeds.
    bool ok = true;
    ok &= fuzzsupport::WriteSeed(folder, "single-new", Seed(0, partsengine::CGUITextBoxModel()));
    ok &= fuzzsupport::WriteSeed(folder, "multi-new", Seed(1, partsengine::CGUIMultiTextBoxModel()));
    partsengine::CGUITextBoxModel single;
    Busy(single);
    single.SetCGName("box");
    single.charSpace = -3;
    single.inputState = false;
    ok &= fuzzsupport::WriteSeed(folder, "single-busy", Seed(0, single));
    partsengine::CGUIMultiTextBoxModel multi;
    Busy(multi);
    multi.verticalScroll = 48;
    multi.horizontalScroll = 5;
    multi.verticalBarEnabled = false;
    multi.SetCGName("box");
    multi.charSpace = 2;
    multi.lineSpace = 4;
    multi.paddingTop = 0;
    multi.paddingRight = 9;
    ok &= fuzzsupport::WriteSeed(folder, "multi-busy", Seed(1, multi));
    return ok ? 0 : 1;
}
