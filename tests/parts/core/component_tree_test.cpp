// The tree kept as numbers: attaching, inserting, removing, the refusal of
// cycles, relinking after a load, and walks that no image can make endless.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"

namespace partstest {
namespace {

using testsupport::Cp;

using PartsTree = PartsCoreTest;

TEST_F(PartsTree, CyclesAreRefusedAndReported) {
    testsupport::CNoticeCapture capture;
    const auto c3 = Make(3), c5 = Make(5), c7 = Make(7);
    Link(c3, 7);
    Link(c5, 3);
    EXPECT_FALSE(c7->AttachChild(5));
    EXPECT_FALSE(c5->AttachChild(5));
    EXPECT_EQ(capture.Notices(),
              (std::vector<std::string>{Cp("组件の親子関係に循環が発生しました。\n子 5 -> 7 -> 3 -> 5 親"),
                                        Cp("组件の親子関係に循環が発生しました。\n子 5 -> 5 親")}));
    EXPECT_EQ(c5->GetModel().ParentNumber, 0) << "nothing changes";
    EXPECT_EQ(c7->GetModel().Children, std::vector<int32_t>{});
}

TEST_F(PartsTree, AttachingAndInserting) {
    const auto root = MakeRoot(1);
    const auto p = Make(2);
    Link(root, 2);
    // A number without a component gets one.
    EXPECT_TRUE(p->AttachChild(30));
    ASSERT_NE(map->FindComponent(30), nullptr);
    EXPECT_EQ(map->FindComponent(30)->GetModel().ParentNumber, 2);
    EXPECT_TRUE(p->GetModel().Children.empty()) << "attaching does not list";
    // Layer roots are refused silently.
    const auto other = Make(40);
    CNotingController otherController;
    other->SetController(&otherController);
    EXPECT_FALSE(p->AttachChild(40));
    other->SetController(nullptr);

    for (const int32_t n : {11, 12, 13}) ASSERT_TRUE(p->InsertChild(100, n));
    EXPECT_EQ(p->GetModel().Children, (std::vector<int32_t>{11, 12, 13}));
    ASSERT_TRUE(p->InsertChild(-1, 14));
    EXPECT_EQ(p->GetModel().Children, (std::vector<int32_t>{14, 11, 12, 13}));
    ASSERT_TRUE(p->InsertChild(100, 14));
    EXPECT_EQ(p->GetModel().Children, (std::vector<int32_t>{11, 12, 13, 14}));
    ASSERT_TRUE(p->InsertChild(1, 13));
    EXPECT_EQ(p->GetModel().Children, (std::vector<int32_t>{11, 13, 12, 14}));
    // Moving a child to another parent takes it out of the old list; within
    // one layer the controller forgets it first.
    controller.forgotten.clear();
    ASSERT_TRUE(root->InsertChild(0, 12));
    EXPECT_EQ(p->GetModel().Children, (std::vector<int32_t>{11, 13, 14}));
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{12, 2}));
    EXPECT_EQ(controller.forgotten, std::vector<int32_t>{12});
    const auto loose = Make(60);
    EXPECT_TRUE(loose->AttachChild(61));
    EXPECT_EQ(controller.forgotten, std::vector<int32_t>{12}) << "outside the layer nothing is forgotten";
    EXPECT_EQ(p->GetChildIndex(13), 1);
    EXPECT_EQ(p->GetChildIndex(99), -1);
}

TEST_F(PartsTree, RemovingHandsChildrenToTheLayerRoot) {
    const auto root = MakeRoot(1);
    const auto p = Make(2);
    Link(root, 2);
    Link(p, 3);
    Link(p, 4);
    // Children of a layer root stay where they are.
    root->RemoveChild(2);
    EXPECT_EQ(root->GetModel().Children, std::vector<int32_t>{2});
    p->RemoveChild(9);
    p->RemoveChild(3);
    EXPECT_EQ(p->GetModel().Children, std::vector<int32_t>{4});
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(map->FindComponent(3)->GetModel().ParentNumber, 1);
    // Without a layer root nothing happens.
    const auto loose = Make(20);
    Link(loose, 21);
    loose->RemoveChild(21);
    EXPECT_EQ(loose->GetModel().Children, std::vector<int32_t>{21});

    const auto four = map->FindComponent(4);
    four->MoveUnderLayerRoot();
    EXPECT_TRUE(p->GetModel().Children.empty());
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(four->GetModel().ParentNumber, 1);
    root->MoveUnderLayerRoot();
    EXPECT_EQ(root->GetModel().ParentNumber, 0);

    // A list that names the layer root (only an image can) loses the number;
    // the root is not hung under itself.
    p->GetModel().Children = {1};
    p->RemoveChild(1);
    EXPECT_TRUE(p->GetModel().Children.empty());
    EXPECT_EQ(root->GetModel().ParentNumber, 0);
    EXPECT_EQ(root->GetChildIndex(1), -1);
}

