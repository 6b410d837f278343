// The analysis tool's side of the link, played by the protocol test client
// over the real socket: hello and goodbye, the catalogue, breakpoints, run
// commands, the machine's pages and slots, value edits and the audit.
#include "debugger/host/tool_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/host/controller.h"
#include "debugger/host/model.h"
#include "debugger/host/plugin_fixture.h"
#include "debugger/host/tool_hub.h"

namespace {

using debuggertest::CImageReader;
using platform::ipc::SToolFrame;
using zelkanalysis::CController;

std::vector<uint8_t> Edit(uint32_t format, int32_t page, int32_t slot, const std::string& text, bool terminated = true) {
    std::vector<uint8_t> bytes;
    for (const int32_t word : {static_cast<int32_t>(format), page, slot})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return bytes;
}

class ToolLinkTest : public debuggertest::CPluginFixture {
protected:
    void SetUp() override {
        CPluginFixture::SetUp();
        ASSERT_TRUE(LoadHost());
        controller = zelkanalysis::GetController(nullptr, nullptr);
        ASSERT_TRUE(Attach());
        ASSERT_TRUE(controller->IsToolRunning());
    }
    void TearDown() override {
        controller.Reset();
        CPluginFixture::TearDown();
    }
    // The one reply to the request.
    SToolFrame Ask(uint32_t message, int64_t wParam = 0, int64_t lParam = 0, const std::vector<uint8_t>& image = {}) {
        EXPECT_TRUE(client.Send(message, wParam, lParam, image));
        SToolFrame frame;
        EXPECT_TRUE(client.Receive(frame)) << message;
        EXPECT_EQ(frame.message, message);
        return frame;
    }
    int32_t GlobalWord(int32_t slot) { return vm.Word(global, slot); }

    common::CInterfacePtr<CController> controller;
};

TEST_F(ToolLinkTest, HelloAttachesAndGoodbyeOrDisconnectingLetsGo) {
    EXPECT_EQ(vm.traceCallback, static_cast<IVMTraceCallback*>(controller.Get()));
    // A second hello on the same connection re-attaches nothing.
    vm.traceCallback = nullptr;
    ASSERT_TRUE(client.Send(0x900));
    EXPECT_EQ(vm.traceCallback, nullptr);
    EXPECT_TRUE(controller->IsToolRunning());
    vm.traceCallback = controller.Get();

    vm.going = false;
    ASSERT_TRUE(client.Send(0x901));
    EXPECT_FALSE(controller->IsToolRunning());
    EXPECT_TRUE(vm.going);
    EXPECT_EQ(vm.traceCallback, nullptr);

    ASSERT_TRUE(client.Send(0x900));
    EXPECT_TRUE(controller->IsToolRunning());
    vm.going = false;
    client.Disconnect();
    for (int i = 0; i < 50 && controller->IsToolRunning(); ++i) Pump();
    EXPECT_FALSE(controller->IsToolRunning());
    EXPECT_TRUE(vm.going);
}

TEST_F(ToolLinkTest, TheCatalogueCarriesFilesRecordsStructsAndFunctions) {
    const SToolFrame frame = Ask(0x902);
    EXPECT_EQ(frame.wParam, 0);
    CImageReader r(frame.image);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Str(), "main.jaf");
    EXPECT_EQ(r.Str(), "a\nb\nc\nd\ne\nf\n");
    ASSERT_EQ(r.U32(), 3u);
    for (const char* name : {"n", "k", "c"}) {
        r.I32();  // kind
        r.I32();  // type code
        r.Str();  // type name
        EXPECT_EQ(r.Str(), name);
        for (int i = 0; i < 7; ++i) r.I32();
        r.F32();
        r.Str();
    }
    EXPECT_EQ(r.Str(), "lib.jaf");
    EXPECT_EQ(r.Str(), "");
    EXPECT_EQ(r.U32(), 0u);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Str(), "S");
    EXPECT_EQ(r.Str(), "struct S");
    EXPECT_EQ(r.I32(), 0);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Str(), "run");
    EXPECT_EQ(r.Str(), "void run()");
    EXPECT_EQ(r.I32(), 2);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Str(), "main");
    EXPECT_EQ(r.Str(), "int main()");
    EXPECT_EQ(r.I32(), 7);
    EXPECT_EQ(r.Str(), "S@run");
    r.Str();
    r.I32();
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

