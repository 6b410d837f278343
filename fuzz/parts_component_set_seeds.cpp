// Writes the seed corpus of the component set image: sets the registry
// saves itself, with the test views serving every type, behind the byte
// that picks data version 48, one of version 46 written by hand, the
// controls' records (button, message window, check box, list box, layout
// box, radio button box, panel, user component) at each version whose
// records differ, the spin box, the combo box, and the scroll and slider
// bars at versions 36, 37 and 48.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "fuzz_support.h"
#include "parts/controls/button_model.h"
#include "parts/controls/check_box_model.h"
#include "parts/controls/combo_box_model.h"
#include "parts/controls/control_views.h"
#include "parts/controls/layout_box_view.h"
#include "parts/controls/list_box_model.h"
#include "parts/controls/message_window_model.h"
#include "parts/controls/panel_view.h"
#include "parts/controls/radio_button_box_view.h"
#include "parts/controls/scrollbar_model.h"
#include "parts/controls/slider_bar_model.h"
#include "parts/controls/spin_box_model.h"
#include "parts/controls/user_component_view.h"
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

// The button's record at a version: the placement is an int32 below 39.
std::vector<uint8_t> ButtonRecord(int32_t version) {
    partsengine::CGUIButtonModel button;
    button.SetCGName("b");
    button.SetText("OK");
    fileimage::CFileImageMaker maker;
    button.Save(maker);
    std::vector<uint8_t> bytes = maker.GetVector();
    // Placement, character and line space end the record.
    if (version < 39) bytes.insert(bytes.end() - 8, {0, 0, 0});
    return bytes;
}

// The message window's record at a version: no wrap byte below 48, no ruby
// block below 46, an int32 placement below 39.
std::vector<uint8_t> MessageWindowRecord(int32_t version) {
    partsengine::CGUIMessageWindowModel window;
    window.text = "message";
    window.SetKeyWaitMarkLoopCG("mark", 1, 2, 3);
    fileimage::CFileImageMaker maker;
    window.Save(maker);
    std::vector<uint8_t> bytes = maker.GetVector();
    const size_t tail = 1 + 4;
    if (version < 48) bytes.erase(bytes.end() - tail - 1);
    if (version < 46) bytes.erase(bytes.end() - tail - 48, bytes.end() - tail);
    // Flag, colour, four names, six mark values, the text, the area.
    const size_t placement = 1 + 12 + 1 + 1 + 5 + 1 + 24 + 8 + 16;
    if (version < 39) bytes.insert(bytes.begin() + placement + 1, {0, 0, 0});
    return bytes;
}

// The check box's record at a version: no override names below 37, an
// int32 placement below 39. The panel's and the user component's records
// are the same at every version.
std::vector<uint8_t> CheckBoxRecord(int32_t version) {
    partsengine::CGUICheckBoxModel box;
    box.SetCGName("c");
    box.SetFlatName("f");
    box.SetText("t");
    fileimage::CFileImageMaker maker;
    box.Save(maker);
    std::vector<uint8_t> bytes = maker.GetVector();
    // Placement, mode and the two spacings end the record.
    if (version < 39) bytes.insert(bytes.end() - 9, {0, 0, 0});
    // The empty overrides after the flat name, then after the CG name.
    if (version < 37) {
        bytes.erase(bytes.begin() + 68, bytes.begin() + 70);
        bytes.erase(bytes.begin() + 64, bytes.begin() + 66);
    }
    return bytes;
}

std::vector<uint8_t> PanelRecord() {
    partsengine::CGUIPanelModel panel;
    panel.SetSize(20, 10);
    panel.SetGradationTop(3);
    panel.SetGradationRight(40);
    fileimage::CFileImageMaker maker;
    panel.Save(maker);
    return maker.GetVector();
}

std::vector<uint8_t> UserComponentRecord() {
    partsengine::CGUIUserComponentModel user;
    user.SetName("kind");
    user.SetData("a", "1");
    user.SetData("b", "2");
    fileimage::CFileImageMaker maker;
    user.Save(maker);
    return maker.GetVector();
}

// A list box scrolled to its second item with the last one selected; the
// record is the same at every version.
std::vector<uint8_t> ListBoxRecord() {
    partsengine::CGUIListBoxModel list;
    for (const char* item : {"first", "second", "third"}) list.AddItem(item);
    list.SetCGName("list");
    list.SetScrollPos(1);
    list.SelectItem(2);
    fileimage::CFileImageMaker maker;
    list.Save(maker);
    return maker.GetVector();
}

// The layout box's record at a version: type and alignment as int32 below
// 39.
std::vector<uint8_t> LayoutBoxRecord(int32_t version) {
    partsengine::CGUILayoutBoxModel box;
    box.type = 2;
    box.wrap = true;
    box.wrapSize = 64.0f;
    box.alignment = 9;
    box.padding[2] = 4;
    fileimage::CFileImageMaker maker;
    box.Save(maker);
    std::vector<uint8_t> bytes = maker.GetVector();
    if (version < 39) {
        bytes.insert(bytes.begin() + 8, {0, 0, 0});
        bytes.insert(bytes.begin() + 1, {0, 0, 0});
    }
    return bytes;
}

// Members: the check box of the seed, the radio button box itself and a
// number without a component.
std::vector<uint8_t> RadioButtonBoxRecord() {
    partsengine::CGUIRadioButtonBoxModel radio;
    for (const int32_t n : {3, 11, 7}) radio.AddMember(n);
    fileimage::CFileImageMaker maker;
    radio.Save(maker);
    return maker.GetVector();
}

