// The GUI state image through the engine: script arrays plain and
// compressed, the scene with its layers, components, user values, messages
// and script numbers, the filtered image, single components, and images
// that are short, old, oversized or damaged at any byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cg/sprites/sprite.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "graphics/surface_factory.h"
#include "parts/core/event_args.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "support/log_capture.h"
#include "main_ex_scope.h"
#include "parts_core_fixture.h"
#include "support/fake_int_array.h"
#include "tools/parts/message_list_writer.h"
#include "tools/parts/model_record_writer.h"

namespace partstest {
namespace {

using namespace partsengine;
using partstools::CTestView;
using testsupport::CFakeIntArray;

class GUIStateImage : public ::testing::Test {
protected:
    void SetUp() override {
        partstools::RegisterTestViewsForAllTypes();
        engine = std::make_unique<CGUIEngine>();
        ASSERT_TRUE(engine->Init());
    }
    void TearDown() override {
        engine.reset();
        ResetViewTypes();
    }
    // A layer with a parent and two children, user values, a click queued.
    void Populate(CGUIEngine& target) {
        CGUIScene& scene = target.GetMainScene();
        scene.GetStack().GetTopController();
        const auto parent = scene.GetComponent(10);
        for (const int32_t child : {12, 11}) {
            scene.GetComponent(child);
            ASSERT_TRUE(parent->AttachChild(child));
            parent->GetModel().AddChild(child);
        }
        parent->ViewAs<CTestView>()->value = 42;
        parent->ViewAs<CTestView>()->label = "parent";
        scene.SetUserValues(11, 7, 8);
        SMouseClickEventArgs click(1, 2, 3);
        scene.GetMessages().OnEvent(scene.GetComponent(11).get(), &click);
        target.GetScriptIds().ReserveID(5);
        target.GetScriptIds().ReserveID(9);
    }
    // What a reader of the scene sees.
    std::string Describe(CGUIEngine& target) {
        CGUIScene& scene = target.GetMainScene();
        std::string text = scene.DumpMessages(true) + "|";
        scene.ForEachComponent([&](const std::shared_ptr<CGUIComponent>& c) {
            text += std::to_string(c->GetNumber()) + ":" + std::to_string(c->GetModel().ParentNumber) + ":" +
                    std::to_string(c->GetModel().ReservedA) + ":";
            for (const int32_t child : c->GetModel().Children) text += std::to_string(child) + ",";
            text += std::to_string(c->ViewAs<CTestView>()->value) + c->ViewAs<CTestView>()->label + ";";
        });
        text += "|" + std::to_string(scene.GetStack().GetCount()) + "|" +
                std::to_string(target.CreateScriptId()) + "," + std::to_string(target.CreateScriptId());
        return text;
    }
    // Runs a frame and attaches a new component to a layer.
    void ExpectWorking(CGUIEngine& target) {
        target.UpdateFrame(16, 16, true, 1.0f, 1.0f);
        const auto fresh = target.GetComponent(77);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh->GetLayerRoot(), nullptr);
        target.UpdateFrame(16, 16, true, 1.0f, 1.0f);
    }