TEST_F(PartsTree, RelinkingKeepsWhatCanBeLinked) {
    testsupport::CNoticeCapture capture;
    const auto root = MakeRoot(1);
    const auto a = Make(2), b = Make(3), d = Make(4), e = Make(5);
    CNotingController otherController;
    const auto otherRoot = Make(50);
    otherRoot->SetController(&otherController);
    // As an image leaves them: lists and parent numbers unchecked.
    root->GetModel().Children = {3, 99, 50, 2};
    b->GetModel().Children = {5, 1, 4};
    e->GetModel().ParentNumber = 2;
    root->RelinkChildren();
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{3, 2})) << "missing numbers and roots dropped";
    EXPECT_EQ(b->GetModel().Children, (std::vector<int32_t>{5, 4})) << "the cycle through the root dropped";
    EXPECT_EQ(b->GetModel().ParentNumber, 1);
    EXPECT_EQ(e->GetModel().ParentNumber, 3);
    EXPECT_EQ(d->GetModel().ParentNumber, 3);
    EXPECT_TRUE(capture.Notices().empty()) << "relinking shows no box";
    otherRoot->SetController(nullptr);
}

// Children a relinked list takes from another list (the parent their
// numbers name) leave that list as though each left it in turn: its first
// occurrence, once for each time it is taken. Other list 9 of 10..14, each
// of those naming 9.
TEST_F(PartsTree, TakenChildrenLeaveTheirOtherListAsOneAtATime) {
    struct SCase {
        const char* name;
        std::vector<int32_t> other;
        std::vector<int32_t> saved;
        std::vector<int32_t> root;
        std::vector<int32_t> left;
    };
    const std::vector<SCase> cases = {
        {"from the middle", {10, 11, 12, 13, 14}, {12, 13, 11, 14}, {12, 13, 11, 14}, {10}},
        {"one listed twice", {11, 10, 11, 12}, {11, 12}, {11, 12}, {10, 11}},
        {"taken twice", {10, 11, 12, 13}, {11, 12, 11}, {12, 11}, {10, 13}},
        {"one alone", {10, 11, 12}, {11}, {11}, {10, 12}},
        {"none listed", {10, 11}, {12, 13}, {12, 13}, {10, 11}},
    };
    for (const SCase& c : cases) {
        map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
        const auto root = MakeRoot(1);
        const auto other = Make(9);
        for (int32_t n = 10; n <= 14; ++n) Make(n)->GetModel().ParentNumber = 9;
        other->GetModel().Children = c.other;
        root->GetModel().Children = c.saved;
        root->RelinkChildren();
        EXPECT_EQ(root->GetModel().Children, c.root) << c.name;
        EXPECT_EQ(other->GetModel().Children, c.left) << c.name;
        for (const int32_t n : c.saved) EXPECT_EQ(Make(n)->GetModel().ParentNumber, 1) << c.name << " " << n;
    }
}

// Children taken from the middle of another long list, outwards, leave it
// in a few steps each: each left by itself, the rest of the list moving,
// and 65,536 took 1.5 s.
TEST_F(PartsTree, ChildrenTakenFromTheMiddleOfALongListCostAFewStepsEach) {
    constexpr int32_t kChildren = 20000;
    const auto root = MakeRoot(1);
    const auto other = Make(9);
    std::vector<int32_t> listed, saved;
    for (int32_t i = 0; i < kChildren; ++i) {
        Make(100 + i)->GetModel().ParentNumber = 9;
        listed.push_back(100 + i);
        const int32_t step = (i + 1) / 2;
        saved.push_back(100 + kChildren / 2 + (i % 2 == 1 ? -step : step));
    }
    other->GetModel().Children = listed;
    root->GetModel().Children = saved;
    const uint64_t before = partsengine::CChildNumbers::Visits();
    root->RelinkChildren();
    EXPECT_LE(partsengine::CChildNumbers::Visits() - before, uint64_t(4) * kChildren);
    EXPECT_EQ(root->GetModel().Children, saved);
    EXPECT_TRUE(other->GetModel().Children.empty());
}

