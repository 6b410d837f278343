// Writes the seed corpus of the GUI state image: scenes our engine saves,
// with the test views serving every type but the two text boxes and the
// spin box (a layer, a tree with both text boxes, user values and script
// numbers), plain and compressed, a scene with a spin box, and the empty
// scene.
#include <cstdio>
#include <string>
#include <vector>

#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/projection.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"

namespace {

std::vector<uint8_t> ArrayBytes(const testsupport::CFakeIntArray& array) {
    std::vector<uint8_t> bytes;
    for (const int32_t item : array.items)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(uint32_t(item) >> shift));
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
    partsengine::RegisterTextBoxView();
    partsengine::RegisterMultiTextBoxView();
    partsengine::RegisterSpinBoxView();
    partsengine::ResetGlobalProjection(1280, 720);
    mainexfile::CreateMainEXFile();
    bool ok = true;
    {
        partsengine::CGUIEngine empty;
        testsupport::CFakeIntArray array;
        ok &= empty.SaveGUIState(&array, false);
        ok &= fuzzsupport::WriteSeed(folder, "empty", ArrayBytes(array));
    }
    partsengine::CGUIEngine engine;
    partsengine::CGUIScene& scene = engine.GetMainScene();
    scene.GetStack().GetTopController();
    const auto parent = scene.GetComponent(10);
    for (const int32_t child : {11, 12, 13, 14, 20005}) {
        scene.GetComponent(child);
        parent->AttachChild(child);
        parent->GetModel().AddChild(child);
    }
    scene.GetComponent(11)->GetButtonView();
    scene.GetComponent(12)->GetRadioButtonBoxView();
    scene.GetComponent(13)->CreateView(4, 1);
    if (auto* box = scene.GetComponent(13)->ViewAs<partsengine::CGUITextBoxView>()) {
        box->Model().SetText("ab\xB0\xA1");
        box->Model().SetCGName("box");
    }
    scene.GetComponent(14)->CreateView(7, 1);
    if (auto* box = scene.GetComponent(14)->ViewAs<partsengine::CGUIMultiTextBoxView>()) {
        box->Model().SetText("a\nb\xB0\xA1");
        box->Model().verticalScroll = 16;
        box->Model().SetCGName("multi");
    }
    scene.SetUserValues(11, 7, 8);
    engine.GetScriptIds().ReserveID(5);
    for (const bool compress : {false, true}) {
        testsupport::CFakeIntArray array;
        ok &= engine.SaveGUIState(&array, compress);
        ok &= fuzzsupport::WriteSeed(folder, compress ? "layer-compressed" : "layer-plain", ArrayBytes(array));
    }
    {
        partsengine::CGUIEngine spinEngine;
        partsengine::CGUIScene& spinScene = spinEngine.GetMainScene();
        spinScene.GetStack().GetTopController();
        const auto spin = spinScene.GetComponent(10);
        spin->CreateView(11, 1);
        if (auto* view = dynamic_cast<partsengine::CGUISpinBoxView*>(spin->GetView())) {
            view->Model().SetMaxValue(50.0f);
            view->Model().SetDecimals(2);
            view->SetValue(12.5f);
            view->Model().SetCGName("spin");
        }
        testsupport::CFakeIntArray array;
        ok &= spinEngine.SaveGUIState(&array, false);
        ok &= fuzzsupport::WriteSeed(folder, "spin-box", ArrayBytes(array));
    }
    mainexfile::DestroyMainEXFile();
    return ok ? 0 : 1;
}