TEST_F(ToolLinkTest, BreakpointsToggleInTheListAndTheSharedFile) {
    ASSERT_TRUE(client.Send(0x907, 0, 3));
    SToolFrame frame = Ask(0x903);
    EXPECT_EQ(frame.image, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1}));
    EXPECT_EQ(dir.ReadFile("Zelk/BreakPointFile.txt"), "main.jaf\r\n4\r\n1\r\n\r\n0\r\n");
    ASSERT_TRUE(client.Send(0x908, 0, 3));
    frame = Ask(0x903);
    EXPECT_EQ(frame.image, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}));
    ASSERT_TRUE(client.Send(0x907, 0, 3));
    frame = Ask(0x903);
    EXPECT_EQ(frame.image, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ToolLinkTest, EveryRunCommandIsFollowedByPositionAndRunState) {
    struct SCase {
        int64_t command;
        bool goingBefore;
        bool goingAfter;
        int32_t stepMode;
    };
    const SCase cases[] = {
        {0, true, false, 0}, {1, false, true, 0}, {2, false, true, 0}, {3, false, true, 1},
        {4, false, true, 2}, {5, false, true, 3}, {6, false, true, 4}, {99, false, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        vm.codeOffset = 25;
        vm.going = c.goingBefore;
        controller->SetPausedByDebugger(c.command == 2);
        ASSERT_TRUE(client.Send(0x905, c.command));
        SToolFrame position;
        SToolFrame state;
        ASSERT_TRUE(client.Receive(position));
        ASSERT_TRUE(client.Receive(state));
        EXPECT_EQ(position.message, 0x906u);
        EXPECT_EQ(position.wParam, 0);
        EXPECT_EQ(position.lParam, 3);
        CImageReader stack(position.image);
        EXPECT_EQ(stack.I32(), 2);  // the method and main
        EXPECT_EQ(state.message, 0x904u);
        EXPECT_EQ(state.wParam, c.goingAfter ? 1 : 0);
        EXPECT_EQ(vm.going, c.goingAfter);
        EXPECT_EQ(controller->GetStepMode(), c.stepMode);
        (void)controller->OnInstruction(1015);  // another line ends any step
        vm.going = false;
    }
    // An address without a line has no position: the run state alone.
    vm.codeOffset = 5000;
    ASSERT_TRUE(client.Send(0x905, 1));
    const std::vector<SToolFrame> frames = client.Drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].message, 0x904u);
}

TEST_F(ToolLinkTest, RunRequestsNeedAKnownTool) {
    ASSERT_TRUE(client.Send(0x901));
    vm.going = true;
    ASSERT_TRUE(client.Send(0x905, 0));
    ASSERT_TRUE(client.Send(0x904));
    EXPECT_TRUE(client.Drain().empty());
    EXPECT_TRUE(vm.going);
}

