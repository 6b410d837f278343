// The library's frame: its table of 868 functions, the declarations made from
// it, the dispatch of indexes out of range, missing and wrongly kinded
// arguments, get-or-create and the typed parts-view lookup.
#include <map>
#include <string>

#include "parts_script_fixture.h"
#include "tools/ain/assembler.h"

namespace partsscripttest {
namespace {

using partsengine::EPartsGroup;

// Walks the table by index and tallies the rows by group, then compares the tally with the counts
// written out below.
TEST(PartsEngineTable, HasEveryIndexOnceAndTheGroupsCountAsTabled) {
    std::map<EPartsGroup, int> counts;
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i) {
        const partsengine::SPartsFunctionRow* row = partsengine::GetPartsFunctionRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->index, i);
        ++counts[row->group];
        // One name an argument kind.
        int names = *row->argumentNames ? 1 : 0;
        // Names are separated by single spaces, so there is one more name than spaces: "number x
        // y" has two spaces and three names, and kinds must then be three characters long. An
        // empty list starts from 0.
        for (const char* c = row->argumentNames; *c; ++c) names += *c == ' ';
        EXPECT_EQ(size_t(names), std::string(row->kinds).size()) << row->name;
    }
    EXPECT_EQ(partsengine::GetPartsFunctionRow(868), nullptr);
    const std::map<EPartsGroup, int> tabled = {
        {EPartsGroup::Engine, 24},        {EPartsGroup::Activity, 31},      {EPartsGroup::Message, 11},
        {EPartsGroup::Identity, 15},      {EPartsGroup::Geometry, 20},      {EPartsGroup::Appearance, 32},
        {EPartsGroup::Drawing, 34},       {EPartsGroup::Tree, 10},          {EPartsGroup::Behaviour, 31},
        {EPartsGroup::Motion, 3},         {EPartsGroup::Button, 56},        {EPartsGroup::Scrollbar, 78},
        {EPartsGroup::TextBox, 74},       {EPartsGroup::ListBox, 60},       {EPartsGroup::LayoutBox, 20},
        {EPartsGroup::MessageWindow, 46}, {EPartsGroup::SpinBox, 38},       {EPartsGroup::SliderBar, 50},
        {EPartsGroup::PanelForm, 51},     {EPartsGroup::FormGroup, 13},     {EPartsGroup::PartsCG, 22},
        {EPartsGroup::PartsText, 35},     {EPartsGroup::PartsGauge, 40},    {EPartsGroup::PartsFlat, 40},
        {EPartsGroup::PartsConstruction, 8}, {EPartsGroup::PartsCommon, 13}, {EPartsGroup::SystemScene, 13}};
    // Comparing the maps checks the keys too, so a group missing from either side fails as well as
    // a wrong count.
    EXPECT_EQ(counts, tabled);
    // The sum checks the written counts against 868 itself, independently of kPartsFunctionCount,
    // which bounds the loop above.
    int total = 0;
    for (const auto& [group, count] : tabled) total += count;
    EXPECT_EQ(total, 868);
}

TEST(PartsEngineTable, TheFirstArgumentIsTheNumberWhereTheRulesSaySo) {
    // Rows without a component number first (their first argument is
    // something else, or they take none).
    const std::vector<uint32_t> without = {187, 205, 206, 833, 853, 856, 859, 861, 862, 863, 864};
    // Rows below 66, the sum of the first three counts tabled above (24 + 31 + 11), are not
    // checked here.
    for (uint32_t i = 66; i < partsengine::kPartsFunctionCount; ++i) {
        const partsengine::SPartsFunctionRow& row = *partsengine::GetPartsFunctionRow(i);
        // With a start position of 0, rfind is a plain prefix test. A row without arguments has no
        // 'I' in front, so it counts as not starting with the number.
        const bool numberFirst = row.kinds[0] == 'I' && std::string(row.argumentNames).rfind("number", 0) == 0;
        const bool listed = std::find(without.begin(), without.end(), i) != without.end();
        if (i == 172 || i == 171 || i == 173)  // parent first
            continue;
        // This works in both directions: a row outside the list must start with the number, and a
        // listed row must not, so a new exception has to be added to the list.
        EXPECT_EQ(numberFirst, !listed) << i << " " << row.name;
    }
}

TEST(PartsEngineTable, TheDeclarationsAssemble) {
    // The declarations alone are no program, so they are set between a small system library and a
    // main that returns 0. If assembling fails, the assembler's own error is printed.
    const std::string source = std::string("library system\n    function void Exit(int code)\nend\n") +
                               partsengine::PartsEngineDeclarations() +
                               "function int main()\n    Push 0\n    Return\nend\n";
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    aintools::SAssembleOptions options;
    options.codePage = 936;
    EXPECT_TRUE(aintools::Assemble(source, file, error, options)) << error.ToString();
}

class PartsEngineDispatch : public CPartsScriptTest {};

