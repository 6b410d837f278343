// The engine-wide functions from scripts: the number pool, the GUI state in
// script arrays (both forms, refused and cut-short images, the system
// scene), hit tests and component bounds. Images the script could not make
// (old versions, cut short, random words) are put into the int array global
// between runs and handed to the loaders straight through the dispatcher.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "parts/core/gui_component.h"
#include "parts/core/gui_state_image.h"
#include "vm/vm.h"
#include "parts_script_fixture.h"
#include "parts_script_text_fixture.h"

namespace partsscripttest {
namespace {

class PartsSystemFunctions : public CPartsScriptTest {
protected:
    // A row called straight: the ints given, then the int array global.
    vant3vm::SVMValue CallWithIds(uint32_t index, const std::vector<int32_t>& ints) {
        std::vector<std::string> arguments;
        for (const int32_t value : ints) arguments.push_back(std::to_string(value));
        arguments.push_back("@8");
        return CallRow(index, arguments);
    }

    // An image of the version alone, plain.
    static std::vector<int32_t> VersionOnly(int32_t version) { return {0, version}; }

    size_t ComponentCount() { return Engine().GetMainScene().GetStack().GetRegistry().GetComponentCount(); }
};

TEST_F(PartsSystemFunctions, TheNumberPoolHandsOutTheSmallestFreeNumber) {
    RunCalls({{{}, "AllocateNumber", {1}},
              {{}, "AllocateNumber", {2}},
              {{"1"}, "ReleaseNumber", {}},
              {{}, "AllocateNumber", {1}},
              // Nothing for 0, a negative number or one never handed out.
              {{"0"}, "ReleaseNumber", {}},
              {{"-4"}, "ReleaseNumber", {}},
              {{"77"}, "ReleaseNumber", {}},
              {{}, "AllocateNumber", {3}}});
}

TEST_F(PartsSystemFunctions, TheStateSavedInEitherFormLoadsBackWithThePool) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"5", "40.0", "30.0"}, "SetComponentPos", {}},
              {{}, "AllocateNumber", {1}},
              {{}, "AllocateNumber", {2}},
              {{"@8", "0"}, "SaveGUIStateToArray", {1}},
              {{"5"}, "DeleteComponent", {}},
              {{"1"}, "ReleaseNumber", {}},
              {{"@8"}, "LoadGUIStateFromArray", {1}},
              {{"5"}, "IsComponentExist", {1}},
              {{"5", "1"}, "GetPartsCGName", {}, "red"},
              {{"5"}, "GetComponentPosX", {FloatWord(40.0f)}},
              // The pool came back with 1 and 2 in use.
              {{}, "AllocateNumber", {3}}});
    const std::vector<int32_t> plain = IdsWords();
    ASSERT_GT(plain.size(), size_t(2));
    EXPECT_EQ(plain[0], 0);
    EXPECT_EQ(plain[1], 48);

    // Compressed: element 0 is the image's byte size.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    const std::vector<int32_t> packed = IdsWords();
    ASSERT_GT(packed.size(), size_t(1));
    EXPECT_GT(packed[0], 0);
    EXPECT_LT(packed.size(), plain.size());
    Engine().GetMainScene().GetStack().GetRegistry().RemoveComponents({5});
    ASSERT_EQ(Engine().FindComponent(5), nullptr);
    ASSERT_TRUE(BoolOf(CallWithIds(863, {})));
    ASSERT_NE(Engine().FindComponent(5), nullptr);
    EXPECT_EQ(PartsViewOf(5).GetType(1), 19);
}

TEST_F(PartsSystemFunctions, ShortAndOldImagesAreRefusedAndTheSceneStays) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}}, {{}, "AllocateNumber", {1}}});
    const size_t components = ComponentCount();
    struct SCase {
        const char* what;
        uint32_t index;
        std::vector<int32_t> ints;
        std::vector<int32_t> words;
    };
    const SCase cases[] = {{"one element, main scene", 863, {}, {0}},
                           {"one element, system scene", 864, {}, {0}},
                           {"one element, component", 866, {5}, {0}},
                           {"empty", 863, {}, {}},
                           {"version 33, main scene", 863, {}, VersionOnly(33)},
                           {"version 33, system scene", 864, {}, VersionOnly(33)},
                           {"version 33, component", 866, {5}, VersionOnly(33)},
                           {"component number 0", 866, {0}, VersionOnly(48)},
                           // A declared size far above what the bytes could inflate to.
                           {"size past the cap", 863, {}, {int32_t(1) << 30, 0x12345678}}};
    for (const SCase& c : cases) {
        SetIds(c.words);
        EXPECT_FALSE(BoolOf(CallWithIds(c.index, c.ints))) << c.what;
        EXPECT_EQ(ComponentCount(), components) << c.what;
        ASSERT_NE(Engine().FindComponent(5), nullptr) << c.what;
        EXPECT_EQ(PartsViewOf(5).GetCGName(1), "red") << c.what;
    }
    // The pool is the one before the calls.
    EXPECT_EQ(Engine().CreateScriptId(), 2);
}