    CPartsTestHost host;
    CMainEXFileScope mainEX;
    std::unique_ptr<CGUIEngine> engine;
};

TEST_F(GUIStateImage, TheSceneComesBackPlainAndCompressed) {
    Populate(*engine);
    const std::string before = [&] {
        CGUIEngine copy;
        Populate(copy);
        return Describe(copy);
    }();
    for (const bool compress : {false, true}) {
        CFakeIntArray array;
        ASSERT_TRUE(engine->SaveGUIState(&array, compress));
        EXPECT_EQ(array.items[0] != 0, compress);
        EXPECT_GT(engine->imageSizeHint, 0);
        CGUIEngine loaded;
        ASSERT_TRUE(loaded.LoadGUIState(&array)) << compress;
        EXPECT_EQ(Describe(loaded), before) << compress;
        ExpectWorking(loaded);
    }
}

TEST_F(GUIStateImage, AGUISavedWithoutALayerLoadsBackEqual) {
    engine->GetComponent(3);  // pushes a layer: start from a fresh engine
    CGUIEngine bare;
    EXPECT_EQ(bare.GetMainScene().GetStack().GetCount(), 0u);
    CFakeIntArray array;
    ASSERT_TRUE(bare.SaveGUIState(&array, true));
    CGUIEngine loaded;
    ASSERT_TRUE(loaded.LoadGUIState(&array));
    CGUIEngine reference;
    EXPECT_EQ(Describe(loaded), Describe(reference));
    ExpectWorking(loaded);
}

// A compressed image declares at most 256 times the bytes its array holds
// after element 0, and 1 MiB whatever they are: a stream of zeros padded
// with zero words to the array's size, at the bound and a word short of it.
TEST_F(GUIStateImage, ADeclaredSizeFollowsTheArraysSize) {
    constexpr int64_t kMiB = int64_t(1) << 20;
    struct SCase {
        const char* name;
        int64_t declared;
        int32_t words;  // after element 0; 0: the stream's own
        bool loads;
    };
    const SCase cases[] = {
        {"4 MiB in 16 KiB", 4 * kMiB, 4096, true},
        {"4 MiB in a word less", 4 * kMiB, 4095, false},
        {"1 MiB in a tight stream", kMiB, 0, true},
        {"1 MiB and a byte in a tight stream", kMiB + 1, 0, false},
    };
    testsupport::CLogCapture capture;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> zeros(size_t(c.declared), 0);
        const common::CInterfacePtr<ICompressor> best = quibb::CreateZlibCompressor(2);
        const common::CInterfacePtr<IMemory> packed(best->Compress(zeros.data(), int(zeros.size())));
        const int32_t streamWords = (packed->GetSize() + 3) / 4;
        const int32_t words = c.words == 0 ? streamWords : c.words;
        ASSERT_LE(streamWords, words);
        CFakeIntArray array;
        array.items.assign(size_t(words) + 1, 0);
        array.items[0] = int32_t(c.declared);
        std::memcpy(array.items.data() + 1, packed->GetBuffer(), size_t(packed->GetSize()));
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadStateBlob(&array, bytes), c.loads);
        if (c.loads) {
            EXPECT_EQ(bytes, zeros);
            EXPECT_EQ(capture.All(), "");
        } else {
            EXPECT_TRUE(bytes.empty());
            const int64_t limit = StateImageLimit(int64_t(words) * 4);
            EXPECT_LT(limit, c.declared);
            EXPECT_EQ(capture.All(), common::Format(messages::Text(messages::Id::PartsStateImageTooLarge),
                                                    int32_t(c.declared >> 10), int32_t(limit >> 10)) +
                                         "\n");
        }
        capture.log.texts.clear();
    }
}

