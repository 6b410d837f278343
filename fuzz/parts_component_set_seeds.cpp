// Writes the seed corpus of the component set image: sets the registry
// saves itself, with the test views serving every type, behind the byte
// that picks data version 48, and one of version 46 written by hand.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_list.h"
#include "tools/parts/model_record_writer.h"
#include "tools/parts/test_views.h"

namespace {

std::vector<uint8_t> WithVersion(int32_t version, const fileimage::CFileImageMaker& image) {
    std::vector<uint8_t> bytes{uint8_t(version - 34)};
    bytes.insert(bytes.end(), image.GetVector().begin(), image.GetVector().end());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    partstools::RegisterTestViewsForAllTypes();
    bool ok = true;

    partsengine::CPartsListMap empty(nullptr, nullptr);
    fileimage::CFileImageMaker none;
    empty.SaveAll(none);
    ok &= fuzzsupport::WriteSeed(folder, "empty", WithVersion(48, none));

    // A small layer: a root, children of several types, a grandchild in
    // another block, an alpha clipper, a component the filter leaves out.
    partsengine::CPartsListMap map(nullptr, nullptr);
    const auto root = map.GetOrCreateComponent(1);
    for (const int32_t n : {2, 3, 4, 20005}) {
        root->AttachChild(n);
        root->GetModel().AddChild(n);
    }
    map.FindComponent(2)->GetButtonView();
    map.FindComponent(3)->GetRadioButtonBoxView();
    map.FindComponent(4)->CreateView(21, 1);
    map.FindComponent(3)->AttachChild(30000);
    map.FindComponent(3)->GetModel().AddChild(30000);
    map.FindComponent(30000)->GetModel().AlphaClipper = 2;
    map.GetAlphaClipperManager().AddUse(2);
    map.FindComponent(20005)->GetModel().Savable = false;
    fileimage::CFileImageMaker all;
    map.SaveAll(all);
    ok &= fuzzsupport::WriteSeed(folder, "layer-all", WithVersion(48, all));
    fileimage::CFileImageMaker filtered;
    map.SaveFiltered(filtered);
    ok &= fuzzsupport::WriteSeed(folder, "layer-filtered", WithVersion(48, filtered));

    // Version 46: no saved sizes in the component images.
    fileimage::CFileImageMaker old;
    old.WriteInt32(0);
    old.WriteInt32(2);
    for (const int32_t n : {5, 6}) {
        old.WriteInt32(1);
        old.WriteInt32(n);
        partstools::SModelRecordSpec spec;
        spec.parentNumber = n == 6 ? 5 : 0;
        if (n == 5) spec.children = {6};
        partstools::WriteModelRecord(old, spec, 46);
        old.WriteInt32(n == 5 ? 14 : 18);
        old.WriteInt32(n);
        old.WriteString("old");
    }
    ok &= fuzzsupport::WriteSeed(folder, "old-46", WithVersion(46, old));
    return ok ? 0 : 1;
}