TEST_F(PartsSystemFunctions, AnOldImageIsReportedThroughTheMachine) {
    const size_t components = ComponentCount();
    // The report is a script error: the run stops at the refused load,
    // with the script's own error box and nothing made.
    std::vector<int32_t> expected;
    const std::string body = Body({{{"@8"}, "LoadGUIStateFromArray", {0}}}, expected);
    vm.WriteCode(Declarations("") + vmtest::Program("", body));
    ASSERT_TRUE(vm.Init());
    system.Register(kIID_IVM, static_cast<IVM*>(&vm.Vm()));
    vant3vm::CPageTable& table = vm.Vm().GetPageTable();
    idsPage = table.CreateArrayPage(vant3vm::CObjType(vant3vm::kTypeInt));
    ASSERT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), 8, idsPage));
    table.AddRef(idsPage);
    SetIds(VersionOnly(33));
    vm.RunToHalt();
    EXPECT_EQ(vm.Stack(), expected);
    EXPECT_EQ(vm.dialogs.Texts(), std::vector<std::string>{"バージョン３４未満の组件数据は加载することが出来ません"});
    EXPECT_EQ(ComponentCount(), components);
}

TEST_F(PartsSystemFunctions, AnImageCutShortLeavesAWorkingEmptyScene) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"6", "\"blue\"", "0", "1"}, "SetPartsCG", {1}},
              {{}, "AllocateNumber", {1}},
              {{"@8", "0"}, "SaveGUIStateToArray", {1}}});
    const std::vector<int32_t> full = IdsWords();
    std::vector<int32_t> cut(full.begin(), full.begin() + std::ptrdiff_t(full.size() / 2));
    SetIds(cut);
    EXPECT_FALSE(BoolOf(CallWithIds(863, {})));
    EXPECT_EQ(Engine().FindComponent(5), nullptr);
    // The pool is unchanged.
    EXPECT_EQ(Engine().CreateScriptId(), 2);
    Engine().ReleaseScriptId(2);
    // A frame runs, a new part lands under a layer, and the whole image loads.
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    const std::shared_ptr<partsengine::CGUIComponent> fresh = Engine().GetComponent(9);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->FindParent(), nullptr);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    SetIds(full);
    EXPECT_TRUE(BoolOf(CallWithIds(863, {})));
    ASSERT_NE(Engine().FindComponent(6), nullptr);
    EXPECT_EQ(PartsViewOf(6).GetCGName(1), "blue");
}

TEST_F(PartsSystemFunctions, RandomArraysNeverBreakTheLoaders) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}}, {{"@8", "1"}, "SaveGUIStateToArray", {1}}});
    const std::vector<int32_t> valid = IdsWords();
    std::mt19937 random(56);
    for (int round = 0; round < 120; ++round) {
        std::vector<int32_t> words(random() % 40);
        for (int32_t& word : words) word = int32_t(random());
        // Element 0 of every kind: plain, a small size, a huge one, negative.
        if (!words.empty()) words[0] = std::array<int32_t, 4>{0, int32_t(random() % 300), int32_t(random()), -1}[round % 4];
        // Half the rounds damage a valid image instead.
        if (round % 2 == 1) {
            words = valid;
            words[1 + random() % (words.size() - 1)] = int32_t(random());
            words.resize(1 + random() % words.size());
        }
        SetIds(words);
        const uint32_t index = std::array<uint32_t, 3>{863, 864, 866}[round % 3];
        static_cast<void>(CallWithIds(index, index == 866 ? std::vector<int32_t>{5} : std::vector<int32_t>{}));
        Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
        ASSERT_NE(Engine().GetComponent(7), nullptr) << round;
        Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    }
    SetIds(valid);
    EXPECT_TRUE(BoolOf(CallWithIds(863, {})));
}

