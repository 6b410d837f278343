#include "scene3d/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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