// Zeros pack the tightest an image can (about 1000 to 1): what the writer
// makes of them reads back, and what the reader counts (a plain image's
// whole words, a compressed one's declared bytes) with the charge fits the
// load's limit, which is the floor of every load whatever the array's size.
// At that limit an image is written and loads; a byte past it the writer
// refuses it and leaves the array as it was, so the loader never sees it.
TEST_F(GUIStateImage, TheTightestImagesTheWriterMakesReadBack) {
    constexpr int64_t kMiB = int64_t(1) << 20;
    constexpr int64_t kFloor = int64_t(common::kLoadCostFloor);
    enum class EChargeKind {
        Fixed,
        WordsAtLimit,  // a plain image's whole words and the charge make the limit
        WordsPast,     // a byte past it
        BytesAtLimit,  // the image's own bytes and the charge make the limit
    };
    struct SCase {
        int64_t size;
        EChargeKind kind;
        int64_t charge;  // for Fixed
    };
    const SCase cases[] = {
        {kMiB, EChargeKind::Fixed, 0},
        {kMiB, EChargeKind::WordsAtLimit, 0},
        {kMiB, EChargeKind::WordsPast, 0},
        {kMiB, EChargeKind::Fixed, 300 * kMiB},
        {kMiB + 1, EChargeKind::Fixed, 0},
        {kMiB + 1, EChargeKind::WordsAtLimit, 0},
        {kMiB + 1, EChargeKind::WordsPast, 0},
        {kMiB + 1, EChargeKind::BytesAtLimit, 0},
        {kMiB + 3, EChargeKind::BytesAtLimit, 0},
        {16 * kMiB, EChargeKind::Fixed, 0},
        {16 * kMiB, EChargeKind::WordsAtLimit, 0},
        {16 * kMiB, EChargeKind::WordsPast, 0},
        {16 * kMiB, EChargeKind::Fixed, 300 * kMiB},
    };
    for (const SCase& c : cases) {
        const int64_t words = (c.size + 3) / 4 * 4;
        const int64_t charge = c.kind == EChargeKind::Fixed          ? c.charge
                               : c.kind == EChargeKind::WordsAtLimit ? kFloor - words
                               : c.kind == EChargeKind::WordsPast    ? kFloor - words + 1
                                                                     : kFloor - c.size;
        for (const bool compress : {true, false}) {
            SCOPED_TRACE(std::to_string(c.size) + " bytes, charge " + std::to_string(charge) +
                         (compress ? ", compressed" : ", plain"));
            const std::vector<uint8_t> zeros(size_t(c.size), 0);
            const int64_t counted = compress ? c.size : words;
            CFakeIntArray array;
            array.items = {0, 5};
            const bool written = compress ? WriteStateBlobCompressed(&array, zeros, charge)
                                          : WriteStateBlobPlain(&array, zeros, charge);
            EXPECT_EQ(written, counted + charge <= kFloor);
            if (!written) {
                EXPECT_EQ(array.items, (std::vector<int32_t>{0, 5}));
                continue;
            }
            const int64_t held = int64_t(array.items.size() - 1) * 4;
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(ReadStateBlob(&array, bytes));
            // Charged as a load charges it.
            {
                const CStateChargeScope load(kMaxStateImageSize);
                EXPECT_TRUE(ChargeState(int64_t(bytes.size())) && ChargeState(charge));
            }
            if (compress) {
                // Padded where the stream packs tighter than a reader takes.
                EXPECT_GE(StateImageLimit(held), c.size);
            } else {
                // A plain image's padding would count against the limit.
                EXPECT_EQ(held, words);
            }
            bytes.resize(size_t(c.size));
            EXPECT_EQ(bytes, zeros);
        }
    }
    for (const bool compress : {true, false}) {
        CFakeIntArray array;
        array.items = {0, 5};
        const std::vector<uint8_t> zeros(size_t(1) << 20, 0);
        const int64_t charge = kMaxStateImageSize - int64_t(zeros.size()) + 1;
        EXPECT_FALSE(compress ? WriteStateBlobCompressed(&array, zeros, charge)
                              : WriteStateBlobPlain(&array, zeros, charge));
        EXPECT_EQ(array.items, (std::vector<int32_t>{0, 5}));
    }
}