TEST_F(ToolLinkTest, ValueEditsStoreByTheSlotsType) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> image;
        int32_t slot;
        int32_t expected;
    };
    const int32_t untouched = 7;
    const SCase cases[] = {
        {"int", Edit(0, global, 0, "-42"), 0, -42},
        {"int, not a number", Edit(0, global, 0, "4x"), 0, untouched},
        {"format not 0", Edit(1, global, 0, "5"), 0, untouched},
        {"text past its frame", Edit(0, global, 0, "5", false), 0, untouched},
        {"slot outside the page", Edit(0, global, 70, "5"), 0, untouched},
        {"page that does not exist", Edit(0, 999, 0, "5"), 0, untouched},
        {"float", Edit(0, global, 1, "2.5"), 1, debuggertest::FloatBits(2.5f)},
        {"bool true", Edit(0, global, 3, "true"), 3, 1},
        {"bool false", Edit(0, global, 3, "false"), 3, 0},
        {"bool number", Edit(0, global, 3, "-3"), 3, 1},
        {"bool garbage", Edit(0, global, 3, "yes"), 3, 1},
        {"enum", Edit(0, global, 4, "12"), 4, 12},
        {"array slot (other code)", Edit(0, global, 5, "1"), 5, array},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        vm.SetWord(global, 0, untouched);
        ASSERT_TRUE(client.Send(0x910, 0, 0, c.image));
        EXPECT_EQ(GlobalWord(c.slot), c.expected);
    }
    // A string slot: the page's data resized to the text, 0 byte included.
    ASSERT_TRUE(client.Send(0x910, 0, 0, Edit(0, global, 2, "hello")));
    EXPECT_EQ(vm.pages[static_cast<size_t>(text)].memory.bytes,
              (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
    EXPECT_TRUE(client.Drain().empty());
}

TEST_F(ToolLinkTest, ValuesElementsSlotsAndPages) {
    SToolFrame frame = Ask(0x909, 0, 0);
    EXPECT_EQ(frame.wParam, 0);
    CImageReader value(frame.image);
    EXPECT_NE(value.Str().find("n = 7"), std::string::npos);

    // A global: count 0 and exactly one element record.
    frame = Ask(0x90D, global, 0);
    EXPECT_EQ(frame.wParam, global);
    CImageReader element(frame.image);
    EXPECT_EQ(element.U32(), 0u);
    EXPECT_EQ(element.I32(), 10);
    element.Str();
    EXPECT_EQ(element.Str(), "n");
    EXPECT_EQ(element.I32(), 7);
    for (int i = 0; i < 1; ++i) element.Str();
    for (int i = 0; i < 6; ++i) element.I32();
    element.Str();
    EXPECT_TRUE(element.AtEnd());

    frame = Ask(0x90D, array, 1);
    CImageReader elements(frame.image);
    EXPECT_EQ(elements.U32(), 2u);

    // The running method's locals, "this" first.
    frame = Ask(0x90C, -1);
    EXPECT_EQ(frame.wParam, -1);
    CImageReader slots(frame.image);
    EXPECT_EQ(slots.U32(), 2u);
    EXPECT_EQ(slots.I32(), 13);
    EXPECT_EQ(slots.Str(), "S");
    EXPECT_EQ(slots.Str(), "this");
    EXPECT_EQ(slots.I32(), object);

    // A string page has no slot list.
    ASSERT_TRUE(client.Send(0x90C, text));
    EXPECT_TRUE(client.Drain().empty());

    frame = Ask(0x90E);
    CImageReader list(frame.image);
    EXPECT_EQ(list.U32(), static_cast<uint32_t>(vm.pages.size()));
}

// An image can name one text from every slot of an array: the slot list and
// the element list each copy texts up to what the heap holds and a slack.
TEST_F(ToolLinkTest, SlotAndElementListsOfOneTextInEverySlotCopyWhatTheHeapHolds) {
    constexpr size_t kText = 64 << 10;
    const int32_t one = vm.AddStringPage(std::string(kText - 1, 'q'));
    const int32_t texts = vm.AddArrayPage(debuggertest::Type(12), std::vector<int32_t>(24, one));
    const int64_t budget = zelkanalysis::CReadBudget::kSlackText + vm.HeapBytes();
    ASSERT_LT(budget, int64_t{24} * static_cast<int64_t>(kText - 1));
    for (const uint32_t message : {0x90Cu, 0x90Du}) {
        SCOPED_TRACE(message);
        const SToolFrame frame = Ask(message, texts, 0);
        EXPECT_EQ(std::count(frame.image.begin(), frame.image.end(), uint8_t{'q'}), budget);
    }
}

// A resume image of 1 MB can hold one array of millions of ints, each slot
// held once: the slot list and the element list each hold at most the
// view's cap of records, then one that stands for the rest, naming no slot.
TEST_F(ToolLinkTest, SlotAndElementListsHoldUpToTheCapThenOneRecordForTheRest) {
    constexpr auto kCap = static_cast<uint32_t>(zelkanalysis::CReadBudget::kMaxParts);
    for (const uint32_t slots : {kCap, kCap + 1}) {
        const int32_t ints = vm.AddArrayPage(debuggertest::Type(10), std::vector<int32_t>(slots, 7));
        const bool cut = slots > kCap;
        for (const uint32_t message : {0x90Cu, 0x90Du}) {
            SCOPED_TRACE(std::to_string(message) + (cut ? ", one past the cap" : ", at the cap"));
            const SToolFrame frame = Ask(message, ints, 0);
            CImageReader r(frame.image);
            // Every record kept and the one for the rest: as many as slots.
            ASSERT_EQ(r.U32(), slots);
            int32_t value = 0;
            std::string text;
            int32_t slot = 0;
            for (uint32_t i = 0; i < slots && !r.Failed(); ++i) {
                r.I32();
                r.Str();
                r.Str();
                value = r.I32();
                text = r.Str();
                for (int k = 0; k < 3; ++k) r.I32();
                slot = r.I32();
                r.I32();
                r.I32();
                r.Str();
            }
            EXPECT_EQ(value, cut ? -1 : 7);
            EXPECT_EQ(text, cut ? "{...}" : "7");
            EXPECT_EQ(slot, cut ? -1 : static_cast<int32_t>(kCap) - 1);
            EXPECT_TRUE(r.AtEnd());
            EXPECT_FALSE(r.Failed());
        }
    }
}

TEST_F(ToolLinkTest, AVariableShownWhileNoToolIsKnownWaitsForThePageContent) {
    ASSERT_TRUE(client.Send(0x901));
    // Global n: page of the globals, slot 0. (The tool's own request for it
    // is not taken once it said goodbye.)
    ASSERT_TRUE(client.Send(0x90B, 0, 0));
    EXPECT_EQ(controller->GetLink()->GetPendingPage(), -1);
    controller->GetLink()->ShowVariable(global, 0);
    EXPECT_EQ(controller->GetLink()->GetPendingPage(), global);
    ASSERT_TRUE(client.Send(0x900));
    ASSERT_TRUE(client.Send(0x90F, array, -1));
    std::vector<SToolFrame> frames = client.Drain();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].message, 0x90Fu);
    EXPECT_EQ(frames[0].wParam, array);
    EXPECT_EQ(frames[1].message, platform::ipc::kToolRaiseMessage);
    EXPECT_EQ(frames[2].message, 0x911u);
    EXPECT_EQ(frames[2].wParam, global);
    EXPECT_EQ(frames[2].lParam, 0);
    EXPECT_EQ(controller->GetLink()->GetPendingPage(), -1);
    // Served once.
    ASSERT_TRUE(client.Send(0x90F, array, -1));
    EXPECT_EQ(client.Drain().size(), 1u);
}

