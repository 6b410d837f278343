// The engine's own functions from scripts: deleting and numbering
// components, the layer stack's edges, the frame filling the sprite engine's
// draw list, input and the screen image.
#include <string>

#include "cg/sprites/sprite_engine.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts_script_fixture.h"

namespace partsscripttest {
namespace {

// Checks what scripts see of the layer stack, component numbers, frame drawing and the input
// guard. A test hands RunCalls a table of calls with their arguments, function name and expected
// result; the rows run in order on one engine, so an answer rests on the rows before it. Where a
// result is needed as a later argument, or a state is easier to read in C++, the test uses the
// dispatcher or the engine's objects directly. Stack() is the main scene's controller stack, the
// one the rows change.
class PartsEngineFunctions : public CPartsScriptTest {
protected:
    partsengine::CGUIControllerStack& Stack() { return Engine().GetMainScene().GetStack(); }
};

TEST_F(PartsEngineFunctions, PushControllerTakesTwoNumbersAndReturnsTheLayerRoot) {
    // The base layer took the first two numbers.
    RunCalls({{{"0"}, "PushController", {1000010003}},
              {{}, "GetControllerCount", {1}},
              {{}, "GetCurrentController", {1000010003}},
              {{"1000010003"}, "IsComponentExist", {1}},
              {{"1000010002"}, "IsComponentExist", {1}}});
    EXPECT_EQ(Engine().FindComponent(1000010002)->GetController() != nullptr, true);
}

TEST_F(PartsEngineFunctions, MovingAndPoppingLayers) {
    partsengine::CGUIControllerStack& stack = Stack();
    std::vector<int32_t> roots;
    for (int i = 0; i < 3; ++i) {
        vant3vm::SVMValue result;
        // Called through the dispatcher rather than RunCalls because the rows below need the
        // returned roots, both as arguments and as expected results.
        partsengine::PartsEngineDispatch(&result, 3, nullptr);
        ASSERT_EQ(result.type, vant3vm::kTypeInt);
        roots.push_back(result.payload);
    }
    ASSERT_EQ(stack.GetCount(), size_t(3));
    const std::string a = std::to_string(roots[0]);
    const std::string b = std::to_string(roots[1]);
    const std::string c = std::to_string(roots[2]);
    // The position is counted before the layer is taken out, so a move up lands one lower than
    // asked. From a, b, c: b to 3 gives a, c, b; to 1 gives a, b, c; to 2 changes nothing; 99 is
    // held to the top; -5 goes to the bottom, b, a, c. Position -1 in GetControllerNumberAt names
    // the current layer: c, then a once it is made current. Setting the unknown 777 current falls
    // back to c, the top.
    RunCalls({// Index 1 to position 3: index 2 (it lands below what was at 3, the top).
              {{b, "3"}, "MoveController", {}},
              {{b}, "GetControllerIndex", {2}},
              // Back to 1, then to 2: it stays at 1.
              {{b, "1"}, "MoveController", {}},
              {{b, "2"}, "MoveController", {}},
              {{b}, "GetControllerIndex", {1}},
              {{b, "99"}, "MoveController", {}},
              {{b}, "GetControllerIndex", {2}},
              {{b, "-5"}, "MoveController", {}},
              {{b}, "GetControllerIndex", {0}},
              {{"12345"}, "GetControllerIndex", {-1}},
              // Order b, a, c; c was pushed last and is current.
              {{"-1"}, "GetControllerNumberAt", {roots[2]}},
              {{"9999"}, "GetControllerNumberAt", {roots[2]}},
              {{"0"}, "GetControllerNumberAt", {roots[1]}},
              {{a}, "SetCurrentController", {}},
              {{}, "GetCurrentController", {roots[0]}},
              {{"-1"}, "GetControllerNumberAt", {roots[0]}},
              {{"777"}, "SetCurrentController", {}},
              {{}, "GetCurrentController", {roots[2]}},
              {{}, "GetBaseControllerNumber", {stack.GetBaseController()->GetRootNumber()}}});
    EXPECT_EQ(stack.GetCount(), size_t(3));
}

// PopController fills the array with the user ids of the popped layer's parts, the parent before
// its child, and -1 for a part without an id. With one layer left, the pop removes nothing.
TEST_F(PartsEngineFunctions, PopControllerWritesUserIdsAndNeverTheLast) {
    // Two layers; part 40 (user id 7) and its child 41 (no id) on the top one.
    RunCalls({{{"0"}, "PushController", {1000010003}},
              {{"0"}, "PushController", {1000010005}},
              {{"40", "7", "8"}, "SetComponentUserId", {}},
              {{"40", "41"}, "AddComponentChild", {}},
              {{"@8", "0"}, "PopController", {}},
              {{}, "GetControllerCount", {1}},
              {{"@8", "0"}, "PopController", {}},
              {{}, "GetControllerCount", {1}},
              {{}, "GetControllerCount", {1}}});
    // Read after the second pop, so these checks also show that the refused pop left the two
    // entries as they were.
    auto* ids = vm.Vm().GetPageTable().GetArrayPage(idsPage);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->GetCount(), 2);
    EXPECT_EQ(*ids->GetIntPointer(0), 7);
    EXPECT_EQ(*ids->GetIntPointer(1), -1);
}

TEST_F(PartsEngineFunctions, DeleteHandsChildrenToTheLayerRootAndFreesTheNumber) {
    // 1000010004 has no component at first, so deleting it does not free it and the next number is
    // 1000010006. Setting its alpha makes the component; now the deletion frees the number and the
    // next call gets it back. The expected parent of 6 is read while the table is built, before
    // its first row runs.
    RunCalls({{{}, "CreateComponentNumber", {1000010004}},
              {{}, "CreateComponentNumber", {1000010005}},
              {{"5", "6"}, "AddComponentChild", {}},
              {{"5", "7"}, "AddComponentChild", {}},
              {{"5"}, "DeleteComponent", {}},
              {{"5"}, "IsComponentExist", {0}},
              {{"6"}, "IsComponentExist", {1}},
              {{"6"}, "GetComponentParent", {Stack().GetTopController()->GetRootNumber()}},
              // A number handed out but never given a component: nothing.
              {{"1000010004"}, "DeleteComponent", {}},
              {{}, "CreateComponentNumber", {1000010006}},
              {{"1000010004", "5"}, "SetComponentAlpha", {}},
              {{"1000010004"}, "DeleteComponent", {}},
              {{}, "CreateComponentNumber", {1000010004}},
              {{"0"}, "DeleteComponent", {}},
              {{"-1"}, "DeleteComponent", {}}});
}

TEST_F(PartsEngineFunctions, ALockedComponentIsNotDeleted) {
    Engine().GetComponent(9)->SetSystemLock(true);
    // Drops what was logged so far, so that the search below finds only the refusal, which names
    // the number.
    TakeLog();
    RunCalls({{{"9"}, "DeleteComponent", {}}, {{"9"}, "IsComponentExist", {1}}});
    EXPECT_NE(TakeLog().find("【9】"), std::string::npos);
}

TEST_F(PartsEngineFunctions, AFullStackRefusesAPushAndGivesTheNumbersBack) {
    partsengine::CGUIControllerStack& stack = Stack();
    for (size_t i = 0; i < partsengine::CGUIControllerStack::kMaxControllers; ++i) {
        common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
        // Taken in a statement of its own: the order in which a call's arguments are evaluated is
        // not fixed, so two CreateID calls in one argument list could swap their numbers.
        const int32_t aux = ids.CreateID();
        stack.PushController(aux, ids.CreateID(), -1);
    }
    ASSERT_EQ(stack.GetCount(), partsengine::CGUIControllerStack::kMaxControllers);
    TakeLog();
    // Takes a number and gives it back to learn which one comes next. After the refused push,
    // which returns 0, CreateComponentNumber must return this same number; one kept by the push
    // would be skipped.
    const int32_t next = [&] {
        common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
        const int32_t id = ids.CreateID();
        ids.ReleaseID(id);
        return id;
    }();
    RunCalls({{{"0"}, "PushController", {0}}, {{}, "CreateComponentNumber", {next}}});
    EXPECT_NE(TakeLog().find("PushController"), std::string::npos);
}

TEST_F(PartsEngineFunctions, TheUpdateFillsTheDrawListWithTheShownParts) {
    RunCalls({{{"5", "\"red\"", "0", "1"}, "SetPartsCG", {1}},
              {{"6", "\"blue\"", "0", "1"}, "SetPartsCG", {1}},
              {{"7", "\"green\"", "0", "1"}, "SetPartsCG", {1}},
              {{"7", "0"}, "SetComponentShow", {}},
              {{"16", "16", "1", "1.0", "1.0"}, "UpdateComponents", {}}});
    dalvet::CSpriteEngine& sprites = Sprites();
    const auto& list = sprites.Renderer()->CurrentList().Sprites();
    size_t shown = 0;
    for (const auto& sprite : list) shown += sprite && sprite->Shown() ? 1 : 0;
    EXPECT_EQ(shown, size_t(2));
    // A second update clears the list first: the same two.
    vant3vm::SVMValue result;
    // Entries left over from the first frame would bring the count to 4.
    partsengine::PartsEngineDispatch(&result, 12, nullptr);
    shown = 0;
    for (const auto& sprite : sprites.Renderer()->CurrentList().Sprites()) shown += sprite && sprite->Shown() ? 1 : 0;
    EXPECT_EQ(shown, size_t(2));
}

TEST_F(PartsEngineFunctions, InputGuardEnabledFlagAndClickSound) {
    RunCalls({{{}, "IsInputEnabled", {1}},
              {{"0"}, "SetInputEnabled", {}},
              {{}, "IsInputEnabled", {0}},
              {{"1"}, "SetInputEnabled", {}},
              {{}, "BeginInputGuard", {}},
              {{}, "BeginInputGuard", {}},
              {{}, "EndInputGuard", {}},
              {{}, "EndInputGuard", {}},
              {{}, "EndInputGuard", {}},
              {{"\"click\""}, "SetLayerClickSound", {}},
              {{}, "GetLayerClickSound", {}, "click"},
              {{}, "GetFocusComponent", {0}},
              {{}, "GetPointedComponent", {0}},
              {{}, "StopPartsSounds", {}}});
    // Two begins and three ends would give -1 if the surplus end were counted; the depth stops at
    // 0.
    EXPECT_EQ(Stack().GetInputDepth(), 0);
}

}  // namespace
}  // namespace partsscripttest
