// The registry's blocks and the number-to-component paths.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"
#include "vm/vm.h"

namespace partstest {
namespace {

using partsengine::CPartsList;
using testsupport::Cp;

// The script machine as far as its error box goes.
class CReportingVM final : public IVM, public IErrorMsgBox {
public:
    virtual ~CReportingVM() = default;
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Init(IMainSystem*, IInitMainSystem*) override { return true; }
    bool Run() override { return true; }
    bool RunUntil() override { return true; }
    void* QueryInterface(const GUID& id) override {
        return IsEqualGUID(id, kIID_IErrorMsgBox) ? static_cast<IErrorMsgBox*>(this) : nullptr;
    }
    void Show(const char* text) override { reports.emplace_back(text); }
    std::vector<std::string> reports;
};

using PartsRegistry = PartsCoreTest;

TEST_F(PartsRegistry, NumbersBelowOneHaveNothing) {
    for (const int32_t number : {0, -5}) {
        EXPECT_EQ(map->GetOrCreateComponent(number), nullptr);
        EXPECT_EQ(map->FindComponent(number), nullptr);
        EXPECT_FALSE(map->CreateComponent(number));
        EXPECT_EQ(map->GetOrCreateList(number), nullptr);
    }
    EXPECT_EQ(map->GetListCount(), 0u);
}

TEST_F(PartsRegistry, BlocksOfTenThousand) {
    struct SCase {
        int32_t number, first;
    };
    for (const SCase c : {SCase{1, 0}, SCase{9999, 0}, SCase{10000, 10000}, SCase{19999, 10000},
                          SCase{1000010000, 1000010000}, SCase{INT32_MAX, 2147480000}}) {
        CPartsList* list = map->GetOrCreateList(c.number);
        ASSERT_NE(list, nullptr) << c.number;
        EXPECT_EQ(list->GetFirstNumber(), c.first) << c.number;
        EXPECT_EQ(list->GetCount(), 10000);
        EXPECT_TRUE(list->Contains(c.number));
        EXPECT_FALSE(list->Contains(c.first - 1));
    }
    EXPECT_EQ(map->GetOrCreateList(10000), map->GetOrCreateList(10001));
    EXPECT_NE(map->GetOrCreateList(9999), map->GetOrCreateList(10000));
    // Outside its block a block answers nothing.
    CPartsList* first = map->GetOrCreateList(5);
    EXPECT_EQ(first->Get(10000), nullptr);
    EXPECT_FALSE(first->Ensure(10000));
    EXPECT_FALSE(first->Release(10000));
}

TEST_F(PartsRegistry, FindNeverCreatesAndLeavesTheCache) {
    EXPECT_EQ(map->FindComponent(5), nullptr);
    EXPECT_EQ(map->GetListCount(), 0u);
    const auto five = map->GetOrCreateComponent(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(map->GetListCount(), 1u);
    EXPECT_EQ(map->FindComponent(5), five);
    EXPECT_EQ(map->GetOrCreateComponent(5), five);
    // The cache holds block 0; a find in block 3 goes to the table and
    // leaves the cache; creating there moves it.
    CPartsList* block0 = map->GetOrCreateList(7);
    EXPECT_EQ(map->FindList(30000), nullptr);
    EXPECT_EQ(map->FindList(8), block0);
    CPartsList* block3 = map->GetOrCreateList(30000);
    EXPECT_EQ(map->FindList(30001), block3);
    EXPECT_EQ(map->FindList(9), block0);
    EXPECT_EQ(map->FindComponent(30001), nullptr);
    EXPECT_TRUE(map->CreateComponent(30001));
    EXPECT_NE(map->FindComponent(30001), nullptr);
}

TEST_F(PartsRegistry, NewComponentsAreObservedReservedAndReported) {
    CNotingStack stack;
    map->SetControllerStack(&stack);
    const auto c = Make(12);
    EXPECT_EQ(c->GetNumber(), 12);
    EXPECT_EQ(c->GetOwner(), nullptr);
    EXPECT_EQ(c->GetMap(), map.get());
    EXPECT_EQ(c->GetSubject().Observers(), std::vector<partsengine::IEventObserver*>{&messages});
    EXPECT_EQ(stack.made, std::vector<int32_t>{12});
    // A system number is reserved until its slot is released.
    const auto system = Make(partsengine::kFirstSystemNumber);
    EXPECT_EQ(map->GetSystemIds().CreateID(), partsengine::kFirstSystemNumber + 1);
    ASSERT_TRUE(map->GetOrCreateList(partsengine::kFirstSystemNumber)->Release(partsengine::kFirstSystemNumber));
    EXPECT_EQ(map->GetSystemIds().CreateID(), partsengine::kFirstSystemNumber);
    // While the owner loads, nothing is reported.
    map->SetControllerStack(nullptr);
    Make(13);
    EXPECT_EQ(stack.made, (std::vector<int32_t>{12, partsengine::kFirstSystemNumber}));
    EXPECT_EQ(map->GetComponentCount(), 2u);
}

TEST_F(PartsRegistry, ReleasingASlot) {
    const auto root = MakeRoot(1);
    const auto parent = Make(2);
    Link(root, 2);
    Link(parent, 3);
    Link(parent, 4);
    CPartsList* list = map->GetOrCreateList(2);
    EXPECT_TRUE(list->Release(2));
    EXPECT_FALSE(list->Release(2));
    EXPECT_FALSE(list->Release(50));
    EXPECT_EQ(map->FindComponent(2), nullptr);
    // The children went to the layer root; the released one left its
    // parent's list, and its observer is gone.
    EXPECT_EQ(root->GetModel().Children, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(map->FindComponent(3)->GetModel().ParentNumber, 1);
    EXPECT_TRUE(parent->GetSubject().Observers().empty());
    EXPECT_EQ(parent->GetModel().ParentNumber, 1) << "its own parent number is kept";
    EXPECT_EQ(map->GetComponentCount(), 3u);
}

TEST_F(PartsRegistry, ReleasingAllButTheRootsKeepsTheRoots) {
    const auto root = MakeRoot(20);
    Make(21);
    Make(10022);
    CPartsList* list = map->GetOrCreateList(20);
    list->ReleaseEveryButRoots();
    EXPECT_NE(map->FindComponent(20), nullptr);
    EXPECT_EQ(map->FindComponent(21), nullptr);
    EXPECT_NE(map->FindComponent(10022), nullptr);
    list->ReleaseEvery();
    EXPECT_EQ(map->FindComponent(20), nullptr);
    map->RemoveComponents({10022, 5});
    EXPECT_EQ(map->GetComponentCount(), 0u);
}

TEST_F(PartsRegistry, WalksGoInTheOrderBlocksWereMade) {
    for (const int32_t number : {50005, 7, 50001, 123456, 3}) Make(number);
    std::vector<int32_t> order;
    map->ForEachComponent([&](const std::shared_ptr<partsengine::CGUIComponent>& c) {
        order.push_back(c->GetNumber());
    });
    EXPECT_EQ(order, (std::vector<int32_t>{50001, 50005, 3, 7, 123456}));
    map->Clear();
    EXPECT_EQ(map->GetListCount(), 0u);
    EXPECT_EQ(map->FindList(3), nullptr);
}

TEST_F(PartsRegistry, TheLastBlockEndsAtTheTopOfTheIntRange) {
    partstools::RegisterTestViews({18});
    Make(INT32_MAX);
    Make(2147480000);
    Make(2147483000);
    std::vector<int32_t> order;
    map->ForEachComponent([&](const std::shared_ptr<partsengine::CGUIComponent>& c) {
        order.push_back(c->GetNumber());
    });
    EXPECT_EQ(order, (std::vector<int32_t>{2147480000, 2147483000, INT32_MAX}));
    fileimage::CFileImageMaker image;
    EXPECT_TRUE(map->SaveAll(image));
    map->Clear();
    EXPECT_EQ(map->GetComponentCount(), 0u);
}

TEST_F(PartsRegistry, SlotsAreMadeInPagesOnFirstUse) {
    Make(1);
    Make(2);
    Make(300);
    Make(9999);
    EXPECT_EQ(map->GetOrCreateList(1)->GetPageCount(), 3);
    for (int32_t block = 1; block <= 500; ++block) Make(block * 10000 + 17);
    EXPECT_EQ(map->GetPageCount(), 503);
    EXPECT_EQ(map->GetListCount(), 501u);
}

// A game making a part and removing it again at a new number each time
// keeps what one part needs, however long it goes on: the pages and blocks
// its numbers used go with their last part.
TEST_F(PartsRegistry, PartsMadeAndRemovedAtNewNumbersLeaveNoPagesOrBlocks) {
    struct SCase {
        const char* name;
        int32_t step;
    };
    for (const SCase c : {SCase{"the next number", 1}, SCase{"the next page", 256}, SCase{"the next block", 10000}}) {
        Make(5);
        for (int32_t i = 0; i < 2000; ++i) {
            const int32_t number = 20000 + i * c.step;
            Make(number);
            map->RemoveComponents({number});
        }
        EXPECT_EQ(map->GetComponentCount(), 1u) << c.name;
        EXPECT_EQ(map->GetListCount(), 1u) << c.name;
        EXPECT_EQ(map->GetPageCount(), 1) << c.name;
        EXPECT_NE(map->FindComponent(5), nullptr) << c.name;
        map->Clear();
    }
}

// A block goes once a removal leaves it empty, the blocks still held found
// as before (the one the last lookup went to included), and never under a
// walk over the blocks, which goes on over the rest.
TEST_F(PartsRegistry, ABlockLeftEmptyGoesOutsideWalksAndTheOthersStayFound) {
    Make(5);
    Make(30001);
    Make(30002);
    map->RemoveComponents({30001, 30002});
    EXPECT_EQ(map->FindList(30001), nullptr);
    EXPECT_EQ(map->GetListCount(), 1u);
    EXPECT_NE(map->FindComponent(5), nullptr);
    Make(40001);
    Make(50001);
    std::vector<int32_t> visited;
    map->ForEachComponent([&](const std::shared_ptr<partsengine::CGUIComponent>& c) {
        visited.push_back(c->GetNumber());
        if (c->GetNumber() == 40001) map->RemoveComponents({40001});
    });
    EXPECT_EQ(visited, (std::vector<int32_t>{5, 40001, 50001}));
    EXPECT_EQ(map->GetListCount(), 3u) << "left during the walk";
    map->RemoveComponents({50001});
    EXPECT_EQ(map->GetListCount(), 2u);
    EXPECT_NE(map->FindComponent(5), nullptr);
    EXPECT_EQ(map->GetComponentCount(), 1u);
}

TEST_F(PartsRegistry, InvalidNumbersAreReportedToTheScript) {
    testsupport::CNoticeCapture capture;
    CReportingVM vm;
    capture.System().Register(kIID_IVM, static_cast<IVM*>(&vm));
    EXPECT_TRUE(map->CheckNumber(1));
    EXPECT_FALSE(map->CheckNumber(0));
    EXPECT_FALSE(map->CheckNumber(-3));
    EXPECT_EQ(vm.reports, (std::vector<std::string>{Cp("无効な组件编号【 0 】です\n"), Cp("无効な组件编号【 -3 】です\n")}));
    const auto c = Make(4);
    EXPECT_FALSE(c->AttachChild(0));
    EXPECT_EQ(vm.reports.size(), 3u);
    EXPECT_TRUE(capture.Notices().empty());
}

TEST_F(PartsRegistry, SystemLocks) {
    const auto c = Make(8);
    EXPECT_FALSE(map->IsSystemLocked(8));
    c->SetSystemLock(true);
    EXPECT_TRUE(map->IsSystemLocked(8));
    EXPECT_FALSE(map->IsSystemLocked(9));
}

}  // namespace
}  // namespace partstest
