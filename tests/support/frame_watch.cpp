#include "support/frame_watch.h"

#include <gtest/gtest.h>

#include "cg/sprites/frame_check.h"

namespace testsupport {

namespace {

class CFrameWatch final : public testing::EmptyTestEventListener {
public:
    // On for each test whatever the last left: a fixture may turn it off.
    void OnTestStart(const testing::TestInfo&) override {
        dalvet::framecheck::SetOn(true);
        dalvet::framecheck::ResetDifferences();
    }
    // A failure added here is the test's own (GoogleTest still counts it
    // to the test that just ended, and the printers appended before this
    // watch hear of the end after it).
    void OnTestEnd(const testing::TestInfo&) override {
        const uint64_t count = dalvet::framecheck::DifferenceCount();
        if (count != 0) {
            ADD_FAILURE() << "frames made during the test differ from the whole redraw (" << count
                          << " differences); the last: " << dalvet::framecheck::LastDifference();
        }
        dalvet::framecheck::ResetDifferences();
    }
};

}  // namespace

void AppendFrameWatch() { testing::UnitTest::GetInstance()->listeners().Append(new CFrameWatch); }

CFrameCheckOff::CFrameCheckOff(const char* why) : m_wasOn(dalvet::framecheck::IsOn()) {
    static_cast<void>(why);
    dalvet::framecheck::SetOn(false);
}

CFrameCheckOff::~CFrameCheckOff() { dalvet::framecheck::SetOn(m_wasOn); }

}  // namespace testsupport
