// What the records of controls naming the game's flats charge a GUI state
// load before their views load them (only once the load is over): each
// distinct flat a state shows its pictures, once a load, however many
// controls show it, as a flat part is charged; the writer counts the same.
// At its figure the load takes them all; one byte short the last flat new
// to the load is refused with a line naming it, before its picture past
// what the load has left is decoded. A script's build of a template charges
// them as a load of the record does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/button_model.h"
#include "parts/controls/check_box_model.h"
#include "parts/controls/message_window_model.h"
#include "parts/controls/scrollbar_model.h"
#include "parts/controls/slider_bar_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/flat/flat_sprite_fixture.h"
#include "support/fake_main_system.h"

namespace flattest {
namespace {

using partsengine::CStateChargeScope;
using testsupport::Cp;

constexpr int32_t kRecordVersion = 48;

class ControlFlatCharge : public FlatSpriteFixture {
protected:
    void SetUp() override {
        FlatSpriteFixture::SetUp();
        if (HasFatalFailure()) return;
        // The states of base a and of a's check, and flats shown as they
        // are; each its own pictures.
        std::vector<std::pair<std::string, std::string>> flats;
        int32_t seed = 1;
        for (const char* name : {"a／通常", "a／オン", "a／下降", "a／无效", "a／检查／通常", "a／检查／オン",
                                 "a／检查／下降", "w", "m"})
            flats.emplace_back(Cp(name), FlatFile(2, {}, 30, {CGEntry("wide", 64, 32, seed++)}));
        OpenFlats(flats);
    }

