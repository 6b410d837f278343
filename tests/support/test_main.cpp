// The main of every test program. A run that selects no test fails: a
// filter left in the environment, a misspelt one, or a shard dealt nothing
// would otherwise pass having checked nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    // Asking for the help or the list of tests runs none, and is no test run.
    bool runsNone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        runsNone = runsNone || argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (runsNone || GTEST_FLAG_GET(list_tests)) return result;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.successful_test_count() + unit.failed_test_count() + unit.skipped_test_count() == 0) {
        std::fprintf(stderr, "%s: no test ran (%d of %d selected), and a run that checks nothing fails\n", argv[0],
                     unit.test_to_run_count(), unit.total_test_count());
        return 1;
    }
    return result;
}
