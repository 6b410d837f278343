// Writes the seed corpus of the GUI state image: scenes our engine saves,
// with the test views serving every type but the controls built so far (a
// layer, a tree with a button, a radio box and both text boxes, user values
// and script numbers), plain and compressed, a scene with a spin box, one
// with a check box, a slider, a scroll bar, a panel, a user component, a
// list box and a combo box, one with a form group of two docked forms and a
// loose one, a part (the real part view) with a constructed picture, and the
// empty scene.
#include <string>
#include <vector>

#include "exdata/main_ex_file.h"
#include "fuzz_support.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/combo_box_view.h"
#include "parts/controls/control_views.h"
#include "parts/controls/form_group_view.h"
#include "parts/controls/form_view.h"
#include "parts/controls/list_box_view.h"
#include "parts/controls/multi_text_box_view.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/scrollbar_view.h"
#include "parts/controls/slider_bar_view.h"
#include "parts/controls/spin_box_view.h"
#include "parts/controls/text_box_view.h"
#include "parts/controls/user_component_view.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_engine.h"
#include "parts/core/parts_names.h"
#include "parts/core/projection.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_int_array.h"
#include "tools/parts/test_views.h"

namespace {

// Turns the array into the input form the state image fuzz target reads: each element becomes four
// bytes, lowest first, so 0x01020304 gives 04 03 02 01. The target joins them again in the same
// order, and a change on one side alone would make the seeds load as other words. Going through
// uint32_t keeps the shift of a negative item free of sign bits: -2 gives FE FF FF FF. An empty
// array gives no bytes.
std::vector<uint8_t> ArrayBytes(const testsupport::CFakeIntArray& array) {
    std::vector<uint8_t> bytes;
    for (const int32_t item : array.items)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(uint32_t(item) >> shift));
    // The size is a multiple of four and so even. The fuzz target compresses its own save on an
    // even size, so an unchanged seed that loads is saved again compressed, even when the seed
    // itself is plain.
    return bytes;
}

}  // namespace

