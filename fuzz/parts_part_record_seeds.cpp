// Writes the seed corpus of the part object's record: at each data version
// 34 to 48, behind the byte that picks the version, four plain CG slots,
// slots with areas and transforms, a count of 2, a slot of a later module's
// kind, a count of 5, the two hit shapes (a sized rectangle, a
// quadrilateral and a CG shape), flat sprites (kind 28) with pairs and a
// rate, and at the current version a construction sprite (kind 26) whose
// picture is built: a surface, a fill, a CG and a blur.
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "tools/construction/construction_record_writer.h"
#include "tools/parts/detection_record_writer.h"
#include "tools/parts/part_record_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    partstools::SPartRecordSpec busy;
    busy.fallback = 0;
    busy.slots[1].transform = 2;
    busy.slots[1].area[0] = 3;
    busy.slots[1].area[2] = 10;
    busy.slots[1].area[3] = 20;
    busy.slots[2].kind = 31;
    busy.slots[3].area[1] = -1;
    partstools::SPartRecordSpec two;
    two.count = 2;
    two.slots.resize(2);
    partstools::SPartRecordSpec later;
    later.slots[2].kind = 29;
    later.slots[2].otherRecord = {0};
    // A flat sprite's record: the empty name, an area, two CG pairs, one
    // sound pair and the rate 0.5.
    fileimage::CFileImageMaker flatRecord;
    flatRecord.WriteString("");
    for (int32_t v : {1, 2, 3, 4}) flatRecord.WriteInt32(v);
    flatRecord.WriteInt32(2);
    for (const char* name : {"hero", "swap", "a/b", "other"}) flatRecord.WriteString(name);
    flatRecord.WriteInt32(1);
    for (const char* name : {"click", "boom"}) flatRecord.WriteString(name);
    const float rate = 0.5f;
    flatRecord.WriteBytes(&rate, sizeof rate);
    partstools::SPartRecordSpec flat;
    flat.slots[1].kind = 28;
    flat.slots[1].otherRecord = flatRecord.GetVector();
    flat.slots[3].kind = 28;
    flat.slots[3].otherRecord = flatRecord.GetVector();
    partstools::SPartRecordSpec five;
    five.count = 5;
    five.slots.resize(5);
    partstools::SPartRecordSpec shapes;
    partstools::SRectangleDetectionRecord sized;
    sized.corners = {0, 0, 64, 0, 0, 32, 64, 32};
    sized.area = {4, 0, 20, 32};
    partstools::SRectangleDetectionRecord quad;
    quad.rectangleMode = 0;
    quad.corners = {0, 0, 10, 10, 0, 10, 10, 0};
    shapes.slots[1].kind = 25;
    shapes.slots[1].otherRecord = partstools::RectangleDetectionRecord(sized);
    shapes.slots[2].kind = 25;
    shapes.slots[2].otherRecord = partstools::RectangleDetectionRecord(quad);
    shapes.slots[3].kind = 27;
    shapes.slots[3].otherRecord = partstools::CGDetectionRecord("", {1, 2, 3, 4});
    partstools::SPartRecordSpec construction;
    construction.slots[1].kind = 26;
    construction.slots[1].otherRecord =
        constructiontools::ConstructionSpriteRecord(constructiontools::SmallPictureRecord("pic"));
    bool ok = true;
    for (int32_t version = 34; version <= 48; ++version) {
        const auto seed = [&](const char* name, const partstools::SPartRecordSpec& spec) {
            std::vector<uint8_t> bytes{uint8_t(version - 34)};
            const std::vector<uint8_t> record = partstools::PartRecord(spec, version);
            bytes.insert(bytes.end(), record.begin(), record.end());
            ok &= fuzzsupport::WriteSeed(folder, name + std::to_string(version), bytes);
        };
        seed("plain-", partstools::SPartRecordSpec{});
        seed("busy-", busy);
        seed("two-", two);
        seed("later-", later);
        seed("five-", five);
        seed("shapes-", shapes);
        seed("flat-", flat);
        if (version == 48) seed("construction-", construction);
    }
    return ok ? 0 : 1;
}
