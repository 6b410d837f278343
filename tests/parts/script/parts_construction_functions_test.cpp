// Constructed pictures from scripts: steps passed as four script arrays and
// read back, the default step, arrays of every wrong shape refused without a
// read or write, and a picture built now and on the construction worker.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "parts/construction/construction_cache.h"
#include "parts/core/construction_service.h"
#include "parts/sprites/construction_sprite.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

using spritestest::ColourNear;

// Globals 9 to 15 after the int array global: the step's floats, texts and
// points, then the four arrays a step is read back into.
constexpr const char* kArrayGlobals =
    "global array<float> floats\nglobal array<string> texts\nglobal array<int> points\n"
    "global array<int> outInts\nglobal array<float> outFloats\nglobal array<string> outTexts\n"
    "global array<int> outPoints\n";

// One step in the form the script functions take it. The ints carry 40 values, the floats and
// texts two each, and the points may have any length, including none. An array shorter than that,
// or of another element type, makes the whole call a refusal.
struct SStepArrays {
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;
    std::vector<int32_t> points;
};

// Tests run a script first, then go on calling table rows directly by index with CallRow. The
// arrays made for the script therefore have to outlive it, and their page numbers are kept here.
class PartsConstructionFunctions : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here before more is built on a half-made fixture.
        if (HasFatalFailure()) return;
        partsengine::RegisterConstructionService();
        // The restart follows the registration, so the engine the tests use starts with the
        // construction service already registered.
        RestartEngine();
    }
    void TearDown() override {
        // The maker is set through a free function and would outlive the fixture, so it is cleared
        // before the base is torn down and later tests do not inherit it.
        partsengine::SetConstructionServiceMaker(nullptr);
        CPartsScriptTest::TearDown();
    }

    // The step's arrays in globals 8 to 11, empty ones in 12 to 15; each page
    // is kept past the end of main.
    void PrepareArrays(const SStepArrays& step) {
        // The step is captured by value because the lambda is only stored here and runs after this
        // function has returned, when a temporary such as FullStep() is already gone.
        prepareGlobals = [this, step](vant3vm::CPageTable& table) {
            vant3vm::CArrayPage& ints = *table.GetArrayPage(idsPage);
            ASSERT_TRUE(ints.Resize(int32_t(step.ints.size())));
            for (size_t i = 0; i < step.ints.size(); ++i) ints.SetInt(int32_t(i), step.ints[i]);
            const auto make = [&](int32_t code, int32_t slot) {
                const int32_t page = table.CreateArrayPage(vant3vm::CObjType(code));
                // This reference belongs to the test. Without it the page could go away with the
                // script's globals, and the numbers in pages would no longer name these arrays.
                table.AddRef(page);
                // An ASSERT cannot be used here: it returns without a value, and this lambda has
                // to return the array.
                EXPECT_TRUE(table.SetVariable(table.GetGlobalPageNumber(), slot, page));
                // The order of the make calls fixes the indexes: pages[0] is global 9 and pages[6]
                // is global 15, so the index is the slot less 9. Inputs are 0 to 2, outputs 3 to
                // 6.
                pages.push_back(page);
                return table.GetArrayPage(page);
            };
            vant3vm::CArrayPage* floats = make(vant3vm::kTypeFloat, 9);
            floats->Alloc(int32_t(step.floats.size()));
            for (size_t i = 0; i < step.floats.size(); ++i) floats->SetFloat(int32_t(i), step.floats[i]);
            vant3vm::CArrayPage* texts = make(vant3vm::kTypeString, 10);
            texts->Alloc(int32_t(step.texts.size()));
            for (size_t i = 0; i < step.texts.size(); ++i) texts->SetString(int32_t(i), step.texts[i].c_str());
            vant3vm::CArrayPage* points = make(vant3vm::kTypeInt, 11);
            points->Alloc(int32_t(step.points.size()));
            for (size_t i = 0; i < step.points.size(); ++i) points->SetInt(int32_t(i), step.points[i]);
            // The outputs have the fixed lengths 40, 2 and 2, but the points get 3 on purpose: a
            // step with five points can only come back whole if the call resizes that array.
            make(vant3vm::kTypeInt, 12)->Alloc(40);
            make(vant3vm::kTypeFloat, 13)->Alloc(2);
            make(vant3vm::kTypeString, 14)->Alloc(2);
            make(vant3vm::kTypeInt, 15)->Alloc(3);
        };
    }
    // The array is looked up by number on each call, not held as a pointer. The at() throws if no
    // script has run and pages is still empty.
    vant3vm::CArrayPage& Page(size_t at) { return *vm.Vm().GetPageTable().GetArrayPage(pages.at(at)); }
    // The four arrays a step was read back into.
    SStepArrays ReadBack() {
        SStepArrays out;
        for (int32_t i = 0; i < Page(3).GetCount(); ++i) out.ints.push_back(*Page(3).GetIntPointer(i));
        for (int32_t i = 0; i < Page(4).GetCount(); ++i) out.floats.push_back(*Page(4).GetFloatPointer(i));
        for (int32_t i = 0; i < Page(5).GetCount(); ++i) out.texts.push_back(Page(5).GetString(i)->GetString());
        for (int32_t i = 0; i < Page(6).GetCount(); ++i) out.points.push_back(*Page(6).GetIntPointer(i));
        return out;
    }
    // Array argument for CallRow by page number, for the arrays in pages; the int array in global
    // 8 is passed as "@8" instead.
    std::string PageArg(size_t at) { return "#" + std::to_string(pages.at(at)); }

    static std::string Declarations() { return kArrayGlobals + std::string(partsengine::PartsEngineDeclarations()); }

    // Pages of globals 9 to 15.
    std::vector<int32_t> pages;
};