// Builds each scene in an engine of its own, saves it through SaveGUIState and writes the array's
// bytes with no selector byte in front, since the fuzz target takes its whole input as the array.
// Returns 2 without a seed folder, 1 if a save or a write failed, else 0.
int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    // The test views are registered for every type first, and the real control and part views
    // after them, in the order the fuzz target uses. Seeds and target have to agree on which view
    // serves a type, as the view brings its own model record.
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterControlViews();
    partsengine::RegisterPartsView();
    partsengine::ResetGlobalProjection(1280, 720);
    mainexfile::CreateMainEXFile();
    // Gathered with &=, which does not short-circuit: after a failure the remaining seeds are
    // still made, and the failure still shows in the exit code.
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
    // Each child is linked twice, on the component and in the child list of the parent's model,
    // which is part of the model's own save record. Component 20005 is given no view below, so the
    // tree also holds a child without one.
    for (const int32_t child : {11, 12, 13, 14, 20005}) {
        scene.GetComponent(child);
        parent->AttachChild(child);
        parent->GetModel().AddChild(child);
    }
    scene.GetComponent(11)->GetButtonView();
    scene.GetComponent(12)->GetRadioButtonBoxView();
    scene.GetComponent(13)->CreateView(4, 1);
    if (auto* box = scene.GetComponent(13)->ViewAs<partsengine::CGUITextBoxView>()) {
        // Two bytes above 0x7F follow the ASCII letters, so that the saved text is not plain
        // ASCII.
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
    // The same unchanged scene is saved twice, so the two seeds differ only by the compress flag.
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
    {
        partsengine::CGUIEngine controlsEngine;
        partsengine::CGUIScene& controls = controlsEngine.GetMainScene();
        controls.GetStack().GetTopController();
        // The returned pointer is a temporary that ends with the condition's initializer in the
        // uses below. The view stays valid after that because the scene holds the component as
        // well.
        const auto made = [&](int32_t number, int32_t type) {
            const auto c = controls.GetComponent(number);
            c->CreateView(type, 1);
            return c;
        };
        if (auto* box = made(10, 1)->ViewAs<partsengine::CGUICheckBoxView>()) {
            box->Model().SetText("option");
            box->SetChecked(true);
        }
        if (auto* slider = made(11, 12)->ViewAs<partsengine::CGUISliderBarView>()) {
            // The range is set before the position, here and for the scroll bar: 40 lies within
            // 200 - 20 = 180, and 7 within 50 - 10 = 40.
            slider->Model().SetTotal(200);
            slider->Model().SetDisplay(20);
            slider->Model().SetPos(40);
        }
        if (auto* bar = made(12, 3)->ViewAs<partsengine::CGUIScrollbarView>()) {
            bar->Model().SetTotal(50);
            bar->Model().SetDisplay(10);
            bar->Model().SetPos(7);
        }
        if (auto* panel = made(13, 14)->ViewAs<partsengine::CGUIPanelView>()) {
            panel->Model().SetSize(60, 40);
            panel->Model().SetGradationTop(8);
            panel->Model().SetGradationLeft(5);
        }
        if (auto* user = made(14, 17)->ViewAs<partsengine::CGUIUserComponentView>()) {
            user->Model().SetName("user");
            user->Model().SetData("key", "value");
        }
        if (auto* list = made(15, 5)->ViewAs<partsengine::CGUIListBoxView>()) {
            for (const char* item : {"one", "two", "three"}) list->Model().AddItem(item);
        }
        if (auto* combo = made(16, 6)->ViewAs<partsengine::CGUIComboBoxView>()) {
            // A combo box keeps its items in its own model and in the model of its list. Both are
            // filled in the same order, so that index 2, selected afterwards, is "three" in each.
            // Inserting at the current count appends.
            for (const char* item : {"one", "two", "three"}) {
                combo->Model().InsertItem(combo->Model().GetItemCount(), item);
                combo->List()->Model().AddItem(item);
            }
            combo->SelectIndex(2);
        }
        // One frame runs before the save, so the image holds the scene as an update leaves it, not
        // just as the setters did.
        controlsEngine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        testsupport::CFakeIntArray array;
        ok &= controlsEngine.SaveGUIState(&array, false);
        ok &= fuzzsupport::WriteSeed(folder, "controls", ArrayBytes(array));
    }
    {
        partsengine::CGUIEngine formEngine;
        partsengine::CGUIScene& forms = formEngine.GetMainScene();
        forms.GetStack().GetTopController();
        const auto group = forms.GetComponent(10);
        group->CreateView(16, 1);
        for (const int32_t number : {11, 12, 13}) {
            const auto form = forms.GetComponent(number);
            form->CreateView(15, 1);
            // The position 1 << 30 is far above the number of forms already inserted, which is 0,
            // 1 or 2 here.
            group->InsertChild(1 << 30, number);
            if (auto* view = form->ViewAs<partsengine::CGUIFormView>()) {
                view->Model().SetTitle("form");
                view->Model().SetResizable(true);
                // The widths come out as 161, 162 and 163, so the three forms can be told apart in
                // the image.
                view->Model().SetSize(150 + number, 100);
            }
        }
        if (auto* view = forms.GetComponent(13)->ViewAs<partsengine::CGUIFormView>()) view->Model().SetFolded(true);
        if (auto* view = group->ViewAs<partsengine::CGUIFormGroupView>()) {
            // Docking follows the loop because both forms must exist in the group by then. Form 13
            // is left out and stays loose, and folded.
            view->Model().DockRight(11, 12);
            view->Model().SetTableSnap(0, partsengine::SFormSnap{true, false, false, true});
        }
        formEngine.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        testsupport::CFakeIntArray array;
        ok &= formEngine.SaveGUIState(&array, false);
        ok &= fuzzsupport::WriteSeed(folder, "form-group", ArrayBytes(array));
    }
    {
        // The engine builds nothing here; the image keeps the steps.
        partsengine::CGUIEngine partEngine;
        partsengine::CGUIScene& partScene = partEngine.GetMainScene();
        partScene.GetStack().GetTopController();
        const auto part = partScene.GetComponent(10);
        part->CreateView(partsengine::kPartsViewType, 1);
        if (auto* view = part->ViewAs<partsengine::CGUIPartsView>()) {
            // The steps go from surface to fill to shown area. The fill stays inside the 96 by 48
            // surface, as 4 + 60 = 64 and 4 + 30 = 34, and the area covers all of it.
            view->AddConstructionCreateSurface(96, 48);
            view->AddConstructionFillWithAlpha(4, 4, 60, 30, 200, 100, 50, 255);
            view->SetConstructionSurfaceArea(0, 0, 96, 48, 1);
        }
        testsupport::CFakeIntArray array;
        ok &= partEngine.SaveGUIState(&array, false);
        ok &= fuzzsupport::WriteSeed(folder, "construction-part", ArrayBytes(array));
    }
    mainexfile::DestroyMainEXFile();
    return ok ? 0 : 1;
}
