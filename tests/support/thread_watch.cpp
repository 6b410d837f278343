// Linked into every test program of the build without sanitizers. The
// ThreadSanitizer pass of the test command builds only the test files that
// start threads (tests/threaded_tests.cmake); here every thread a test
// starts is checked against that list, so that a test that starts threads
// cannot stay out of that pass unnoticed.
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string_view>

namespace {

// Paths from the source root, as the build names them to the compiler; the
// empty one ends the list.
constexpr std::string_view kThreadedTestFiles[] = {
#include "threaded_test_files.inc"
    {}};

bool Listed(std::string_view file) {
    for (const std::string_view listed : kThreadedTestFiles) {
        if (!listed.empty() && file.size() >= listed.size() && file.substr(file.size() - listed.size()) == listed &&
            (file.size() == listed.size() || file[file.size() - listed.size() - 1] == '/'))
            return true;
    }
    return false;
}

// The GL driver starts threads of its own (a shader cache's) when the first
// context of the process is made, in whichever test that is; they run none
// of our code.
bool DriverThread(void* (*start)(void*)) {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(start), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "/dri/") != nullptr;
}

std::atomic<const testing::TestInfo*> g_reported{nullptr};

// A repeated test has the same record as its first run; each run is told.
class CReportedReset final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { g_reported.store(nullptr); }
};

const bool g_resetsReported = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CReportedReset);
    return true;
}();

void CheckListed(void* (*start)(void*)) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr || g_reported.load() == test || Listed(test->file()) || DriverThread(start)) return;
    g_reported.store(test);
    ADD_FAILURE() << test->file() << " starts threads but is not in tests/threaded_tests.cmake, so the test "
                  << "command's ThreadSanitizer pass would not run it";
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    CheckListed(start);
    return next(thread, attributes, start, argument);
}