// Every element distinct, the flags and the interpolation byte beyond their
// ranges, the font colour out of range.
SStepArrays FullStep() {
    SStepArrays step;
    // The base value is 100 plus the index, so a value stored in the wrong place shows: index 7
    // must come back as 107.
    for (int32_t i = 0; i < 40; ++i) step.ints.push_back(100 + i);
    step.ints[0] = 5;
    step.ints[1] = 0x1FF;
    step.ints[12] = 10;
    step.ints[15] = 77;
    step.ints[19] = 200;
    step.ints[24] = 300;
    step.ints[25] = -1;
    step.ints[26] = 20;
    step.ints[27] = 1;
    step.ints[28] = 2;
    step.ints[29] = 3;
    step.ints[30] = 7;
    step.ints[35] = -2;
    step.ints[36] = 0;
    step.floats = {1.5f, 2.5f};
    step.texts = {"hello", "red"};
    step.points = {1, 2, 3, 4, 5};
    return step;
}

TEST_F(PartsConstructionFunctions, AStepGoesInAsArraysAndComesBackTheSame) {
    PrepareArrays(FullStep());
    // The count is taken before and after the add, so the step read at index 0 is known to be the
    // one just added.
    RunCalls({{{"5", "1"}, "GetPartsConstructionProcessCount", {0}},
              {{"5", "@8", "@9", "@10", "@11", "1"}, "AddPartsConstructionProcess", {}},
              {{"5", "1"}, "GetPartsConstructionProcessCount", {1}},
              {{"5", "0", "@12", "@13", "@14", "@15", "1"}, "GetPartsConstructionProcess", {}}},
             Declarations());
    SStepArrays expected = FullStep();
    // What storing does to the values out of range: 0x1FF keeps its low byte 0xFF, the colour
    // parts 300 and -1 are clamped to 255 and 0, and the flags 7 and -2 both become 1. The other
    // ints come back unchanged.
    expected.ints[1] = 0xFF;
    expected.ints[24] = 255;
    expected.ints[25] = 0;
    expected.ints[30] = 1;
    expected.ints[35] = 1;
    const SStepArrays back = ReadBack();
    EXPECT_EQ(back.ints, expected.ints);
    EXPECT_EQ(back.floats, expected.floats);
    EXPECT_EQ(back.texts, expected.texts);
    EXPECT_EQ(back.points, expected.points);

    // At the count: the default step, and the point array emptied.
    static_cast<void>(CallRow(841, {"5", "1", PageArg(3), PageArg(4), PageArg(5), PageArg(6), "1"}));
    // Index 1 equals the count of one step, so the call above gives the default step. The outputs
    // still held the full step, so each expected value here, zeros included, must really have been
    // written over it.
    SStepArrays fresh;
    fresh.ints.assign(40, 0);
    fresh.ints[0] = -1;
    fresh.ints[1] = 1;
    fresh.ints[23] = 16;
    fresh.ints[24] = fresh.ints[25] = fresh.ints[26] = 255;
    const SStepArrays defaults = ReadBack();
    EXPECT_EQ(defaults.ints, fresh.ints);
    // Floats and texts are blanked but keep their length of two, whereas the point array shrinks
    // to no elements.
    EXPECT_EQ(defaults.floats, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(defaults.texts, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(defaults.points.empty());

    // Row 834 removes the steps: the count goes from 1 to 0.
    EXPECT_TRUE(BoolOf(CallRow(834, {"5", "1"})));
    EXPECT_EQ(CallRow(839, {"5", "1"}).payload, 0);
}

TEST_F(PartsConstructionFunctions, ArraysOfAWrongShapeAreRefused) {
    PrepareArrays(FullStep());
    // One good step is stored first. A refused add must then leave the count at 1, and a refused
    // read at index 0 is refused for its arrays and not for want of a step.
    RunCalls({{{"5", "@8", "@9", "@10", "@11", "1"}, "AddPartsConstructionProcess", {}}}, Declarations());
    vant3vm::CPageTable& table = vm.Vm().GetPageTable();
    // Spare arrays: short ones of each type and one of another type.
    const auto spare = [&](int32_t code, int32_t count) {
        const int32_t page = table.CreateArrayPage(vant3vm::CObjType(code));
        // No script variable holds the spare page, so this reference keeps it alive through the
        // cases.
        table.AddRef(page);
        table.GetArrayPage(page)->Alloc(count);
        return "#" + std::to_string(page);
    };
    const std::string ints39 = spare(vant3vm::kTypeInt, 39);
    const std::string floats1 = spare(vant3vm::kTypeFloat, 1);
    const std::string texts1 = spare(vant3vm::kTypeString, 1);
    // This and the two arrays below have a length that would fit the place they are used in, two
    // for floats or texts, 40 for ints, three for points, so that the element type alone is wrong.
    const std::string ints2 = spare(vant3vm::kTypeInt, 2);
    const std::string floats40 = spare(vant3vm::kTypeFloat, 40);
    const std::string floats3 = spare(vant3vm::kTypeFloat, 3);
    const std::string ints = "@8", floats = PageArg(0), texts = PageArg(1), points = PageArg(2);
    // A read-back that got through would overwrite these.
    SetIds(std::vector<int32_t>(40, -9));
    struct SCase {
        const char* what;
        std::vector<std::string> arrays;
    };
    // Each case spoils one array and leaves the other three fit, so a missing check on that array
    // cannot hide behind another one. The "0" stands where an array page is expected and names
    // none.
    const SCase cases[] = {{"39 ints", {ints39, floats, texts, points}},
                           {"one float", {ints, floats1, texts, points}},
                           {"one string", {ints, floats, texts1, points}},
                           {"ints as floats", {ints, ints2, texts, points}},
                           {"floats as ints", {floats40, floats, texts, points}},
                           {"ints as strings", {ints, floats, ints2, points}},
                           {"floats as points", {ints, floats, texts, floats3}},
                           {"no point array", {ints, floats, texts, "0"}},
                           {"no int array", {"0", floats, texts, points}}};
    for (const SCase& c : cases) {
        // The arguments are the part number, the four arrays in order and a closing 1; the read
        // below has the step index after the part number as well.
        std::vector<std::string> add = {"5"};
        add.insert(add.end(), c.arrays.begin(), c.arrays.end());
        add.push_back("1");
        static_cast<void>(CallRow(840, add));
        EXPECT_EQ(CallRow(839, {"5", "1"}).payload, 1) << c.what;
        // Read back into arrays of the same shape: nothing is written.
        std::vector<std::string> get = {"5", "0"};
        get.insert(get.end(), c.arrays.begin(), c.arrays.end());
        get.push_back("1");
        // In six of the nine cases the int array passed is global 8, full of -9, so a read that
        // wrote its ints before checking the later arrays would show here.
        const std::vector<int32_t> before = IdsWords();
        static_cast<void>(CallRow(841, get));
        EXPECT_EQ(IdsWords(), before) << c.what;
        EXPECT_EQ(Page(2).GetCount(), 5) << c.what;
        // Nothing was made for a number that had no part.
        static_cast<void>(CallRow(840, {"9", c.arrays[0], c.arrays[1], c.arrays[2], c.arrays[3], "1"}));
        // FindComponent makes nothing itself, so null shows that the arrays are checked before
        // part 9 would be made.
        EXPECT_EQ(Engine().FindComponent(9), nullptr) << c.what;
    }
}

// A 40 x 30 surface filled with one colour, as two steps.
std::vector<SStepArrays> FilledSurface() {
    // Both steps need the full lengths of 40, two and two, even where the values are zero, or they
    // would be refused. The points may stay empty.
    SStepArrays create;
    create.ints.assign(40, 0);
    create.ints[0] = 0;
    create.ints[10] = 40;
    create.ints[11] = 30;
    create.floats = {0.0f, 0.0f};
    create.texts = {"", ""};
    // The fill starts as a copy, so it also carries the 40 and 30 in ints 10 and 11; ints 12 to 15
    // hold the colour 10, 200, 30, 255.
    SStepArrays fill = create;
    fill.ints[0] = 3;
    fill.ints[12] = 10;
    fill.ints[13] = 200;
    fill.ints[14] = 30;
    fill.ints[15] = 255;
    return {create, fill};
}

TEST_F(PartsConstructionFunctions, StepsBuildAPictureNowAndOnTheWorker) {
    const std::vector<SStepArrays> steps = FilledSurface();
    PrepareArrays(steps[0]);
    RunCalls({{{"5", "@8", "@9", "@10", "@11", "1"}, "AddPartsConstructionProcess", {}}}, Declarations());
    // The two steps differ in their ints alone, so global 8 is rewritten and the other three
    // arrays are passed again as they are.
    SetIds(steps[1].ints);
    static_cast<void>(CallRow(840, {"5", "@8", PageArg(0), PageArg(1), PageArg(2), "1"}));
    ASSERT_EQ(CallRow(839, {"5", "1"}).payload, 2);
    // The same steps on a second part, built on the worker.
    for (const SStepArrays& step : steps) {
        SetIds(step.ints);
        static_cast<void>(CallRow(840, {"6", "@8", PageArg(0), PageArg(1), PageArg(2), "1"}));
    }
    // Row 835 builds part 5 within the call, while row 836 hands part 6 to the worker and returns
    // before the picture need be ready.
    EXPECT_TRUE(BoolOf(CallRow(835, {"5", "1"})));
    EXPECT_TRUE(BoolOf(CallRow(836, {"6", "1"})));
    testsupport::AwaitUntil([&] { return !BoolOf(CallRow(853, {})); }, std::chrono::milliseconds(1));
    // The wait's own outcome is not looked at, so row 853 is asked once more; if work were still
    // outstanding the test would fail here and not at a puzzling pixel.
    EXPECT_FALSE(BoolOf(CallRow(853, {})));
    // Moved right by 100, part 6 covers x 100 to 139 and cannot hide part 5 at 0 to 39.
    Engine().GetComponent(6)->SetPos(100.0f, 0.0f);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
    EXPECT_FALSE(BoolOf(CallRow(852, {"6", "1"})));
    const std::vector<uint8_t> frame = DrawFrame();
    // The first two points are the centres of the 40 x 30 pictures, x 20 and 100 + 20. The third,
    // x 45, lies just right of part 5 and must still be background, which proves the width.
    EXPECT_TRUE(ColourNear(FramePixel(frame, 20, 15), {10, 200, 30, 255}));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 120, 15), {10, 200, 30, 255}));
    EXPECT_TRUE(ColourNear(FramePixel(frame, 45, 15), {0, 0, 0, 255}));
}


