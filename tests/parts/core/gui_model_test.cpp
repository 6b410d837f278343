// The common component model: its save record at every data version, its
// text dump, its EX keys and its child list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/values.h"
#include "parts/core/gui_model.h"
#include "parts_test_host.h"
#include "support/fake_main_system.h"
#include "tools/parts/model_record_writer.h"

namespace partstest {
namespace {

using partsengine::CChildNumbers;
using partsengine::CGUIModel;
using partstools::SModelRecordSpec;
using testsupport::Cp;

// Every field away from its default, the one-byte fields with bits above
// the low byte so that the widened forms of old versions show which byte
// counts.
SModelRecordSpec DistinctSpec() {
    // DefaultModel values are the yardstick here: for example SpeedUp, Show and Focusable are true
    // in a new model, so they are false in this record, and a load that skipped one of them would
    // be noticed.
    SModelRecordSpec s;
    s.reservedA = 11;
    s.reservedB = 12;
    s.focusable = false;
    s.savable = false;
    s.extraFlag = true;
    s.posX = 1.5f;
    s.posY = -2.25f;
    s.posZ = 7;
    s.originX = 3;
    s.originY = -4;
    // Four fields hold more than a byte: 0x305 must load as 5, 0x402 (draw filter) as 2 and 0x502
    // (update lock) as 2, while 0x101 (address type) gives 1.
    s.originType = 0x305;
    s.reverseTB = true;
    s.reverseLR = true;
    s.show = false;
    s.showOnEditor = false;
    s.messageWindowShowLink = true;
    s.messageWindowEffectLink = true;
    s.alpha = 128;
    s.addColor = {1, 2, 3};
    s.subColorMode = true;
    s.mulColor = {10, 20, 30};
    s.drawFilterType = 0x402;
    s.scaleX = 0.5f;
    s.scaleY = 2.0f;
    s.angle = {10.0f, 20.0f, 30.0f};
    s.area = {5, 6, 70, 80};
    s.clipEnable = true;
    s.clip = {9, 8, 7, 6};
    s.margin = {1, 2, 3, 4};
    s.links = {101, 102, 103, 104, 105, 106};
    // The low byte of 0x200 is 0, which still differs from the 1 a new model starts with, so
    // reading the wrong byte and not reading at all both show up.
    s.textureFilterType = 0x200;
    s.textureAddressType = 0x101;
    s.mipMap = true;
    s.parentNumber = 55;
    s.children = {3, 1, 2};
    s.clickable = true;
    s.onCursorPassThrough = true;
    s.drag = true;
    s.swipe = 6;
    s.gazePointUpdate = true;
    s.anchor = {true, false, true, true};
    s.pixelHitTest = true;
    s.posByRate = true;
    s.updateLock = 0x502;
    s.wheelEnable = true;
    s.soundNames = {"s0", "s1", "on", "click"};
    s.remark = "note";
    s.textureSuspend = true;
    s.speedUp = false;
    return s;
}

// The cast to unsigned comes before the mask, so a negative value is cut by its bit pattern as
// well; 0x305 gives 5.
uint8_t LowByte(int32_t v) { return uint8_t(uint32_t(v) & 0xFF); }

// What a model must hold after loading the record s describes, written at that version;
// speedUpBefore is the field's value before the load.
void ExpectModelHolds(const CGUIModel& m, const SModelRecordSpec& s, int32_t version, bool speedUpBefore,
                      bool debugMode) {
    // The checks run from a loop over versions, and a failure inside this helper would otherwise
    // not tell which version it came from.
    SCOPED_TRACE("data version " + std::to_string(version));
    EXPECT_EQ(m.ReservedA, s.reservedA);
    // Records below version 41 have no second user value. The load must then set -1 and not keep
    // what the model held, which matters when a model is loaded over old contents.
    EXPECT_EQ(m.ReservedB, version >= 41 ? s.reservedB : -1);
    EXPECT_EQ(m.Focusable, s.focusable);
    EXPECT_EQ(m.Savable, s.savable);
    EXPECT_EQ(m.ExtraFlag, s.extraFlag);
    EXPECT_EQ(m.PosX, s.posX);
    EXPECT_EQ(m.PosY, s.posY);
    EXPECT_EQ(m.PosZ, s.posZ);
    EXPECT_EQ(m.OriginX, s.originX);
    EXPECT_EQ(m.OriginY, s.originY);
    EXPECT_EQ(m.OriginType, LowByte(s.originType));
    EXPECT_EQ(m.ReverseTB, s.reverseTB);
    EXPECT_EQ(m.ReverseLR, s.reverseLR);
    EXPECT_EQ(m.Show, s.show);
    EXPECT_EQ(m.ShowOnEditor, s.showOnEditor);
    EXPECT_EQ(m.MessageWindowShowLink, s.messageWindowShowLink);
    EXPECT_EQ(m.MessageWindowEffectLink, s.messageWindowEffectLink);
    EXPECT_EQ(m.Alpha, s.alpha);
    EXPECT_EQ(m.AddColorR, s.addColor[0]);
    EXPECT_EQ(m.AddColorG, s.addColor[1]);
    EXPECT_EQ(m.AddColorB, s.addColor[2]);
    // Below version 43 the field must come out false even if it was true before the load, the same
    // reset as for ReservedB.
    EXPECT_EQ(m.SubColorMode, version >= 43 && s.subColorMode);
    EXPECT_EQ(m.MulColorR, s.mulColor[0]);
    EXPECT_EQ(m.MulColorG, s.mulColor[1]);
    EXPECT_EQ(m.MulColorB, s.mulColor[2]);
    EXPECT_EQ(m.DrawFilterType, LowByte(s.drawFilterType));
    EXPECT_EQ(m.ScaleX, s.scaleX);
    EXPECT_EQ(m.ScaleY, s.scaleY);
    EXPECT_EQ(m.AngleX, s.angle[0]);
    EXPECT_EQ(m.AngleY, s.angle[1]);
    EXPECT_EQ(m.AngleZ, s.angle[2]);
    EXPECT_EQ(m.AreaX, s.area[0]);
    EXPECT_EQ(m.AreaHeight, s.area[3]);
    EXPECT_EQ(m.ClipEnable, s.clipEnable);
    EXPECT_EQ(m.ClipX, s.clip[0]);
    EXPECT_EQ(m.ClipHeight, s.clip[3]);
    EXPECT_EQ(m.Margin, s.margin);
    EXPECT_EQ(m.AlphaClipper, s.links[0]);
    EXPECT_EQ(m.OnCursorShowLink, s.links[1]);
    EXPECT_EQ(m.ScrollXLink, s.links[2]);
    EXPECT_EQ(m.ScrollYLink, s.links[3]);
    EXPECT_EQ(m.ScrollAlphaLink, s.links[4]);
    EXPECT_EQ(m.CheckBoxShowLink, s.links[5]);
    EXPECT_EQ(m.TextureFilterType, LowByte(s.textureFilterType));
    EXPECT_EQ(m.TextureAddressType, LowByte(s.textureAddressType));
    EXPECT_EQ(m.MipMap, s.mipMap);
    EXPECT_EQ(m.ParentNumber, s.parentNumber);
    EXPECT_EQ(m.Children, s.children);
    EXPECT_EQ(m.Clickable, s.clickable);
    EXPECT_EQ(m.OnCursorPassThrough, s.onCursorPassThrough);
    EXPECT_EQ(m.Drag, s.drag);
    EXPECT_EQ(m.Swipe, s.swipe);
    EXPECT_EQ(m.GazePointUpdate, s.gazePointUpdate);
    EXPECT_EQ(m.Anchor, s.anchor);
    EXPECT_EQ(m.PixelHitTest, s.pixelHitTest);
    EXPECT_EQ(m.PosByRate, s.posByRate);
    EXPECT_EQ(m.UpdateLock, LowByte(s.updateLock));
    EXPECT_EQ(m.WheelEnable, s.wheelEnable);
    EXPECT_EQ(m.SoundNames, s.soundNames);
    // The expected remark depends on the host's debug mode and not on the version: outside debug
    // mode the text in the record is dropped.
    EXPECT_EQ(m.Remark, debugMode ? s.remark : "");
    EXPECT_EQ(m.TextureSuspend, s.textureSuspend);
    // Unlike ReservedB and SubColorMode, this field is left alone by a record too old to carry it,
    // so below version 36 the expected value is the one from before the load.
    EXPECT_EQ(m.SpeedUp, version >= 36 ? s.speedUp : speedUpBefore);
}

bool LoadModel(CGUIModel& model, int32_t version, const std::vector<uint8_t>& bytes, size_t* remaining = nullptr) {
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    const bool ok = model.Load(version, reader);
    // Set on failure as well as success. A load can succeed and still stop short of the end, so
    // callers that care about the full layout check for 0 here.
    if (remaining) *remaining = reader.GetRemaining();
    return ok;
}

TEST(PartsModel, Defaults) {
    // The projection width expected below is the 1280 given to this host, so the host is set up
    // before the model is constructed.
    const CPartsTestHost host(1280, 720);
    const CGUIModel m;
    EXPECT_EQ(m.ReservedA, -1);
    EXPECT_EQ(m.ReservedB, -1);
    EXPECT_TRUE(m.Focusable);
    EXPECT_TRUE(m.Savable);
    EXPECT_EQ(m.OriginType, 1);
    EXPECT_TRUE(m.Show);
    EXPECT_EQ(m.Alpha, 255);
    EXPECT_EQ(m.MulColorG, 255);
    EXPECT_EQ(m.TextureFilterType, 1);
    EXPECT_TRUE(m.SpeedUp);
    EXPECT_EQ(m.OnCursorShowRate, 0.0f);
    EXPECT_EQ(m.Projection.Width, 1280);
    EXPECT_EQ(m.Projection.Angle, 30.0f);
}

TEST(PartsModel, RecordRoundTripsAtVersion48) {
    // The last argument turns debug mode on. Without it the remark "note" would load as empty, and
    // both the field check and the byte comparison with the written record would fail.
    const CPartsTestHost host(1280, 720, 1.0f, true);
    SModelRecordSpec spec = DistinctSpec();
    // The one int32 that carries a byte: only the byte comes back.
    spec.textureFilterType = 2;
    const std::vector<uint8_t> written = partstools::ModelRecord(spec, 48);
    CGUIModel loaded;
    // Starts at 1 so that the 0 expected below can only come from the reader.
    size_t remaining = 1;
    ASSERT_TRUE(LoadModel(loaded, 48, written, &remaining));
    EXPECT_EQ(remaining, 0u);
    ExpectModelHolds(loaded, spec, 48, true, true);

    // The model's own record is byte for byte the writer's.
    fileimage::CFileImageMaker saved;
    // Comparing whole byte vectors also catches a field that is read and written with the same
    // mistake, which a round trip through the model's own code would hide.
    ASSERT_TRUE(loaded.Save(saved));
    EXPECT_EQ(saved.GetVector(), written);

    // The cursor fade rate and the projection are no part of the record.
    CGUIModel source;
    // Both values are unlike those of a new model (0.0f and a width of 1280), so if the record
    // carried either, the fresh model would show it.
    source.OnCursorShowRate = 0.5f;
    source.Projection.Setup(10, 10, 0, 60.0f);
    fileimage::CFileImageMaker image;
    source.Save(image);
    CGUIModel fresh;
    ASSERT_TRUE(LoadModel(fresh, 48, image.GetVector()));
    EXPECT_EQ(fresh.OnCursorShowRate, 0.0f);
    EXPECT_EQ(fresh.Projection.Width, 1280);
}

TEST(PartsModel, OlderVersionsReadTheirOwnLayouts) {
    const CPartsTestHost host(1280, 720, 1.0f, true);
    const SModelRecordSpec spec = DistinctSpec();
    // The list holds both sides of each change the helper knows of: 35 and 36 for SpeedUp, 40 and
    // 41 for ReservedB, 42 and 43 for SubColorMode.
    for (const int32_t version : {34, 35, 36, 38, 39, 40, 41, 42, 43, 47}) {
        const std::vector<uint8_t> bytes = partstools::ModelRecord(spec, version);
        CGUIModel model;
        // These three are set against the expected results. At version 34, SpeedUp must stay true
        // although the spec says false, SubColorMode must drop to false, and ReservedB must go
        // from 99 to -1.
        model.SpeedUp = true;
        model.SubColorMode = true;
        model.ReservedB = 99;
        size_t remaining = 1;
        ASSERT_TRUE(LoadModel(model, version, bytes, &remaining)) << version;
        EXPECT_EQ(remaining, 0u) << version;
        ExpectModelHolds(model, spec, version, true, true);
    }
}

TEST(PartsModel, ARecordCutAnywhereFails) {
    const CPartsTestHost host;
    for (const int32_t version : {34, 38, 48}) {
        const std::vector<uint8_t> bytes = partstools::ModelRecord(DistinctSpec(), version);
        // Covers each proper prefix, from no bytes to all but the last one. Even the final byte
        // must be required, so a reader that treats a missing tail as defaults would fail here.
        for (size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
            CGUIModel model;
            EXPECT_FALSE(LoadModel(model, version, cut)) << "version " << version << ", " << n << " bytes";
        }
        // The control case: the same bytes uncut must load, otherwise the failures above would
        // prove nothing about the cut.
        CGUIModel whole;
        EXPECT_TRUE(LoadModel(whole, version, bytes));
    }
}

TEST(PartsModel, FlagBytesOtherThanOneReadFalse) {
    const CPartsTestHost host;
    SModelRecordSpec spec;
    std::vector<uint8_t> bytes = partstools::ModelRecord(spec, 48);
    // Focusable follows the two user values.
    ASSERT_EQ(bytes[8], 1);
    // Two int32 values fill bytes 0 to 7, which puts the flag at index 8. A test for nonzero would
    // take 2 as true; the rule is that exactly 1 means true.
    bytes[8] = 2;
    CGUIModel model;
    ASSERT_TRUE(LoadModel(model, 48, bytes));
    EXPECT_FALSE(model.Focusable);
    EXPECT_TRUE(model.Savable);
}

TEST(PartsModel, ChildCountsAreReadOneNumberAtATime) {
    const CPartsTestHost host;
    SModelRecordSpec spec;
    // Loading appends to the list it finds.
    spec.children = {4, 5};
    CGUIModel appended;
    // Since the 9 survives the load, a caller that wants just the record's children has to start
    // from an empty list.
    appended.Children = {9};
    ASSERT_TRUE(LoadModel(appended, 48, partstools::ModelRecord(spec, 48)));
    EXPECT_EQ(appended.Children, (std::vector<int32_t>{9, 4, 5}));

    // Zero or negative counts read nothing.
    for (const int32_t count : {0, -1, INT32_MIN}) {
        // The count is overridden and no child numbers follow, so the next field starts right
        // after it. Taken as unsigned, -1 or INT32_MIN would become a count in the billions and
        // the load would run off the end.
        SModelRecordSpec none;
        none.overrideChildCount = true;
        none.childCount = count;
        CGUIModel model;
        EXPECT_TRUE(LoadModel(model, 48, partstools::ModelRecord(none, 48))) << count;
        EXPECT_TRUE(model.Children.empty());
    }
    // A count far beyond the data fails at the end of the data.
    SModelRecordSpec huge;
    // After 1 and 2 the reader goes on taking the following fields as child numbers, four bytes
    // each, until the data ends. Making room for the stated count up front would ask for about 8
    // GB.
    huge.overrideChildCount = true;
    huge.childCount = INT32_MAX;
    huge.children = {1, 2};
    CGUIModel model;
    EXPECT_FALSE(LoadModel(model, 48, partstools::ModelRecord(huge, 48)));
    // A failed load may leave numbers behind, but no more than the bytes could supply: 40 numbers
    // are 160 bytes.
    EXPECT_LE(model.Children.size(), 40u);
}

TEST(PartsModel, RemarkIsKeptOnlyInDebugMode) {
    CPartsTestHost host(1280, 720, 1.0f, false);
    SModelRecordSpec spec;
    spec.remark = "why";
    const std::vector<uint8_t> bytes = partstools::ModelRecord(spec, 48);
    CGUIModel model;
    ASSERT_TRUE(LoadModel(model, 48, bytes));
    // The load succeeded, so the text was still read past; it is only not kept.
    EXPECT_EQ(model.Remark, "");
    model.SetRemark("set");
    EXPECT_EQ(model.Remark, "");
    // The record still carries a remark string, empty.
    fileimage::CFileImageMaker saved;
    // The size must match that of a record from a default spec, so neither "why" nor "set" may
    // leave bytes behind.
    model.Save(saved);
    EXPECT_EQ(saved.GetSize(), partstools::ModelRecord(SModelRecordSpec{}, 48).size());

    // The model was made while debug mode was off and still accepts a remark now, so the mode has
    // to be looked up at each call and not remembered at construction.
    host.SetDebugMode(true);
    model.SetRemark("set");
    EXPECT_EQ(model.Remark, "set");
    CGUIModel debug;
    ASSERT_TRUE(LoadModel(debug, 48, bytes));
    EXPECT_EQ(debug.Remark, "why");
}

TEST(PartsModel, ColourSettersClamp) {
    const CPartsTestHost host;
    CGUIModel m;
    common::SColor c;
    // Cut down to a byte without clamping, -5 would become 251 and 300 would become 44; the setter
    // must give 0 and 255.
    c.r = -5;
    c.g = 300;
    c.b = 128;
    c.a = 7;
    m.SetAddColor(c);
    EXPECT_EQ(m.AddColorR, 0);
    EXPECT_EQ(m.AddColorG, 255);
    EXPECT_EQ(m.AddColorB, 128);
    // The ends of the range and a value next to one must pass through unchanged.
    c.r = 255;
    c.g = 1;
    c.b = 0;
    m.SetMultiplyColor(c);
    EXPECT_EQ(m.MulColorR, 255);
    EXPECT_EQ(m.MulColorG, 1);
    EXPECT_EQ(m.MulColorB, 0);
}

TEST(PartsModel, ChildListOperations) {
    const CPartsTestHost host;
    struct SCase {
        const char* what;
        std::vector<int32_t> before;
        // A plain function pointer is enough because the lambdas below capture nothing; a case
        // that needs a capture would not compile.
        void (*op)(CGUIModel&);
        std::vector<int32_t> after;
    };
    // A move first takes out the number's first occurrence and then inserts at the index in the
    // shortened list. Moving 1 to index 2 in {1, 2, 3, 4} leaves {2, 3, 4} and then gives {2, 3,
    // 1, 4}. A negative index counts as 0, one at or past the count means last, and an absent
    // number changes nothing. AddChild likewise removes the first occurrence before it appends, so
    // {1, 2, 1} becomes {2, 1, 1}.
    const SCase cases[] = {
        {"AddChild appends", {1, 2}, [](CGUIModel& m) { m.AddChild(3); }, {1, 2, 3}},
        {"AddChild moves a present child to the end", {1, 2, 3}, [](CGUIModel& m) { m.AddChild(1); }, {2, 3, 1}},
        {"RemoveChild takes the first", {1, 2, 1}, [](CGUIModel& m) { m.RemoveChild(1); }, {2, 1}},
        {"RemoveChild of an absent number", {1, 2}, [](CGUIModel& m) { m.RemoveChild(7); }, {1, 2}},
        {"MoveChild to -3 goes to the front", {1, 2, 3}, [](CGUIModel& m) { m.MoveChild(3, -3); }, {3, 1, 2}},
        {"MoveChild to 0 goes to the front", {1, 2, 3}, [](CGUIModel& m) { m.MoveChild(2, 0); }, {2, 1, 3}},
        {"MoveChild within", {1, 2, 3, 4}, [](CGUIModel& m) { m.MoveChild(1, 2); }, {2, 3, 1, 4}},
        {"MoveChild to the count goes last", {1, 2, 3}, [](CGUIModel& m) { m.MoveChild(1, 3); }, {2, 3, 1}},
        {"MoveChild past the end goes last", {1, 2, 3}, [](CGUIModel& m) { m.MoveChild(2, 100); }, {1, 3, 2}},
        {"MoveChild of an absent number", {1, 2, 3}, [](CGUIModel& m) { m.MoveChild(9, 0); }, {1, 2, 3}},
        {"RemoveChild near the end", {1, 2, 3, 4, 5}, [](CGUIModel& m) { m.RemoveChild(4); }, {1, 2, 3, 5}},
        {"RemoveChild of the last", {1, 2, 3}, [](CGUIModel& m) { m.RemoveChild(3); }, {1, 2}},
        {"RemoveChild front to back", {1, 2, 3, 4},
         [](CGUIModel& m) {
             // Each removal hits the current front, down to an empty list.
             for (const int32_t n : {1, 2, 3, 4}) m.RemoveChild(n);
         },
         {}},
        {"RemoveChild twice of a number listed twice", {1, 2, 1},
         [](CGUIModel& m) {
             // One call removes one occurrence: {1, 2, 1} becomes {2, 1}, then {2}.
             m.RemoveChild(1);
             m.RemoveChild(1);
         },
         {2}},
        {"AddChild of a number listed twice", {1, 2, 1}, [](CGUIModel& m) { m.AddChild(1); }, {2, 1, 1}},
        {"MoveChild of a number listed twice", {1, 2, 1}, [](CGUIModel& m) { m.MoveChild(1, 1); }, {2, 1, 1}},
        {"AddChild again after a removal", {1, 2, 3},
         [](CGUIModel& m) {
             // Goes through {1, 3} and {1, 3, 2} to {3, 2, 1}; a number that has left must be
             // accepted again as new.
             m.RemoveChild(2);
             m.AddChild(2);
             m.AddChild(1);
         },
         {3, 2, 1}},
        {"cleared then added", {1, 2},
         [](CGUIModel& m) {
             // Clearing must also forget which numbers were present, so removing 1 afterwards
             // finds nothing and the 2 stays.
             m.Children.clear();
             m.AddChild(2);
             m.RemoveChild(1);
         },
         {2}},
    };
    for (const SCase& c : cases) {
        CGUIModel m;
        m.Children = c.before;
        c.op(m);
        EXPECT_EQ(m.Children, c.after) << c.what;
        // A copy answers as the list it copies.
        const CGUIModel copy = m;
        // The copy is made after the operation, so lookups in it must match its own numbers. 7 and
        // 9 are in no list, which makes them absent probes for each case.
        for (const int32_t n : {1, 2, 3, 4, 5, 7, 9})
            EXPECT_EQ(copy.Children.Contains(n), std::count(c.after.begin(), c.after.end(), n) != 0) << c.what << n;
    }
}

// Long runs of adds, moves and removals from anywhere leave the same order as
// a plain list does: the front that numbers leave from is kept apart and
// dropped from time to time, and that must never reorder or lose a child.
TEST(PartsModel, ChildOrderThroughManyChanges) {
    // The model's list and a plain vector get the same operations and are compared after each
    // step, so the first step at which they part is the one reported.
    CGUIModel m;
    std::vector<int32_t> plain;
    // Follows the same rule as RemoveChild: the first occurrence goes, and an absent number is
    // ignored.
    const auto plainRemove = [&plain](int32_t n) {
        const auto at = std::find(plain.begin(), plain.end(), n);
        if (at != plain.end()) plain.erase(at);
    };
    // A fixed seed makes each run the same, so a failing step number can be reproduced.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        // The product wraps at 32 bits, and in such a generator the lowest bits repeat after short
        // cycles; the shift drops them before the remainder is taken.
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 4000; ++step) {
        // Just 60 different numbers over 4000 steps, so operations often meet numbers already in
        // the list as well as absent ones.
        const auto n = int32_t(next(60));
        switch (next(6)) {
        case 0:
        case 1:
            m.AddChild(n);
            plainRemove(n);
            plain.push_back(n);
            break;
        case 2:
            // The oldest child leaves, as when a build is released.
            if (!plain.empty()) {
                // Leaving from the front again and again is what makes the list's separately kept
                // front grow, so this case has its own share of the steps.
                const int32_t first = plain.front();
                m.RemoveChild(first);
                plainRemove(first);
            }
            break;
        case 3:
            m.RemoveChild(n);
            plainRemove(n);
            break;
        case 4: {
            // Yields -1 up to and including the count: with 5 children, next(7) gives 0 to 6 and
            // the index is -1 to 5. Both out-of-range ends of MoveChild are thus exercised.
            const auto index = int32_t(next(uint32_t(plain.size()) + 2)) - 1;
            const auto at = std::find(plain.begin(), plain.end(), n);
            if (at != plain.end()) {
                // The index is compared with the size before the erase. For 3 children and index
                // 3, inserting into the remaining two at position 3 would be past the end, so the
                // number is appended instead.
                if (size_t(std::max(index, 0)) >= plain.size()) {
                    plain.erase(at);
                    plain.push_back(n);
                } else {
                    plain.erase(at);
                    plain.insert(plain.begin() + std::max(index, 0), n);
                }
            }
            // Also called when the number is absent, where both lists must stay as they are.
            m.MoveChild(n, index);
            break;
        }
        default:
            // A listed-twice number, as a damaged record can give.
            m.Children.push_back(n);
            // Going around AddChild leaves the earlier occurrence in place, so later steps run on
            // lists with repeated numbers.
            plain.push_back(n);
            break;
        }
        // Order is checked first, then membership: a number listed twice must still be reported as
        // present after one occurrence has been removed.
        ASSERT_EQ(m.Children, plain) << step;
        ASSERT_EQ(m.Children.Contains(n), std::find(plain.begin(), plain.end(), n) != plain.end()) << step;
    }
}

// A parent of n children is built and emptied, in either order, in a few
// steps a child: the lists were walked whole at every add, and 100,000
// components of an activity took seconds to make.
TEST(PartsModel, ManyChildrenCostAFewStepsEach) {
    constexpr int32_t kChildren = 20000;
    for (const bool backwards : {false, true}) {
        CGUIModel m;
        // The counter belongs to the class and keeps running, so only the difference from this
        // point counts for the pass.
        const uint64_t before = CChildNumbers::Visits();
        for (int32_t i = 1; i <= kChildren; ++i) m.AddChild(i);
        // Backwards removes 20000 first and 1 last; forwards removes from the front.
        for (int32_t i = 1; i <= kChildren; ++i) m.RemoveChild(backwards ? kChildren + 1 - i : i);
        // 20,000 adds and 20,000 removals may visit 80,000 entries in total. Walking the whole
        // list at each add alone would take about 200 million visits.
        EXPECT_LE(CChildNumbers::Visits() - before, uint64_t(4) * kChildren) << backwards;
        EXPECT_TRUE(m.Children.empty());
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            // A last line without its ending is marked, so it cannot match an expected line.
            // "a\r\nb" gives "a" and "b<no CR LF>", while text that ends in CR LF gives no extra
            // empty line.
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

partsengine::SDumpContext NamesContext() {
    partsengine::SDumpContext context;
    context.NumberToName = [](int32_t number) -> std::string {
        if (number == 0) return "";
        // One link name contains a quote and a backslash so that the dump has to escape both.
        // NumbersContext maps the same name back to 101, so the two must be changed together.
        if (number == 101) return "clip\"per\\";
        return "c" + std::to_string(number);
    };
    return context;
}

TEST(PartsModel, DumpIs43LinesInOrder) {
    const CPartsTestHost host(1280, 720, 1.0f, true);
    CGUIModel m;
    ASSERT_TRUE(LoadModel(m, 48, partstools::ModelRecord(DistinctSpec(), 48)));
    // The record's own strings have nothing to escape, so a quote and a line feed are put in after
    // the load. The line feed must appear as backslash and n, or the remark would spread over two
    // lines.
    m.SoundNames[2] = "on\"cursor";
    m.Remark = "two\nlines";
    // Text already in the output must stay: the dump appends, and the six characters are cut off
    // before splitting.
    std::string out = "before";
    ASSERT_TRUE(m.DumpText("\t", out, NamesContext()));
    ASSERT_EQ(out.substr(0, 6), "before");
    const std::vector<std::string> lines = SplitLines(out.substr(6));
    const std::vector<std::string> expected = {
        "坐标 = [1.500000, -2.250000, 7]",
        "原点坐标 = [3, -4]",
        "原点坐标模式 = 5",
        "上下反转 = 1",
        "左右反转 = 1",
        "显示 = 0",
        "エディタ上显示 = 0",
        "文本内容窗口显示連動 = 1",
        "文本内容窗口視覚效果連動 = 1",
        "アルファ = 128",
        "加算色 = [1, 2, 3]",
        "減算色模式 = 1",
        "乗算色 = [10, 20, 30]",
        "描画フィルタ = 2",
        "放大縮小 = [0.500000, 2.000000]",
        "回転 = [10.000000, 20.000000, 30.000000]",
        "显示領域 = [5, 6, 70, 80]",
        "クリップ領域 = [1, 9, 8, 7, 6]",
        "マージン = [1, 2, 3, 4]",
        "アルファクリッパー = \"clip\\\"per\\\\\"",
        "オン光标显示連動 = \"c102\"",
        "滚动Ｘ坐标連動 = \"c103\"",
        "滚动Ｙ坐标連動 = \"c104\"",
        "滚动アルファ連動 = \"c105\"",
        "检查ボックス显示連動 = \"c106\"",
        "テクスチャフィルタリング = 0",
        "テクスチャアドレッシング = 1",
        "ミップ地图 = 1",
        "点击许可 = 1",
        "オン光标透過 = 1",
        "ドラッグ = 1",
        "スワイプ = 6",
        "注視点更新 = 1",
        "アンカー = [1, 0, 1, 1]",
        "鼠标光标ピクセル判定 = 1",
        "坐标をレートとして認識する = 1",
        "更新のロック = 2",
        "ホイール生效 = 1",
        "オン光标效果音 = \"on\\\"cursor\"",
        "点击效果音 = \"click\"",
        "备注 = \"two\\nlines\"",
        "テクスチャサスペンド = 1",
        "スピードアップ生效 = 0",
    };
    // Stops the test on a wrong count, since the loop below indexes lines by the positions of the
    // expected list.
    ASSERT_EQ(lines.size(), 43u);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], "\t" + Cp(expected[i])) << "line " << i + 1;
}

partsengine::SEXReadContext NumbersContext(std::vector<std::string>* asked = nullptr) {
    partsengine::SEXReadContext context;
    context.NameToNumber = [asked](const std::string& name) -> int32_t {
        // Records names in the order they are looked up. The pointer is captured, so the caller's
        // vector has to outlive the context.
        if (asked) asked->push_back(name);
        if (name.empty()) return 0;
        // Must come before the general rule: this name also starts with 'c', and std::stoi would
        // throw on the rest of it.
        if (name == "clip\"per\\") return 101;
        return name[0] == 'c' ? std::stoi(name.substr(1)) : -1;
    };
    return context;
}

TEST(PartsModel, AnEmptyDefinitionGivesTheEXDefaults) {
    const CPartsTestHost host;
    CGUIModel m;
    // The values set here belong to fields the definition has no keys for; they differ from a new
    // model's, so a load that reset them would be caught.
    m.ReservedA = 5;
    m.Focusable = false;
    m.ParentNumber = 8;
    m.Children = {1};
    m.SoundNames[0] = "kept";
    std::vector<std::string> asked;
    ASSERT_TRUE(m.LoadEX(common::CEXTreeReader(), NumbersContext(&asked)));
    // A missing key does not give the constructor's value: Alpha is 255 in a new model but 0 here,
    // and Show, OriginType and the multiply colour differ in the same way.
    EXPECT_EQ(m.Alpha, 0);
    EXPECT_FALSE(m.Show);
    EXPECT_EQ(m.ScaleX, 0.0f);
    EXPECT_EQ(m.ScaleY, 0.0f);
    EXPECT_EQ(m.MulColorR, 0);
    EXPECT_EQ(m.OriginType, 0);
    EXPECT_EQ(m.TextureFilterType, 0);
    EXPECT_TRUE(m.ShowOnEditor);
    EXPECT_TRUE(m.SpeedUp);
    EXPECT_FALSE(m.ClipEnable);
    EXPECT_EQ(m.SoundNames[2], "");
    // The six links each go through the context, also when absent.
    EXPECT_EQ(asked, std::vector<std::string>(6, ""));
    // Fields without EX keys stay.
    EXPECT_EQ(m.ReservedA, 5);
    // SoundNames is split: index 2 has a key and came out empty above, while index 0 has none and
    // keeps its text.
    EXPECT_FALSE(m.Focusable);
    EXPECT_EQ(m.ParentNumber, 8);
    EXPECT_EQ(m.Children, std::vector<int32_t>{1});
    EXPECT_EQ(m.SoundNames[0], "kept");
}

TEST(PartsModel, ADumpReadsBackAsAnEXDefinition) {
    const CPartsTestHost host(1280, 720, 1.0f, true);
    CGUIModel m;
    ASSERT_TRUE(LoadModel(m, 48, partstools::ModelRecord(DistinctSpec(), 48)));
    // A two-byte character whose second byte is a backslash, quotes, a line
    // feed and backslashes in the quoted values.
    m.SoundNames[2] = Cp("音") + "\x95\x5C" + "\"x\"";
    m.SoundNames[3] = "a\\b";
    m.Remark = "one\ntwo";
    // The "T" line opens the definition, and the "*\t" indent makes each dumped line an entry
    // below it, which is how FindEXData can find the tree by that name.
    std::string text = "T\r\n";
    ASSERT_TRUE(m.DumpText("*\t", text, NamesContext()));
    const common::CInterfacePtr<IEXReader> source = exfile::CreateTextEXReader(text.data(), text.size());
    ASSERT_TRUE(source.IsValid());
    const common::CEXTreeReader tree(common::FindEXData(source, "T"));
    ASSERT_NE(tree.Get(), nullptr);

    // A new model is read into, so matches with the record's non-default values have to come from
    // the text.
    CGUIModel read;
    ASSERT_TRUE(read.LoadEX(tree, NumbersContext()));
    // Exact comparison works because the dump writes six decimals and values such as 1.5 and -2.25
    // fit in them; a value like 1/3 would not come back equal.
    EXPECT_EQ(read.PosX, m.PosX);
    EXPECT_EQ(read.PosY, m.PosY);
    EXPECT_EQ(read.PosZ, m.PosZ);
    EXPECT_EQ(read.OriginType, m.OriginType);
    EXPECT_EQ(read.Show, m.Show);
    EXPECT_EQ(read.ShowOnEditor, m.ShowOnEditor);
    EXPECT_EQ(read.Alpha, m.Alpha);
    EXPECT_EQ(read.AddColorB, m.AddColorB);
    EXPECT_EQ(read.SubColorMode, m.SubColorMode);
    EXPECT_EQ(read.MulColorG, m.MulColorG);
    EXPECT_EQ(read.ScaleY, m.ScaleY);
    EXPECT_EQ(read.AngleZ, m.AngleZ);
    EXPECT_EQ(read.AreaWidth, m.AreaWidth);
    EXPECT_EQ(read.ClipEnable, m.ClipEnable);
    EXPECT_EQ(read.ClipY, m.ClipY);
    EXPECT_EQ(read.Margin, m.Margin);
    // The number became a name through NamesContext and a number again through NumbersContext,
    // with its quote and backslash escaped in between.
    EXPECT_EQ(read.AlphaClipper, 101);
    EXPECT_EQ(read.CheckBoxShowLink, 106);
    EXPECT_EQ(read.TextureFilterType, m.TextureFilterType);
    EXPECT_EQ(read.TextureAddressType, m.TextureAddressType);
    EXPECT_EQ(read.Swipe, m.Swipe);
    EXPECT_EQ(read.Anchor, m.Anchor);
    EXPECT_EQ(read.UpdateLock, m.UpdateLock);
    EXPECT_EQ(read.WheelEnable, m.WheelEnable);
    // Writer and reader must both step over a two-byte character whole. Taking its second byte,
    // 0x5C, for an escape would damage the character and the quote handling after it.
    EXPECT_EQ(read.SoundNames[2], m.SoundNames[2]);
    EXPECT_EQ(read.SoundNames[3], m.SoundNames[3]);
    EXPECT_EQ(read.Remark, m.Remark);
    EXPECT_EQ(read.TextureSuspend, m.TextureSuspend);
    EXPECT_EQ(read.SpeedUp, m.SpeedUp);
}

}  // namespace
}  // namespace partstest