// A box with its limits, a fraction and a look of its own; the record is the
// same at every version.
std::vector<uint8_t> SpinBoxRecord() {
    partsengine::CGUISpinBoxModel spin;
    spin.SetMinValue(-10.0f);
    spin.SetMaxValue(10.0f);
    spin.StoreValue(2.5f);
    spin.SetIncrement(0.5f);
    spin.SetDecimals(1);
    spin.SetCGName("spin");
    fileimage::CFileImageMaker maker;
    spin.Save(maker);
    return maker.GetVector();
}

// A box showing a text of its own over three items, the second selected and
// the list scrolled; the record is the same at every version.
std::vector<uint8_t> ComboBoxRecord() {
    partsengine::CGUIComboBoxModel combo;
    for (const char* item : {"first", "second", "third"}) combo.InsertItem(combo.GetItemCount(), item);
    combo.SetSelectedIndex(1);
    combo.SetText("typed");
    combo.SetCGName("combo");
    combo.SetListHeight(40);
    combo.SetListScrollPos(1);
    fileimage::CFileImageMaker maker;
    combo.Save(maker);
    return maker.GetVector();
}

// A set of root components, one for each type with its record after the
// component's own image, behind the byte that picks the version.
std::vector<uint8_t> SetAtVersion(int32_t version,
                                  const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& components) {
    fileimage::CFileImageMaker image;
    image.WriteInt32(0);
    image.WriteInt32(int32_t(components.size()));
    for (const auto& [type, record] : components) {
        image.WriteInt32(1);
        image.WriteInt32(type + 2);
        partstools::WriteModelRecord(image, partstools::SModelRecordSpec(), version);
        if (version >= 47) {
            image.WriteInt32(0);
            image.WriteInt32(0);
        }
        image.WriteInt32(type);
        image.WriteBytes(record.data(), int64_t(record.size()));
    }
    return WithVersion(version, image);
}

std::vector<uint8_t> MoreControlsAtVersion(int32_t version) {
    return SetAtVersion(version, {{1, CheckBoxRecord(version)},
                                  {5, ListBoxRecord()},
                                  {8, LayoutBoxRecord(version)},
                                  {9, RadioButtonBoxRecord()},
                                  {14, PanelRecord()},
                                  {17, UserComponentRecord()}});
}

std::vector<uint8_t> ControlsAtVersion(int32_t version) {
    return SetAtVersion(version, {{0, ButtonRecord(version)}, {10, MessageWindowRecord(version)}});
}

// The scroll bar's record holds only its two base names below version 37.
std::vector<uint8_t> ScrollbarRecord(int32_t version) {
    partsengine::CGUIScrollbarModel bar;
    bar.cgName = "bar";
    bar.SetScrollPos(5);
    if (version >= 37) bar.barCGName = "thumb";
    fileimage::CFileImageMaker record;
    bar.Save(record);
    std::vector<uint8_t> bytes = record.GetVector();
    // Nine ints and "bar", then eight empty names of which the old record
    // keeps one (the flat name) before the links.
    if (version < 37) bytes.erase(bytes.begin() + 36 + 4, bytes.begin() + 36 + 4 + 8);
    return bytes;
}

std::vector<uint8_t> SliderBarRecord() {
    partsengine::CGUISliderBarModel slider;
    slider.SetRate(0.5f);
    slider.flatName = "slider";
    fileimage::CFileImageMaker record;
    slider.Save(record);
    return record.GetVector();
}

// Both scroll bars and both slider bars.
std::vector<uint8_t> BarsAtVersion(int32_t version) {
    return SetAtVersion(version, {{2, ScrollbarRecord(version)},
                                  {3, ScrollbarRecord(version)},
                                  {12, SliderBarRecord()},
                                  {13, SliderBarRecord()}});
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    partstools::RegisterTestViewsForAllTypes();
    partsengine::RegisterControlViews();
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
        old.WriteInt32(n == 5 ? 16 : 18);
        old.WriteInt32(n);
        old.WriteString("old");
    }
    ok &= fuzzsupport::WriteSeed(folder, "old-46", WithVersion(46, old));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    for (const int32_t version : {38, 39, 45, 46, 47, 48})
        seeds.emplace_back("controls-" + std::to_string(version), ControlsAtVersion(version));
    for (const int32_t version : {36, 37, 39, 48})
        seeds.emplace_back("more-controls-" + std::to_string(version), MoreControlsAtVersion(version));
    seeds.emplace_back("spin-box-48", SetAtVersion(48, {{11, SpinBoxRecord()}}));
    seeds.emplace_back("combo-box-48", SetAtVersion(48, {{6, ComboBoxRecord()}}));
    for (const auto& [name, seed] : seeds) {
        const int32_t version = 34 + seed[0];
        // A seed the reader refuses would only test the refusal.
        partsengine::CPartsListMap controls(nullptr, nullptr);
        fileimage::CFileImageAnalyser reader(seed.data() + 1, seed.size() - 1);
        if (!controls.Load(version, reader) || reader.GetRemaining() != 0) {
            std::fprintf(stderr, "the seed %s does not load\n", name.c_str());
            ok = false;
        }
        ok &= fuzzsupport::WriteSeed(folder, name, seed);
    }
    for (const int32_t version : {36, 37, 48}) {
        const std::vector<uint8_t> seed = BarsAtVersion(version);
        partsengine::CPartsListMap bars(nullptr, nullptr);
        fileimage::CFileImageAnalyser reader(seed.data() + 1, seed.size() - 1);
        if (!bars.Load(version, reader) || reader.GetRemaining() != 0) {
            std::fprintf(stderr, "the bars seed of version %d does not load\n", version);
            ok = false;
        }
        ok &= fuzzsupport::WriteSeed(folder, "bars-" + std::to_string(version), seed);
    }
    return ok ? 0 : 1;
}