TEST_F(PartsEngineDispatch, IndexesPastTheTableAreInvalidAndChangeNothing) {
    // The component count is taken before and after, because a dispatch that went wrong could make
    // a part as a side effect.
    const size_t components = Engine().GetMainScene().GetStack().GetRegistry().GetComponentCount();
    // The first index past the table, the largest 32-bit value, and one in between.
    for (const uint32_t index : {868u, 4294967295u, 100000u}) {
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, index, nullptr);
        EXPECT_EQ(result.type, vant3vm::kTypeInvalid) << index;
    }
    EXPECT_EQ(Engine().GetMainScene().GetStack().GetRegistry().GetComponentCount(), components);
}

TEST_F(PartsEngineDispatch, MissingArgumentsReadAsEmptyValues) {
    // Nothing at all: each function does what it does for 0, "" or false,
    // and the result has the row's kind.
    struct SCase {
        uint32_t index;
        int32_t type;
        int32_t payload;
    };
    // Payloads are compared as raw words: the float row 80 expects 0 because 0.0f has all bits
    // clear. Several int rows answer -1 or 1, so a missing argument does not simply mean a zero
    // result.
    const SCase cases[] = {
        {0, vant3vm::kTypeVoid, 0},    {2, vant3vm::kTypeBool, 0},     {67, vant3vm::kTypeInt, -1},
        {80, vant3vm::kTypeFloat, 0},  {97, vant3vm::kTypeInt, 1},     {150, vant3vm::kTypeInt, -1},
        {162, vant3vm::kTypeInt, 1},   {61, vant3vm::kTypeInt, -1},    {697, vant3vm::kTypeBool, 0},
        {109, vant3vm::kTypeVoid, 0},  {17, vant3vm::kTypeBool, 1},    {10, vant3vm::kTypeInt, 0},
    };
    for (const SCase& c : cases) {
        // A new value for each case, so that the type and payload of an earlier call cannot pass
        // for this one's.
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, c.index, nullptr);
        EXPECT_EQ(result.type, c.type) << c.index;
        EXPECT_EQ(result.payload, c.payload) << c.index;
    }
    // A code file that declares fewer arguments than the row takes: the
    // rest read as empty, the call is never refused.
    std::string library = partsengine::PartsEngineDeclarations();
    const std::string full = "function void SetComponentPos(int number, float x, float y)";
    // The text must match the generated declaration exactly. If it is not found, replace throws on
    // the position, so a changed signature stops the test instead of leaving the full declaration
    // in place.
    library.replace(library.find(full), full.size(), "function void SetComponentPos(int number)");
    const std::string alpha = "function void SetComponentAlpha(int number, int alpha)";
    library.replace(library.find(alpha), alpha.size(), "function void SetComponentAlpha(int number)");
    RunCalls({{{"5"}, "SetComponentAlpha", {}},  // declared without the alpha: 0
              {{"5"}, "GetComponentAlpha", {0}},
              {{"5"}, "SetComponentPos", {}},
              {{"5"}, "GetComponentPosX", {FloatWord(0.0f)}}},
             library);
}

TEST_F(PartsEngineDispatch, AFreshNumberIsMadeUnderTheCurrentLayerAndAnswersTheDefault) {
    // Asking whether 5 exists does not make it, but reading its scale does, and gives the default
    // 1.0. The numbers 0 and -3 are never made: their reads give plain zeros, so the scale of 0 is
    // 0.0 and not 1.0.
    RunCalls({{{"5"}, "IsComponentExist", {0}},
              {{"5"}, "GetComponentScaleX", {FloatWord(1.0f)}},
              {{"5"}, "IsComponentExist", {1}},
              {{"0"}, "GetComponentScaleX", {FloatWord(0.0f)}},
              {{"-3"}, "GetComponentAlpha", {0}},
              {{"0"}, "IsComponentShow", {0}},
              {{"0"}, "GetComponentMultiplyColorR", {0}},
              {{"-3"}, "IsComponentExist", {0}}});
    partsengine::CGUIControllerStack& stack = Engine().GetMainScene().GetStack();
    const auto made = Engine().FindComponent(5);
    ASSERT_TRUE(made);
    // The new part hangs under the root of the controller on top of the stack, and its view for
    // state 1 starts as kind 19.
    EXPECT_EQ(made->GetModel().ParentNumber, stack.GetTopController()->GetRootNumber());
    EXPECT_EQ(made->GetViewType(1), 19);
    EXPECT_FALSE(Engine().FindComponent(0));
}

TEST_F(PartsEngineDispatch, APartsFunctionReplacesAControlViewAndKeepsTheModel) {
    // Reading the CG name is enough to turn the view from kind 1 into kind 19, even though it is a
    // getter, and the name is empty because the view is new. Position and alpha live in the model,
    // so 120.5 and 99 survive the change.
    RunCalls({{{"5", "120.5", "7"}, "SetComponentPos", {}},
              {{"5", "99"}, "SetComponentAlpha", {}},
              {{"5", "1", "1"}, "SetComponentViewKind", {}},
              {{"5", "1"}, "GetComponentViewKind", {1}},
              {{"5", "1"}, "GetPartsCGName", {}, ""},
              {{"5", "1"}, "GetComponentViewKind", {19}},
              {{"5"}, "GetComponentPosX", {FloatWord(120.5f)}},
              {{"5"}, "GetComponentAlpha", {99}}});
}

}  // namespace
}  // namespace partsscripttest