TEST_F(ToolLinkTest, AuditAndReferenceSearch) {
    vm.pages[static_cast<size_t>(object)].refCount = 3;
    SToolFrame frame = Ask(0x912);
    CImageReader audit(frame.image);
    const uint32_t mismatches = audit.U32();
    EXPECT_EQ(frame.wParam, mismatches == 0 ? 1 : 0);
    EXPECT_GT(mismatches, 0u);

    frame = Ask(0x913, object);
    EXPECT_EQ(frame.wParam, object);
    CImageReader hits(frame.image);
    EXPECT_GE(hits.U32(), 2u);
}

// The audit names a page it lists by its type, a string page by its text: a
// text of many MiB, which a resume image of 1 MB holds, shows up to the
// view's cap of text, ending in "...".
TEST_F(ToolLinkTest, TheAuditNamesAStringPageByItsTextUpToTheCap) {
    constexpr auto kCap = static_cast<size_t>(zelkanalysis::CReadBudget::kMaxText);
    // Named from nowhere: its count of 1 is a mismatch.
    const int32_t unnamed = vm.AddStringPage(std::string(kCap + 1, 'q'));
    const SToolFrame frame = Ask(0x912);
    CImageReader audit(frame.image);
    const uint32_t mismatches = audit.U32();
    std::string name;
    for (uint32_t i = 0; i < mismatches && !audit.Failed(); ++i) {
        const int32_t page = audit.I32();
        audit.I32();
        audit.I32();
        const std::string text = audit.Str();
        if (page == unnamed) name = text;
    }
    EXPECT_FALSE(audit.Failed());
    ASSERT_GE(name.size(), 5u);
    EXPECT_LE(name.size(), kCap + 5);
    EXPECT_EQ(name.substr(0, 2), "\"q");
    EXPECT_EQ(name.substr(name.size() - 5), "q\"...");
}