// What a load makes is charged with the image's unpacked bytes against the
// floor of every load, however large its array: the engine's own save of a
// GUI of forms that stays under it loads back; one of forms that make more
// is refused by the writer, the array kept; its image held in an array as a
// writer that counted nothing would leave it (its file's size says nothing
// of it) is refused by the load with a line naming the image, the figure
// and the limit, leaving the scene as any failed load leaves it.
TEST_F(GUIStateImage, WhatALoadMakesStaysWithinTheArraysLimit) {
    CGUIScene& scene = engine->GetMainScene();
    scene.GetStack().GetTopController();
    // Forms are charged at what the real form makes (its scroll bars and
    // grips, about 170 KB) for a record of about 300 bytes, the most a
    // record makes: 1,400 of them stay under 256 MiB, 1,600 pass it.
    constexpr int32_t kFewerForms = 1400;
    constexpr int32_t kForms = 1600;
    static_assert(int64_t(kFewerForms) * 180000 < int64_t(common::kLoadCostFloor));
    static_assert(int64_t(kForms) * 170000 > int64_t(common::kLoadCostFloor));
    const auto addForms = [&scene](int32_t from, int32_t to) {
        for (int32_t number = from; number <= to; ++number) {
            const auto component = scene.GetComponent(number);
            component->GetFormView();
            component->ViewAs<CTestView>()->value = number;
        }
    };
    // The tree and the messages; the script numbers the description takes
    // are left out.
    const auto tree = [this](CGUIEngine& target) {
        const std::string text = Describe(target);
        return text.substr(0, text.rfind('|'));
    };
    addForms(1, kFewerForms);
    const std::string fewer = tree(*engine);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed, under the limit" : "plain, under the limit");
        CFakeIntArray array;
        ASSERT_TRUE(engine->SaveGUIState(&array, compress));
        testsupport::CLogCapture capture;
        CGUIEngine loaded;
        ASSERT_TRUE(loaded.LoadGUIState(&array));
        EXPECT_EQ(tree(loaded), fewer);
        EXPECT_EQ(capture.All(), "");
    }
    addForms(kFewerForms + 1, kForms);
    fileimage::CFileImageMaker image;
    image.WriteInt32(kGUIDataVersion);
    {
        const CStateChargeScope counting;
        ASSERT_TRUE(scene.Save(image, false));
        EXPECT_GT(counting.Total(), int64_t(common::kLoadCostFloor));
    }
    engine->GetScriptIds().Save(image);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed, past the limit" : "plain, past the limit");
        CFakeIntArray kept;
        kept.items = {0, 5};
        EXPECT_FALSE(engine->SaveGUIState(&kept, compress));
        EXPECT_EQ(kept.items, (std::vector<int32_t>{0, 5}));

        CFakeIntArray array;
        ASSERT_TRUE(compress ? WriteStateBlobCompressed(&array, image.GetVector())
                             : WriteStateBlobPlain(&array, image.GetVector()));
        testsupport::CLogCapture capture;
        CGUIEngine target;
        Populate(target);
        EXPECT_FALSE(target.LoadGUIState(&array));
        const int64_t limit = kMaxStateImageSize;
        EXPECT_EQ(limit, int64_t(common::kLoadCostFloor));
        const std::string prefix = common::Format(messages::Text(messages::Id::PartsStateImageMakesTooMuch), 0,
                                                  int32_t(limit >> 10));
        const std::string logged = capture.All();
        // The figure is what was counted when the limit was passed.
        EXPECT_EQ(logged.rfind(prefix.substr(0, prefix.find("0KB")), 0), 0u) << logged;
        EXPECT_NE(logged.find(prefix.substr(prefix.find("0KB") + 1)), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        CGUIScene& failed = target.GetMainScene();
        EXPECT_FALSE(failed.IsNumberInUse(1));
        EXPECT_FALSE(failed.IsNumberInUse(11));
        EXPECT_FALSE(failed.GetMessages().HasMessage());
        ASSERT_NE(failed.GetStack().GetBaseController(), nullptr);
        ExpectWorking(target);
    }
}

// The load charges what the writer counted, strings included, copied
// inside a record (a component's sound) or outside any (the layers' click
// sound): under the writer's figure the scene loads, a byte short of it it
// is refused.
TEST_F(GUIStateImage, TheLoadChargesWhatTheWriterCounted) {
    Populate(*engine);
    CGUIScene& scene = engine->GetMainScene();
    scene.GetStack().SetClickSoundName(std::string(1000, 'c'));
    scene.GetComponent(10)->GetModel().SoundNames[1] = std::string(1000, 's');
    fileimage::CFileImageMaker maker;
    int64_t written = 0;
    {
        const CStateChargeScope charge;
        ASSERT_TRUE(scene.Save(maker, false));
        written = charge.Total();
    }
    for (const int64_t limit : {written, written - 1}) {
        SCOPED_TRACE(limit);
        CGUIEngine target;
        fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
        reader.SetCopyGuard(StateCopyGuard());
        const CStateChargeScope charge(limit);
        EXPECT_EQ(target.GetMainScene().Load(kGUIDataVersion, reader), limit == written);
    }
}

