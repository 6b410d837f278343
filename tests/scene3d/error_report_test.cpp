#include "scene3d/error_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "support/notice_capture.h"

namespace {

TEST(ReportError, MainThreadShowsAtOnceAndOtherThreadsWaitForTheNextMainThreadReport) {
    testsupport::CNoticeCapture notices;
    EXPECT_FALSE(varrowengine::ReportError("first"));
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"first"});
    notices.Clear();

    std::thread worker([] {
        varrowengine::ReportError("from the worker");
        varrowengine::ReportError("and again");
    });
    worker.join();
    EXPECT_TRUE(notices.Notices().empty());

    varrowengine::ReportError("second");
    // The waiting texts first, together, each ending its line.
    EXPECT_EQ(notices.Notices(), (std::vector<std::string>{"from the worker\nand again\n", "second"}));
    notices.Clear();
    varrowengine::ReportError("third");
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"third"});
}

}  // namespace

namespace {

// Only the main thread shows: a call on another thread leaves them waiting.
TEST(ReportError, WaitingTextsAreShownOnDemandOnTheMainThreadOnly) {
    testsupport::CNoticeCapture notices;
    std::thread worker([] {
        varrowengine::ReportError("from the worker");
        varrowengine::ShowWaitingErrors();
    });
    worker.join();
    EXPECT_TRUE(notices.Notices().empty());
    varrowengine::ShowWaitingErrors();
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"from the worker\n"});
    notices.Clear();
    varrowengine::ShowWaitingErrors();
    EXPECT_TRUE(notices.Notices().empty());
}

TEST(DeferredErrorScope, ReportsOfOneScopeAreShownTogetherAtItsEnd) {
    testsupport::CNoticeCapture notices;
    {
        varrowengine::CDeferredErrorScope scope;
        varrowengine::ReportError("a");
        varrowengine::ReportError("b");
        EXPECT_TRUE(notices.Notices().empty());
    }
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"a\nb\n"});
    notices.Clear();
    {
        varrowengine::CDeferredErrorScope empty;
    }
    EXPECT_TRUE(notices.Notices().empty());
}

TEST(DeferredErrorScope, WorkerReportsWaitForTheNextScopeEnd) {
    testsupport::CNoticeCapture notices;
    std::thread worker([] { varrowengine::ReportError("from the worker"); });
    worker.join();
    EXPECT_TRUE(notices.Notices().empty());
    {
        varrowengine::CDeferredErrorScope scope;
    }
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"from the worker\n"});
}

TEST(DeferredErrorScope, InnerScopeShowsAllQueuedSoFarAndTheOuterOnlyWhatCameAfter) {
    testsupport::CNoticeCapture notices;
    {
        varrowengine::CDeferredErrorScope outer;
        varrowengine::ReportError("before");
        {
            varrowengine::CDeferredErrorScope inner;
            varrowengine::ReportError("inside");
        }
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{"before\ninside\n"});
        varrowengine::ReportError("after");
        EXPECT_EQ(notices.Notices().size(), 1u);
    }
    EXPECT_EQ(notices.Notices(), (std::vector<std::string>{"before\ninside\n", "after\n"}));
    notices.Clear();
    // Outside every scope the main thread shows at once again.
    varrowengine::ReportError("alone");
    EXPECT_EQ(notices.Notices(), std::vector<std::string>{"alone"});
}

}  // namespace

namespace {

// A worker failing for each of a state's million instances must not make a
// notice of a million lines: the first few texts waiting are shown, the rest
// counted in one line, and the count starts again after each showing.
TEST(DeferredErrorScope, TheFirstFewWaitingTextsAreShownAndTheRestCountedInOneLine) {
    testsupport::CNoticeCapture notices;
    const struct {
        int reports;
        int shown;
    } cases[] = {{1, 1}, {8, 8}, {9, 8}, {1000, 8}};
    for (const auto& c : cases) {
        std::thread worker([&c] {
            for (int i = 0; i < c.reports; ++i) varrowengine::ReportError("failed " + std::to_string(i));
        });
        worker.join();
        {
            varrowengine::CDeferredErrorScope scope;
        }
        std::string expected;
        for (int i = 0; i < c.shown; ++i) expected += "failed " + std::to_string(i) + "\n";
        if (c.reports > c.shown)
            expected += common::Format(messages::Text(messages::Id::NoticesLeftUntold),
                                       static_cast<uint64_t>(c.reports - c.shown)) +
                        "\n";
        EXPECT_EQ(notices.Notices(), std::vector<std::string>{expected}) << c.reports;
        notices.Clear();
    }
}

}  // namespace

namespace {

std::string Untold(const std::string& file, uint64_t count) {
    return common::Format(messages::Text(messages::Id::LinesLeftUntold), file, count);
}

// The reports of one file's elements: the first few of each scope, the
// rest counted in a line naming its file, an inner scope's line a report of
// the outer one, and another thread's reports not the scope's.
TEST(FileReportScope, TheFirstFewReportsOfEachFileAreShownAndTheRestCountedInALineNamingIt) {
    testsupport::CNoticeCapture notices;
    std::vector<std::string> expected;
    {
        const varrowengine::CFileReportScope outer("a.pol");
        for (int i = 0; i < 3; ++i) varrowengine::ReportError("a" + std::to_string(i));
        {
            const varrowengine::CFileReportScope inner("b.png");
            for (int i = 0; i < 10; ++i) varrowengine::ReportError("b" + std::to_string(i));
            std::thread worker([] { varrowengine::ReportError("from the worker"); });
            worker.join();
        }
        for (int i = 3; i < 9; ++i) varrowengine::ReportError("a" + std::to_string(i));
    }
    for (int i = 0; i < 3; ++i) expected.push_back("a" + std::to_string(i));
    for (int i = 0; i < 8; ++i) expected.push_back("b" + std::to_string(i));
    expected.push_back("from the worker\n");
    expected.push_back(Untold("b.png", 2));
    for (int i = 3; i < 7; ++i) expected.push_back("a" + std::to_string(i));
    expected.push_back(Untold("a.pol", 2));
    EXPECT_EQ(notices.Notices(), expected);
}

}  // namespace