TEST_F(PartsTree, DescendantsDepthFirst) {
    const auto root = MakeRoot(1);
    Link(root, 2);
    Link(Make(2), 3);
    Link(Make(3), 4);
    Link(root, 5);
    for (const int32_t n : {2, 3, 4, 5}) Make(n)->GetModel().ReservedA = n * 10;
    std::vector<int32_t> numbers, ids;
    root->CollectDescendantNumbers(numbers);
    root->CollectDescendantModelIds(ids);
    EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(ids, (std::vector<int32_t>{20, 30, 40, 50}));
}

// Every walk that follows parents or children of a looping tree ends.
void ExpectWalksEnd(partsengine::CPartsListMap& map, const std::vector<int32_t>& numbers) {
    for (const int32_t n : numbers) {
        const auto c = map.FindComponent(n);
        ASSERT_NE(c, nullptr);
        static_cast<void>(c->GetAbsoluteZ());
        static_cast<void>(c->GetMaxZ());
        static_cast<void>(c->GetLayerRoot());
        static_cast<void>(map.PassesSaveFilter(*c));
        std::vector<partsengine::STransformEntry> chain;
        c->CollectTransforms(chain);
        EXPECT_LE(chain.size(), map.GetComponentCount() + 1);
        std::vector<int32_t> below;
        c->CollectDescendantNumbers(below);
        EXPECT_LE(below.size(), map.GetComponentCount() + 1);
        partsengine::SFocusEventArgs focus;
        c->OnEvent(nullptr, &focus);
    }
    fileimage::CFileImageMaker image;
    EXPECT_TRUE(map.SaveFiltered(image));
}

TEST_F(PartsTree, ParentCyclesFromImagesAreCutAndWalksEnd) {
    partstools::RegisterTestViews({18});
    // A loop of parent numbers and child lists, as only an image can make.
    for (const int32_t n : {10, 11, 12}) Make(n);
    map->FindComponent(10)->GetModel().ParentNumber = 11;
    map->FindComponent(11)->GetModel().ParentNumber = 12;
    map->FindComponent(12)->GetModel().ParentNumber = 10;
    map->FindComponent(10)->GetModel().Children = {12};
    map->FindComponent(12)->GetModel().Children = {11};
    map->FindComponent(11)->GetModel().Children = {10};
    ExpectWalksEnd(*map, {10, 11, 12});

    fileimage::CFileImageMaker image;
    ASSERT_TRUE(map->SaveAll(image));
    partsengine::CPartsListMap loaded(nullptr, nullptr);
    fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
    ASSERT_TRUE(loaded.Load(partsengine::kGUIDataVersion, reader));
    int cut = 0;
    for (const int32_t n : {10, 11, 12}) cut += loaded.FindComponent(n)->GetModel().ParentNumber == 0 ? 1 : 0;
    EXPECT_EQ(cut, 1);
    ExpectWalksEnd(loaded, {10, 11, 12});
}

// A script may ask every part of a deep chain for its Z values each frame:
// the asks take one walk up the chain and one down between writes, in
// whatever order, and each answers the sum of its parents' and the largest
// of its subtree as walks from it find them, after a model written either
// way, a part moved to another parent or a part gone.
TEST_F(PartsTree, EveryPartOfAChainAskedForItsZValuesTakesOneWalkBetweenWrites) {
    constexpr int32_t kDepth = 1000;
    const auto root = MakeRoot(1);
    root->GetModel().PosZ = INT32_MAX - 600;
    for (int32_t n = 2; n <= kDepth + 1; ++n) {
        Make(n)->GetModel().PosZ = n % 3 == 0 ? -1 : 2;
        Link(map->FindComponent(n - 1), n);
    }
    const auto walked = [this](int32_t n) {
        uint32_t z = 0;
        for (auto c = map->FindComponent(n); c; c = c->FindParent()) z += uint32_t(std::as_const(*c).GetModel().PosZ);
        return int32_t(z);
    };
    std::vector<int32_t> sums;
    const auto largest = [&](int32_t n) {
        int32_t best = sums[size_t(n)];
        std::vector<int32_t> open{n};
        while (!open.empty()) {
            const auto c = map->FindComponent(open.back());
            open.pop_back();
            for (const int32_t child : std::as_const(*c).GetModel().Children.ToVector()) {
                best = std::max(best, sums[size_t(child)]);
                open.push_back(child);
            }
        }
        return best;
    };
    const auto expectAll = [&](bool leafFirst) {
        SCOPED_TRACE(leafFirst);
        sums.assign(kDepth + 2, 0);
        for (int32_t n = 1; n <= kDepth + 1; ++n) sums[size_t(n)] = walked(n);
        const uint64_t before = partsengine::CGUIComponent::ParentZSteps();
        const uint64_t visitsBefore = partsengine::CGUIComponent::MaxZVisits();
        for (int32_t i = 1; i <= kDepth + 1; ++i) {
            const int32_t n = leafFirst ? kDepth + 2 - i : i;
            const auto c = map->FindComponent(n);
            if (!c) continue;
            ASSERT_EQ(std::as_const(*c).GetAbsoluteZ(), sums[size_t(n)]) << n;
            ASSERT_EQ(uint32_t(std::as_const(*c).GetParentZ()) + uint32_t(std::as_const(*c).GetModel().PosZ),
                      uint32_t(sums[size_t(n)]))
                << n;
            ASSERT_EQ(std::as_const(*c).GetMaxZ(), largest(n)) << n;
        }
        EXPECT_LE(partsengine::CGUIComponent::ParentZSteps() - before, uint64_t(2 * kDepth));
        EXPECT_LE(partsengine::CGUIComponent::MaxZVisits() - visitsBefore, uint64_t(2 * kDepth));
    };
    expectAll(false);
    expectAll(true);
    map->FindComponent(400)->SetModelValue(&partsengine::CGUIModel::PosZ, 1000);
    expectAll(true);
    map->FindComponent(300)->GetModel().PosZ = -77;
    expectAll(false);
    // Near its layer's root a write marks the part for the layer alone.
    map->FindComponent(10)->GetModel().PosZ = 33;
    expectAll(true);
    // The lower half hung under the root.
    ASSERT_TRUE(root->InsertChild(INT32_MAX, 600));
    expectAll(true);
    map->RemoveComponents({200});
    expectAll(false);
}

