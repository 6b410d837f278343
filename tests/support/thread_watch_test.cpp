// The thread-start check's own test (the build without sanitizers, where
// the check is linked): this file is not in tests/threaded_tests.cmake, so
// a thread it starts must fail the test that starts it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadWatch, AThreadFromAnUnlistedFileFailsItsTest) {
    EXPECT_NONFATAL_FAILURE(std::thread([] {}).join(),
                            "tests/support/thread_watch_test.cpp starts threads but is not in tests/threaded_tests.cmake");
}

}  // namespace