// Arrays written before the writer padded for what loading makes hold a
// few KB for a handful of forms that make MBs, far past their own share:
// they load, as any image that makes less than the floor of every load.
TEST_F(GUIStateImage, AnUnpaddedImageOfAFewFormsStillLoads) {
    CGUIScene& scene = engine->GetMainScene();
    scene.GetStack().GetTopController();
    constexpr int32_t kForms = 10;
    for (int32_t number = 1; number <= kForms; ++number) {
        const auto component = scene.GetComponent(number);
        component->GetFormView();
        component->ViewAs<CTestView>()->value = number;
    }
    CFakeIntArray saved;
    ASSERT_TRUE(engine->SaveGUIState(&saved, false));
    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadStateBlob(&saved, image));
    const std::string before = Describe(*engine);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        // As an older writer left it: no charge to pad for.
        CFakeIntArray array;
        ASSERT_TRUE(compress ? WriteStateBlobCompressed(&array, image) : WriteStateBlobPlain(&array, image));
        const int64_t held = int64_t(array.items.size() - 1) * 4;
        EXPECT_GT(kForms * ComponentRecordCharge(viewtype::kForm, 0), StateImageLimit(held));
        testsupport::CLogCapture capture;
        CGUIEngine loaded;
        ASSERT_TRUE(loaded.LoadGUIState(&array));
        EXPECT_EQ(capture.All(), "");
        EXPECT_EQ(Describe(loaded), before);
    }
}

TEST_F(GUIStateImage, ArraysThatAreShortOldOrOversizedFail) {
    CFakeIntArray one;
    one.items = {0};
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadStateBlob(&one, bytes));
    EXPECT_FALSE(ReadStateBlob(nullptr, bytes));

    // Element 0 of 0: the bytes as they are, padding included.
    CFakeIntArray plain;
    plain.items = {0, 0x04030201, 0x0605};
    ASSERT_TRUE(ReadStateBlob(&plain, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));

    // A declared size far beyond what the stream could hold is refused
    // before anything is allocated; one the stream does not fill exactly too.
    CFakeIntArray packed;
    ASSERT_TRUE(WriteStateBlobCompressed(&packed, std::vector<uint8_t>(100, 7)));
    ASSERT_TRUE(ReadStateBlob(&packed, bytes));
    EXPECT_EQ(bytes.size(), 100u);
    for (const int32_t declared : {INT_MAX, 99, 101, -5}) {
        CFakeIntArray bad = packed;
        bad.items[0] = declared;
        EXPECT_FALSE(ReadStateBlob(&bad, bytes)) << declared;
    }

    // Version 33 is refused and the scene stays as it was.
    Populate(*engine);
    fileimage::CFileImageMaker old;
    old.WriteInt32(33);
    old.WriteInt32(0);
    CFakeIntArray oldArray;
    ASSERT_TRUE(WriteStateBlobPlain(&oldArray, old.GetVector()));
    EXPECT_FALSE(engine->LoadGUIState(&oldArray));
    EXPECT_FALSE(CheckStateVersion(33));
    EXPECT_TRUE(CheckStateVersion(34));
    EXPECT_EQ(engine->GetMainScene().GetUserValue(11), 7);
    EXPECT_TRUE(engine->GetMainScene().GetMessages().HasMessage());
}

TEST_F(GUIStateImage, ACutImageFailsAndLeavesAWorkingScene) {
    Populate(*engine);
    CFakeIntArray array;
    ASSERT_TRUE(engine->SaveGUIState(&array, false));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(ReadStateBlob(&array, whole));
    CGUIEngine target;
    // Each length whose padding to whole elements stays short of the image
    // (the script numbers come last).
    for (size_t n = 0; (n + 3) / 4 * 4 < whole.size(); n += (n < 64 ? 1 : 7)) {
        CFakeIntArray cut;
        ASSERT_TRUE(WriteStateBlobPlain(&cut, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n))));
        if (n == 0) cut.items = {0, 0};
        EXPECT_FALSE(target.LoadGUIState(&cut)) << n;
        ASSERT_NE(target.GetMainScene().GetStack().GetBaseController(), nullptr) << n;
    }
    ExpectWorking(target);
    ASSERT_TRUE(target.LoadGUIState(&array));
    CGUIEngine reference;
    Populate(reference);
    EXPECT_EQ(Describe(target), Describe(reference));
}