// Runs body on a thread whose stack is far smaller than a recursive walk of
// the chain would need, so a walk that recursed would overflow it and crash.
void RunOnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
    pthread_t thread;
    const auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

TEST_F(PartsTree, AChainDeeperThanAnyStackAllows) {
    partstools::RegisterTestViews({18});
    // 20,000 frames of even a small recursive walk pass the thread's 512 KiB.
    constexpr int32_t kDepth = 20000;
    RunOnSmallStack([&] {
        const auto root = MakeRoot(1);
        // Built as a script can, from the bottom up, each under the next.
        for (int32_t n = kDepth + 1; n >= 3; --n) {
            const auto parent = Make(n - 1);
            ASSERT_TRUE(parent->AttachChild(n));
            parent->GetModel().AddChild(n);
        }
        Link(root, 2);
        for (int32_t n = 1; n <= kDepth + 1; ++n) map->FindComponent(n)->GetModel().PosZ = 1;
        const auto deepest = map->FindComponent(kDepth + 1);
        const auto expectChain = [&] {
            EXPECT_EQ(root->GetMaxZ(), kDepth + 1);
            EXPECT_EQ(map->FindComponent(kDepth + 1)->GetAbsoluteZ(), kDepth + 1);
            EXPECT_EQ(map->FindComponent(kDepth + 1)->GetLayerRoot(), root.get());
            std::vector<int32_t> numbers;
            root->CollectDescendantNumbers(numbers);
            ASSERT_EQ(numbers.size(), size_t(kDepth));
            EXPECT_EQ(numbers.back(), kDepth + 1);
            std::vector<partsengine::SComponentScreenKey*> keys;
            root->CollectScreenRecords(keys);
            ASSERT_EQ(keys.size(), size_t(kDepth));
            EXPECT_EQ(keys.back()->Z, kDepth + 1);
        };
        expectChain();
        partsengine::SFocusEventArgs focus;
        TestView(deepest).Raise(focus);
        EXPECT_EQ(TestView(root).descendantEvents.size(), 1u);

        // The save filter walks up from every component.
        fileimage::CFileImageMaker image;
        ASSERT_TRUE(map->SaveFiltered(image));
        map->Clear();
        EXPECT_EQ(map->GetComponentCount(), 0u);

        fileimage::CFileImageAnalyser reader(image.GetData(), image.GetSize());
        ASSERT_TRUE(map->Load(partsengine::kGUIDataVersion, reader));
        const auto loadedRoot = map->FindComponent(1);
        loadedRoot->SetController(&controller);
        loadedRoot->RelinkChildren();
        EXPECT_EQ(map->FindComponent(kDepth)->GetModel().Children, std::vector<int32_t>{kDepth + 1});
        EXPECT_EQ(loadedRoot->GetMaxZ(), kDepth + 1);
        std::vector<int32_t> numbers;
        loadedRoot->CollectDescendantNumbers(numbers);
        EXPECT_EQ(numbers.size(), size_t(kDepth));
        map->Clear();
        EXPECT_EQ(map->GetComponentCount(), 0u);
    });
}

}  // namespace
}  // namespace partstest