TEST_F(PartsSystemFunctions, TheSaversRefuseAMissingArray) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}}});
    for (const uint32_t index : {861u, 862u, 863u, 864u, 865u, 866u}) {
        vant3vm::SHLLArg number;
        number.type = vant3vm::CObjType(vant3vm::kTypeInt);
        number.payload = 5;
        vant3vm::SHLLArg none;
        vant3vm::SHLLArg* args[] = {index >= 865 ? &number : &none, &none};
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, args);
        EXPECT_EQ(result.type, vant3vm::kTypeBool) << index;
        EXPECT_EQ(result.payload, 0) << index;
    }
}

TEST_F(PartsSystemFunctions, AComponentStateTakesOneComponent) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"5", "7", "8"}, "SetComponentUserId", {}},
              {{"5", "@8"}, "SaveComponentStateToArray", {1}},
              {{"5", "\"blue\"", "0", "1"}, "SetPartsCG", {1}},
              {{"5", "9", "9"}, "SetComponentUserId", {}},
              {{"5", "@8"}, "LoadComponentStateFromArray", {1}},
              {{"5", "1"}, "GetPartsCGName", {}, "red"},
              // The user values stay as they were before the load.
              {{"5"}, "GetComponentUserId", {9}},
              {{"0", "@8"}, "SaveComponentStateToArray", {0}},
              {{"0", "@8"}, "LoadComponentStateFromArray", {0}}});
    // Always compressed.
    EXPECT_GT(IdsWords().at(0), 0);
}

TEST_F(PartsSystemFunctions, AComponentStateNeverBreaksTheTree) {
    constexpr const char* kRoot = "1000010002";
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"5"}, "GetComponentParent", {1000010002}},
              {{"5", "@8"}, "SaveComponentStateToArray", {1}},
              {{kRoot}, "GetComponentChildCount", {1}},
              // The layer root refuses the record and stays as it was.
              {{kRoot, "@8"}, "LoadComponentStateFromArray", {0}},
              {{kRoot}, "GetComponentParent", {0}},
              {{kRoot}, "GetComponentChildCount", {1}},
              // The layer takes new components, draws them and hits them.
              {{"6", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"6", "300.0", "200.0"}, "SetComponentPos", {}},
              {{"6"}, "GetComponentParent", {1000010002}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"6", "310", "210", "1"}, "HitTestComponent", {1}},
              {{"6", "&0", "&1", "&2", "&3", "1"}, "GetComponentBounds", {}},
              // A child's record loaded into its parent names the parent as
              // its own parent: the parent keeps the one it had.
              {{"5", "6"}, "AddComponentChild", {}},
              {{"6", "@8"}, "SaveComponentStateToArray", {1}},
              {{"5", "@8"}, "LoadComponentStateFromArray", {1}},
              {{"5"}, "GetComponentParent", {1000010002}},
              {{"5", "50.0", "60.0"}, "SetComponentPos", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"5", "60", "70", "1"}, "HitTestComponent", {1}}});
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 200);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 2), 300);
}

// A child's image loaded into its parent: the record lists no children,
// but the child still names the parent, so it stays the parent's child and
// is drawn in the next frames wherever it goes and whatever it shows.
TEST_F(PartsSystemFunctions, AChildStaysDrawnAfterItsImageIsLoadedIntoItsParent) {
    constexpr spritestest::FrameRgba kStateLoadGreen = {20, 220, 20, 255};
    constexpr spritestest::FrameRgba kStateLoadBlack = {0, 0, 0, 255};
    RunCalls({{{"60", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"61", "\"blue\"", "0", "1"}, "SetPartsCG", {1}},
              {{"60", "61"}, "AddComponentChild", {}},
              {{"61", "@8"}, "SaveComponentStateToArray", {1}},
              {{"60", "@8"}, "LoadComponentStateFromArray", {1}},
              {{"61"}, "GetComponentParent", {60}},
              {{"60"}, "GetComponentChildCount", {1}},
              {{"60", "0"}, "GetComponentChildAt", {61}},
              {{"61", "300.0", "300.0"}, "SetComponentPos", {}},
              {{"61", "\"green\"", "0", "1"}, "SetPartsCG", {1}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}}});
    const std::vector<uint8_t> frame = DrawFrame();
    // 60 now shows 61's blue picture at the origin, and 61 its green one.
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 10, 10), {20, 20, 220, 255}));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 310, 310), kStateLoadGreen));
    EXPECT_TRUE(spritestest::ColourNear(FramePixel(frame, 290, 290), kStateLoadBlack));
}