// The script numbers come last: a cut inside their record fails the load
// and leaves the engine's numbers as they were, not half of the image's.
TEST_F(GUIStateImage, ACutInTheScriptNumbersKeepsTheEnginesNumbers) {
    Populate(*engine);
    CFakeIntArray array;
    ASSERT_TRUE(engine->SaveGUIState(&array, false));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(ReadStateBlob(&array, whole));
    // Used 5 and 9, then the carried count: cut before the carried count and
    // before the last used number.
    for (const size_t cut : {size_t(4), size_t(8)}) {
        CGUIEngine target;
        ASSERT_EQ(target.CreateScriptId(), 1);
        ASSERT_EQ(target.CreateScriptId(), 2);
        CFakeIntArray shortened;
        ASSERT_TRUE(WriteStateBlobPlain(&shortened, std::vector<uint8_t>(whole.begin(), whole.end() - std::ptrdiff_t(cut))));
        EXPECT_FALSE(target.LoadGUIState(&shortened)) << cut;
        EXPECT_EQ(target.CreateScriptId(), 3) << cut;
        EXPECT_EQ(target.CreateScriptId(), 4) << cut;
        ExpectWorking(target);
    }
}

TEST_F(GUIStateImage, TheFilteredImageDropsWhatIsNotToBeSaved) {
    Populate(*engine);
    engine->GetMainScene().FindComponent(12)->GetModel().Savable = false;
    const auto below = engine->GetMainScene().GetComponent(13);
    ASSERT_TRUE(engine->GetMainScene().FindComponent(12)->AttachChild(13));
    CFakeIntArray array;
    ASSERT_TRUE(engine->SaveGUIStateNoIds(&array));
    EXPECT_NE(array.items[0], 0) << "always compressed";
    ASSERT_TRUE(engine->LoadGUIStateNoIds(&array));
    CGUIScene& second = engine->GetSecondScene();
    EXPECT_TRUE(second.IsNumberInUse(10));
    EXPECT_TRUE(second.IsNumberInUse(11));
    EXPECT_FALSE(second.IsNumberInUse(12));
    EXPECT_FALSE(second.IsNumberInUse(13)) << "below a component not to be saved";
}

TEST_F(GUIStateImage, AComponentImageKeepsTheUserValuesAndAddsNoChildTwice) {
    Populate(*engine);
    CFakeIntArray array;
    ASSERT_TRUE(engine->SaveComponentState(10, &array));
    engine->GetMainScene().SetUserValues(10, 3, 4);
    engine->GetMainScene().FindComponent(10)->ViewAs<CTestView>()->value = 1;
    ASSERT_TRUE(engine->LoadComponentState(10, &array));
    const auto parent = engine->GetMainScene().FindComponent(10);
    EXPECT_EQ(parent->GetModel().ReservedA, 3);
    EXPECT_EQ(parent->GetModel().ReservedB, 4);
    EXPECT_EQ(parent->ViewAs<CTestView>()->value, 42);
    EXPECT_EQ(parent->GetModel().Children, (std::vector<int32_t>{12, 11}));
    CFakeIntArray one;
    one.items = {0};
    EXPECT_FALSE(engine->LoadComponentState(10, &one));
}

// A component record that fails part way leaves the component as it was:
// nothing read before the failure (the other component's children, its
// view's value) stays in the tree, and frames still run.
TEST_F(GUIStateImage, AComponentImageCutShortLeavesTheComponentAsItWas) {
    Populate(*engine);
    CGUIScene& scene = engine->GetMainScene();
    fileimage::CFileImageMaker record;
    record.WriteInt32(kGUIDataVersion);
    ASSERT_TRUE(scene.SaveComponent(10, record));
    const std::vector<uint8_t> whole(record.GetData(), record.GetData() + record.GetSize());
    scene.GetComponent(20)->ViewAs<CTestView>()->value = 5;
    // The tree and the messages; the script numbers the description takes
    // are left out.
    const auto tree = [&] {
        const std::string text = Describe(*engine);
        return text.substr(0, text.rfind('|'));
    };
    const std::string before = tree();
    size_t n = 8;
    for (; (n + 3) / 4 * 4 < whole.size(); ++n) {
        CFakeIntArray cut;
        ASSERT_TRUE(WriteStateBlobPlain(&cut, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n))));
        // Near the end the padding to whole elements supplies the record's
        // last zero bytes, and the record loads.
        if (engine->LoadComponentState(20, &cut)) break;
        ASSERT_EQ(tree(), before) << n;
    }
    EXPECT_GT(n + 16, whole.size());
    ExpectWorking(*engine);
}