    // What each flat's pictures hold decoded: the library's 4 x 4 and
    // 64 x 32 pictures, 16-byte rows.
    static constexpr int64_t kPictures = 4 * 16 + 32 * 256;
};

enum class EControl { Button, CheckBox, MessageWindow, Scrollbar, SliderBar };

struct SFlatControl {
    // A button's or check box's base, a message window's flat, a bar's
    // buttons and bar (a slider's bar), over the track or mark `other`.
    const char* base;
    bool enabled;
    bool checked;
    const char* other = "";
};

struct SFlatControls {
    const char* what;
    EControl kind;
    std::vector<SFlatControl> controls;
    // The distinct flats they show, each charged once, and the start of the
    // line refusing the last.
    int64_t distinct;
    const char* line;
};

template <class TModel>
std::vector<uint8_t> Saved(TModel& model, const partsengine::SPartsContext& context) {
    model.partsContext = &context;
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

std::vector<uint8_t> Written(EControl kind, const SFlatControl& c, const partsengine::SPartsContext& context) {
    if (kind == EControl::Button) {
        partsengine::CGUIButtonModel button;
        button.SetFlatName(Cp(c.base));
        button.SetEnabled(c.enabled);
        return Saved(button, context);
    }
    if (kind == EControl::CheckBox) {
        partsengine::CGUICheckBoxModel box;
        box.SetFlatName(Cp(c.base));
        box.SetEnabled(c.enabled);
        box.checked = c.checked;
        return Saved(box, context);
    }
    if (kind == EControl::MessageWindow) {
        partsengine::CGUIMessageWindowModel window;
        window.SetFlatName(Cp(c.base));
        window.SetKeyWaitMarkFlatName(Cp(c.other));
        return Saved(window, context);
    }
    if (kind == EControl::Scrollbar) {
        partsengine::CGUIScrollbarModel bar;
        bar.SetFlatName("x");
        bar.SetPrevButtonFlatName(Cp(c.base));
        bar.SetNextButtonFlatName(Cp(c.base));
        bar.SetBarFlatName(Cp(c.base));
        bar.SetBackgroundFlatName(Cp(c.other));
        return Saved(bar, context);
    }
    partsengine::CGUISliderBarModel bar;
    bar.SetFlatName("x");
    bar.SetBarFlatName(Cp(c.base));
    bar.SetBackgroundFlatName(Cp(c.other));
    return Saved(bar, context);
}

template <class TModel>
bool LoadedAs(const std::vector<uint8_t>& record, const partsengine::SPartsContext& context) {
    TModel model;
    model.partsContext = &context;
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    return model.Load(kRecordVersion, reader);
}

bool Loaded(EControl kind, const std::vector<uint8_t>& record, const partsengine::SPartsContext& context) {
    switch (kind) {
    case EControl::Button: return LoadedAs<partsengine::CGUIButtonModel>(record, context);
    case EControl::CheckBox: return LoadedAs<partsengine::CGUICheckBoxModel>(record, context);
    case EControl::MessageWindow: return LoadedAs<partsengine::CGUIMessageWindowModel>(record, context);
    case EControl::Scrollbar: return LoadedAs<partsengine::CGUIScrollbarModel>(record, context);
    case EControl::SliderBar: return LoadedAs<partsengine::CGUISliderBarModel>(record, context);
    }
    return false;
}

TEST_F(ControlFlatCharge, ControlsChargeEachDistinctFlatTheirStatesShowOnceALoad) {
    const SFlatControls kCases[] = {
        {"buttons of one base, twice, and disabled",
         EControl::Button,
         {{"a", true, false}, {"a", true, false}, {"a", false, false}},
         4,
         "button record: a／无效 refused: its pictures pass what the image may make"},
        // The check's states, then the box's first look that gives its size.
        {"a checked check box", EControl::CheckBox, {{"a", true, true}}, 4,
         "check box record: a／通常 refused: its pictures pass what the image may make"},
        {"an unchecked check box shows its box", EControl::CheckBox, {{"a", true, false}}, 3,
         "check box record: a／下降 refused"},
        {"message windows of one flat, their marks of another",
         EControl::MessageWindow,
         {{"w", true, false, "m"}, {"w", true, false, "m"}},
         2,
         "message window record: m refused: its pictures pass what the image may make"},
        // Its buttons' states enabled and disabled (its range is read
        // through its links once loaded), its bar's enabled, its track.
        {"a scroll bar whose buttons and bar share their flats", EControl::Scrollbar, {{"a", true, false, "w"}}, 5,
         "scroll bar record: w refused: its pictures pass what the image may make"},
        {"slider bars of one bar over two tracks",
         EControl::SliderBar,
         {{"a", true, false, "w"}, {"a", true, false, "m"}},
         6,
         "slider bar record: m refused: its pictures pass what the image may make"},
    };
    for (const SFlatControls& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> written;
        int64_t charge = 0;
        {
            const CStateChargeScope counting;
            for (const SFlatControl& control : c.controls) written.push_back(Written(c.kind, control, context));
            charge = counting.Total();
        }
        EXPECT_EQ(charge, c.distinct * kPictures);
        ExpectLoadAtItsChargeAndOneByteShort(charge, c.line, [&] {
            bool loaded = true;
            for (size_t i = 0; i < written.size() && loaded; ++i) loaded = Loaded(c.kind, written[i], context);
            return loaded;
        });
    }
}

template <class TModel>
bool ReadAs(const common::CEXTreeReader& tree, const partsengine::SPartsContext& context) {
    TModel model;
    model.partsContext = &context;
    return model.ReadEX(tree);
}

struct SFlatTemplate {
    const char* what;
    EControl kind;
    const char* text;
    int64_t distinct;
    const char* line;
};

TEST_F(ControlFlatCharge, ATemplatesControlsChargeTheirFlatsBeforeAnyIsDecoded) {
    const SFlatTemplate kCases[] = {
        {"a button", EControl::Button, "S\n*\t缺省名 = \"a\"\n*\t生效 = 1\n", 3,
         "button data: a／下降 refused: its pictures pass what the template may make"},
        {"a checked check box", EControl::CheckBox, "S\n*\t缺省名 = \"a\"\n*\t检查状态 = 1\n", 4,
         "check box data: a／通常 refused: its pictures pass what the template may make"},
        {"a message window and its mark", EControl::MessageWindow,
         "S\n*\t缺省名 = \"w\"\n*\tキー等待マーク\n**\t缺省名 = \"m\"\n", 2,
         "message window data: m refused: its pictures pass what the template may make"},
    };
    for (const SFlatTemplate& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string cp = Cp(c.text);
        const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
        const common::CEXTreeReader tree(common::FindEXData(source, "S"));
        ExpectLoadAtItsChargeAndOneByteShort(
            c.distinct * kPictures, c.line,
            [&] {
                if (c.kind == EControl::Button) return ReadAs<partsengine::CGUIButtonModel>(tree, context);
                if (c.kind == EControl::MessageWindow)
                    return ReadAs<partsengine::CGUIMessageWindowModel>(tree, context);
                return ReadAs<partsengine::CGUICheckBoxModel>(tree, context);
            },
            true);
    }
}

// A flat read only to be charged is held by the record until its view shows
// it: the view's load finds it cached instead of decoding it again, and a
// record naming it again in the same load does not read it at all.
TEST_F(ControlFlatCharge, AFlatReadToBeChargedIsHeldForTheViewAndReadOnce) {
    int32_t parses = 0;
    manager->SetBeforeParseHookForTest([&](const std::string&) { ++parses; });
    partsengine::CGUIMessageWindowModel written;
    written.SetFlatName(Cp("w"));
    const std::vector<uint8_t> record = Saved(written, context);
    written.heldFlats.clear();
    parses = 0;
    partsengine::CGUIMessageWindowModel first, second;
    first.partsContext = second.partsContext = &context;
    {
        const CStateChargeScope scope(kPictures);
        for (partsengine::CGUIMessageWindowModel* model : {&first, &second}) {
            fileimage::CFileImageAnalyser reader(record.data(), record.size());
            EXPECT_TRUE(model->Load(kRecordVersion, reader));
        }
        EXPECT_EQ(scope.Total(), kPictures);
    }
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(first.heldFlats.size(), 1u);
    EXPECT_TRUE(manager->Load(Cp("w")));
    EXPECT_EQ(parses, 1);
    manager->SetBeforeParseHookForTest(nullptr);
}

}  // namespace
}  // namespace flattest
