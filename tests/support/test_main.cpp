// The main of every test program. A run that selects no test fails: a
// filter left in the environment, a misspelt one, or a shard dealt nothing
// would otherwise pass having checked nothing.
//
// The run keeps its temporary files in a folder of its own (see
// MakeRunFolder), and a run that leaves anything there fails, naming it and
// the test after which it was first seen: a machine that runs the tests at
// every commit would otherwise fill its temporary folder, and a test could
// pass or fail by what another left.
//
// Built a second time for the programs whose tests make frames, with the
// frame check on in every test (support/frame_watch.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/named_path.h"
#include "support/temp_dir.h"
#ifdef TOVAR_TEST_FRAME_WATCH
#include "support/frame_watch.h"
#endif

namespace {

// After each test, the names first seen left in the run's folder, with the
// test that had just ended: a late writer (a thread, a child) may have made
// them during a later test than its own, but never an earlier one.
class CLeftFilesWatch final : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo& test) override {
        for (const std::string& name : testsupport::LeftInRunFolder())
            firstSeen.emplace(name, std::string(test.test_suite_name()) + "." + test.name() + " had ended");
    }

    std::map<std::string, std::string> firstSeen;
};

// What the process remembers having told once is forgotten before each test:
// a test expecting a refusal's line would otherwise pass or fail by whether
// an earlier test, or an earlier repeat of itself, refused the same path.
class CToldOnceReset final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { filesystem::ForgetNamedPathRefusalsForTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Asking for the help or the list of tests runs none, and is no test run.
    bool runsNone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        runsNone = runsNone || argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
    }
    std::string error;
    if (!testsupport::MakeRunFolder(error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    // Whatever static objects leave as the process ends goes with the folder.
    std::atexit(testsupport::RemoveRunFolder);
    testing::InitGoogleTest(&argc, argv);
    auto* watch = new CLeftFilesWatch;
    testing::UnitTest::GetInstance()->listeners().Append(watch);
    testing::UnitTest::GetInstance()->listeners().Append(new CToldOnceReset);
#ifdef TOVAR_TEST_FRAME_WATCH
    // After the printers InitGoogleTest sets, so that they hear of a test's
    // end after the watch has failed it.
    testsupport::AppendFrameWatch();
#endif
    int result = RUN_ALL_TESTS();
    const std::vector<std::string> left = testsupport::LeftInRunFolder();
    for (const std::string& name : left) {
        const auto seen = watch->firstSeen.find(name);
        std::fprintf(stderr, "%s: left %s in its temporary folder (first seen when %s)\n", argv[0], name.c_str(),
                     seen != watch->firstSeen.end() ? seen->second.c_str() : "the tests ended");
    }
    if (!left.empty()) result = 1;
    if (runsNone || GTEST_FLAG_GET(list_tests)) return result;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.successful_test_count() + unit.failed_test_count() + unit.skipped_test_count() == 0) {
        std::fprintf(stderr, "%s: no test ran (%d of %d selected), and a run that checks nothing fails\n", argv[0],
                     unit.test_to_run_count(), unit.total_test_count());
        return 1;
    }
    return result;
}