// Whatever comes from the socket, the runtime neither crashes nor writes
// outside a page: unknown numbers are dropped, a broken edit stores nothing.
TEST_F(ToolLinkTest, HostileFramesAreDropped) {
    const std::vector<uint8_t> before = vm.pages[static_cast<size_t>(global)].memory.bytes;
    ASSERT_TRUE(client.Send(0x7FFF, 1, 2, {1, 2, 3}));
    ASSERT_TRUE(client.Send(0x910, 0, 0, {0, 0, 0}));
    ASSERT_TRUE(client.Send(0x910, 0, 0, Edit(0, global, -1, "1")));
    ASSERT_TRUE(client.Send(0x910, 0, 0, Edit(0, global, INT32_MAX, "1")));
    ASSERT_TRUE(client.Send(0x90D, global, INT32_MIN));
    ASSERT_TRUE(client.Send(0x90F, -3, 1000));
    ASSERT_TRUE(client.Send(0x909, 1LL << 40, -1));
    EXPECT_TRUE(client.Drain().empty());
    EXPECT_EQ(vm.pages[static_cast<size_t>(global)].memory.bytes, before);
    EXPECT_TRUE(controller->IsToolRunning());
}

// Breakpoint toggles and value edits change the game: only the connection
// that said the analysis hello may ask for them.
TEST_F(ToolLinkTest, AnalysisRequestsComeOnlyFromTheAnalysisToolsConnection) {
    const std::vector<uint8_t> before = vm.pages[static_cast<size_t>(global)].memory.bytes;
    struct SCase {
        const char* what;
        uint32_t hello;
    };
    const SCase cases[] = {{"no hello", 0}, {"the log viewer's hello", 0x600}, {"the parts viewer's hello", 0x500}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        debuggertest::CToolTestClient other{[this] { Pump(); }};
        ASSERT_TRUE(other.Connect(dir.Native("tools.sock")));
        if (c.hello != 0) {
            ASSERT_TRUE(other.Send(c.hello));
        }
        ASSERT_TRUE(other.Send(0x907, 0, 3));
        ASSERT_TRUE(other.Send(0x910, 0, 0, Edit(0, global, 0, "77")));
        ASSERT_TRUE(other.Send(0x903));
        ASSERT_TRUE(other.Send(0x901));
        EXPECT_TRUE(other.Drain().empty());
        EXPECT_TRUE(client.Drain().empty());
        EXPECT_EQ(Ask(0x903).image, (std::vector<uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(vm.pages[static_cast<size_t>(global)].memory.bytes, before);
        EXPECT_TRUE(controller->IsToolRunning());
    }
    // The tool's own still are.
    ASSERT_TRUE(client.Send(0x907, 0, 3));
    EXPECT_EQ(Ask(0x903).image, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1}));
}

}  // namespace