TEST_F(PartsSystemFunctions, TheSystemSceneTakesTheNoIdsImage) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{}, "AllocateNumber", {1}},
              {{"@8"}, "SaveGUIStateNoIdsToArray", {1}},
              {{"@8"}, "LoadSystemSceneStateFromArray", {1}},
              // Hidden in the system scene only.
              {{"5", "0"}, "SetSystemComponentShow", {}},
              {{"5"}, "IsComponentShow", {1}},
              // A number only the main scene has: nothing.
              {{"6", "0"}, "SetComponentShow", {}},
              {{"6", "1"}, "SetSystemComponentShow", {}},
              {{"6"}, "IsComponentShow", {0}}});
    EXPECT_GT(IdsWords().at(0), 0);
    std::shared_ptr<partsengine::CGUIComponent> shown = Engine().FindComponentByNumber(5);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->GetModel().Show);
    EXPECT_EQ(Engine().FindComponentByNumber(6), nullptr);
    // A component never outlives its scene.
    shown.reset();
    // Recreated, the system scene has none of its components.
    static_cast<void>(CallRow(856, {}));
    EXPECT_EQ(Engine().FindComponentByNumber(5), nullptr);
    static_cast<void>(CallRow(858, {"5", "1"}));
    EXPECT_EQ(Engine().FindComponentByNumber(5), nullptr);
}

TEST_F(PartsSystemFunctions, HitTestsAndBounds) {
    RunCalls({// A fresh number is made by the hit test.
              {{"30", "0", "0", "1"}, "HitTestComponent", {0}},
              {{"30"}, "IsComponentExist", {1}},
              {{"0", "0", "0", "1"}, "HitTestComponent", {0}},
              {{"31", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"31", "100.0", "50.0"}, "SetComponentPos", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}},
              {{"31", "110", "60", "1"}, "HitTestComponent", {1}},
              {{"31", "90", "60", "1"}, "HitTestComponent", {0}},
              {{"31", "&0", "&1", "&2", "&3", "1"}, "GetComponentBounds", {}},
              // A number that names nothing: zeros over what the
              // references held, and nothing is made.
              {{"31", "&4", "&5", "&6", "&7", "1"}, "GetComponentBounds", {}},
              {{"32", "&4", "&5", "&6", "&7", "1"}, "GetComponentBounds", {}},
              {{"32"}, "IsComponentExist", {0}}});
    // Top, bottom, left, right of the 40 x 20 picture at (100, 50).
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 50);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 70);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 2), 100);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 3), 140);
    for (int32_t slot = 4; slot < 8; ++slot) EXPECT_EQ(vmtest::GlobalSlot(vm, slot), 0) << slot;
}

// A control draws through its children's parts, with faces built as the
// runtime builds them: its bounds are theirs, whatever the kind, once a
// frame has laid them out.
using PartsControlBounds = CPartsScriptTextTest;

TEST_F(PartsControlBounds, EachControlIsBoundedByItsPartsSprites) {
    struct SCase {
        const char* setter;
        int32_t bottom;
    };
    // Each 160 x 40 at (100, 100); the list box builds its rows over at
    // least 64 pixels and draws that height.
    const SCase cases[] = {{"SetButtonSize", 140},      {"SetCheckBoxSize", 140},     {"SetVScrollbarSize", 140},
                           {"SetHScrollbarSize", 140},  {"SetTextBoxSize", 140},      {"SetListBoxSize", 164},
                           {"SetComboBoxSize", 140},    {"SetMultiTextBoxSize", 140}, {"SetSpinBoxSize", 140},
                           {"SetVSliderBarSize", 140},  {"SetHSliderBarSize", 140},   {"SetPanelSize", 140},
                           {"SetFormSize", 140}};
    std::vector<SScriptCall> calls;
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
        const std::string n = std::to_string(41 + i);
        calls.push_back({{n, "160", "40"}, cases[i].setter, {}});
        calls.push_back({{n, "100.0", "100.0"}, "SetComponentPos", {}});
    }
    calls.push_back({{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}});
    // The script's own call for the first; the engine's for every one.
    calls.push_back({{"41", "&0", "&1", "&2", "&3", "1"}, "GetComponentBounds", {}});
    RunCalls(calls);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 0), 100);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 1), 140);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 2), 100);
    EXPECT_EQ(vmtest::GlobalSlot(vm, 3), 260);
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
        int32_t top = 0, bottom = 0, left = 0, right = 0;
        Engine().GetComponentScreenBounds(41 + i, top, bottom, left, right, 1);
        // Top, bottom, left, right.
        EXPECT_EQ((std::array<int32_t, 4>{top, bottom, left, right}),
                  (std::array<int32_t, 4>{100, cases[i].bottom, 100, 260}))
            << cases[i].setter;
    }
}

}  // namespace
}  // namespace partsscripttest