TEST_F(GUIStateImage, TheDebuggerImageLeadsWithTheViewSize) {
    Populate(*engine);
    fileimage::CFileImageMaker image;
    ASSERT_TRUE(engine->WriteGUIStateImage(image));
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    int32_t version = 0, width = 0, height = 0;
    ASSERT_TRUE(reader.ReadInt32(version) && reader.ReadInt32(width) && reader.ReadInt32(height));
    EXPECT_EQ(version, kGUIDataVersion);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // The rest reads as a scene.
    CGUIEngine loaded;
    ASSERT_TRUE(loaded.GetMainScene().Load(version, reader));
    ASSERT_TRUE(loaded.GetScriptIds().Load(version, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

// The debugger's image is held to what the game's load of an image of its
// size may make, and refused with the same line: a GUI of a few forms is
// written, one of forms that make more than any load may is not.
TEST_F(GUIStateImage, TheDebuggerImageIsHeldToTheLoadsLimit) {
    CGUIScene& scene = engine->GetMainScene();
    scene.GetStack().GetTopController();
    constexpr int32_t kForms = 1600;
    for (const int32_t forms : {10, kForms}) {
        SCOPED_TRACE(std::to_string(forms) + " forms");
        for (int32_t number = 1; number <= forms; ++number) scene.GetComponent(number)->GetFormView();
        testsupport::CLogCapture capture;
        fileimage::CFileImageMaker image;
        if (forms < kForms) {
            EXPECT_TRUE(engine->WriteGUIStateImage(image));
            EXPECT_EQ(capture.All(), "");
            continue;
        }
        EXPECT_FALSE(engine->WriteGUIStateImage(image));
        const int64_t limit = kMaxStateImageSize;
        EXPECT_EQ(limit, int64_t(common::kLoadCostFloor));
        const std::string line = common::Format(messages::Text(messages::Id::PartsStateImageMakesTooMuch), 0,
                                                int32_t(limit >> 10));
        const std::string logged = capture.All();
        EXPECT_NE(logged.find(line.substr(line.find("0KB") + 1)), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    }
}

// A scene image as an older engine wrote it: one component of the test view
// under a stacked layer, input disabled, and script number 77 in use.
std::vector<uint8_t> OldSceneImage(int32_t version) {
    fileimage::CFileImageMaker m;
    m.WriteInt32(version);
    m.WriteInt32(2);
    if (version >= 38) m.WriteBool(false);
    m.WriteString("click");
    m.WriteInt32(0);
    m.WriteInt32(1);
    m.WriteInt32(1);
    m.WriteInt32(5);
    partstools::WriteModelRecord(m, partstools::SModelRecordSpec(), version);
    if (version >= 47) {
        m.WriteInt32(0);
        m.WriteInt32(0);
    }
    m.WriteInt32(18);
    m.WriteInt32(9);
    m.WriteString("old");
    m.WriteInt32(0);
    for (const int32_t root : {kFirstSystemNumber, kFirstSystemNumber + 2}) {
        if (root != kFirstSystemNumber) m.WriteInt32(1);
        m.WriteInt32(root + 1);
        m.WriteInt32(root);
        m.WriteBool(true);
        m.WriteBool(false);
        m.WriteInt32(0);
        m.WriteInt32(0);
    }
    for (int list = 0; list < 2; ++list) {
        const std::vector<uint8_t> record = partstools::MessageListRecord({}, version);
        m.WriteBytes(record.data(), int64_t(record.size()));
    }
    m.WriteInt32(0);
    if (version >= 40) {
        m.WriteInt32(1);
        m.WriteInt32(77);
        m.WriteInt32(0);
    }
    return m.GetVector();
}

TEST_F(GUIStateImage, OlderImagesLoadWithTheirGates) {
    for (const int32_t version : {34, 37, 38, 39, 40, 44, 46, 47, 48}) {
        CGUIEngine loaded;
        loaded.GetScriptIds().ReserveID(1);
        CFakeIntArray array;
        ASSERT_TRUE(WriteStateBlobCompressed(&array, OldSceneImage(version)));
        ASSERT_TRUE(loaded.LoadGUIState(&array)) << version;
        CGUIControllerStack& stack = loaded.GetMainScene().GetStack();
        EXPECT_EQ(stack.IsInputEnabled(), version < 38) << version;
        EXPECT_EQ(stack.GetInputDepth(), 2);
        EXPECT_EQ(stack.GetClickSoundName(), "click");
        EXPECT_EQ(stack.GetCount(), 1u);
        ASSERT_TRUE(loaded.GetMainScene().IsNumberInUse(5)) << version;
        EXPECT_EQ(loaded.GetMainScene().FindComponent(5)->ViewAs<CTestView>()->value, 9);
        EXPECT_EQ(loaded.GetMainScene().FindComponent(5)->ViewAs<CTestView>()->label, "old");
        // From 40 on the image's script numbers replace the engine's.
        EXPECT_EQ(loaded.CreateScriptId(), version >= 40 ? 1 : 2) << version;
        ExpectWorking(loaded);
    }
}

TEST_F(GUIStateImage, TheComponentPictureImageHoldsEachSurfaceOnce) {
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    {
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(3, 2, 32));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) std::memset(surface->GetPixelAddress(x, y), 10 * y + x, 4);
        const auto part = engine->GetComponent(20);
        CTestView& view = *part->ViewAs<CTestView>();
        for (int i = 0; i < 2; ++i) {
            view.sprites[1].push_back(std::make_shared<dalvet::CSprite>());
            view.sprites[1].back()->SetSurface(surface.Get());
        }
        view.sprites[2].push_back(std::make_shared<dalvet::CSprite>());
        fileimage::CFileImageMaker image;
        ASSERT_TRUE(engine->WriteComponentPictureImage(20, image));
        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        int32_t version = 0, count = 0, width = 0, height = 0;
        uint8_t present = 0;
        ASSERT_TRUE(reader.ReadInt32(version) && reader.ReadInt32(count) && reader.ReadUInt8(present) &&
                    reader.ReadInt32(width) && reader.ReadInt32(height));
        EXPECT_EQ(count, 1) << "one surface, shown twice";
        EXPECT_EQ(present, 1);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        std::vector<uint8_t> pixels(24);
        ASSERT_TRUE(reader.ReadBytes(pixels.data(), pixels.size()));
        EXPECT_EQ(pixels[4 * 4], 11) << "row 1, column 1";
        ASSERT_TRUE(reader.ReadInt32(count) && reader.ReadUInt8(present));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(present, 0) << "a sprite without a surface";
        ASSERT_TRUE(reader.ReadInt32(count));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(reader.GetRemaining(), 0u);

        // A control writes nothing for states 2 and 3; no component, no image.
        engine->GetComponent(21)->GetButtonView();
        fileimage::CFileImageMaker control;
        ASSERT_TRUE(engine->WriteComponentPictureImage(21, control));
        EXPECT_EQ(control.GetSize(), 4u * 4);
        fileimage::CFileImageMaker none;
        EXPECT_FALSE(engine->WriteComponentPictureImage(999, none));
        EXPECT_EQ(none.GetSize(), 4u);
        EXPECT_FALSE(engine->GetMainScene().IsNumberInUse(999));
        view.sprites[1].clear();
        view.sprites[2].clear();
    }
    surfacefactory::DestroySurfaceFactory();
}

}  // namespace
}  // namespace partstest
