// The frame check in every test of a program whose tests make frames: each
// test runs with the check on and fails when a frame made during it differs
// from the whole redraw, naming the last difference. A program's main
// appends the watch (see test_main.cpp).
#pragma once

namespace testsupport {

void AppendFrameWatch();

// Turns the check off for the rest of the scope: for a test that watches the
// shortcuts themselves (whether a layer was updated, how many vertices were
// written, counts the whole pass changes), never to hide a stale frame.
// `why` says which shortcut the test watches.
class CFrameCheckOff {
public:
    explicit CFrameCheckOff(const char* why);
    ~CFrameCheckOff();
    CFrameCheckOff(const CFrameCheckOff&) = delete;
    CFrameCheckOff& operator=(const CFrameCheckOff&) = delete;

private:
    bool m_wasOn;
};

}  // namespace testsupport