TEST_F(PartsConstructionFunctions, GaugesNumeralsAndPicturesComeBackWithTheGUIState) {
    const std::vector<SStepArrays> steps = FilledSurface();
    PrepareArrays(steps[0]);
    // Four kinds of part are set up at separate places: a horizontal gauge at 1 of 4, a vertical
    // one at 1 of 2, a numeral showing 10 and a constructed picture.
    RunCalls({{{"5", "\"green\"", "1"}, "SetPartsHGaugeCG", {1}},
              {{"5", "1.0", "4.0", "1"}, "SetPartsHGaugeRate", {1}},
              {{"6", "\"blue\"", "1"}, "SetPartsVGaugeCG", {1}},
              {{"6", "1.0", "2.0", "1"}, "SetPartsVGaugeRate", {1}},
              {{"6", "150.0", "0.0"}, "SetComponentPos", {}},
              {{"7", "\"loop%d\"", "1"}, "SetPartsNumeralCG", {1}},
              {{"7", "10", "1"}, "SetPartsNumeralValue", {1}},
              {{"7", "0.0", "100.0"}, "SetComponentPos", {}},
              {{"8", "200.0", "100.0"}, "SetComponentPos", {}},
              {{"8", "@8", "@9", "@10", "@11", "1"}, "AddPartsConstructionProcess", {}}},
             Declarations());
    SetIds(steps[1].ints);
    static_cast<void>(CallRow(840, {"8", "@8", PageArg(0), PageArg(1), PageArg(2), "1"}));
    ASSERT_TRUE(BoolOf(CallRow(835, {"8", "1"})));
    // The same steps make both images: wait until no work is pending, update one frame, draw.
    // Skipping the wait could compare a picture that is not ready yet.
    const auto frame = [this] {
        testsupport::AwaitUntil([&] { return !BoolOf(CallRow(853, {})); }, std::chrono::milliseconds(1));
        Engine().UpdateFrame(16, 16, true, 1.0f, 1.0f);
        return DrawFrame();
    };
    const std::vector<uint8_t> before = frame();
    // The point is 10, 10 inside part 8. Without this check two frames that both lack the picture
    // would compare equal.
    ASSERT_TRUE(ColourNear(FramePixel(before, 210, 110), {10, 200, 30, 255}));
    // The state is saved into global 8, over the step's ints, so that array must not be written
    // again before row 863 reads it.
    ASSERT_TRUE(BoolOf(CallRow(861, {"@8", "1"})));
    for (const char* number : {"5", "6", "7", "8"}) static_cast<void>(CallRow(0, {number}));
    // The part must be gone before the restore, or the second image could show the old one.
    ASSERT_EQ(Engine().FindComponent(8), nullptr);
    ASSERT_TRUE(BoolOf(CallRow(863, {"@8"})));
    const std::vector<uint8_t> after = frame();
    // Equal sizes are required first because the loop indexes both images by the length of one.
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    // A byte counts as different when it is off by more than 2: 200 against 202 passes, 200
    // against 203 does not.
    for (size_t i = 0; i < before.size(); ++i) differing += std::abs(int(before[i]) - int(after[i])) > 2;
    EXPECT_EQ(differing, size_t(0));
}

}  // namespace
}  // namespace partsscripttest
