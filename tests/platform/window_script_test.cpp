// The headless input script: its line format, its file, and the answers it
// gives message boxes.
#include "platform/window_fixture.h"

#include "platform/proc/clock.h"
#include "platform/proc/termination.h"
#include "platform/window/dialog.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;
using testsupport::CWindowLayerTest;

using InputScript = CWindowLayerTest;

// The fixture's clock stands at 1000, so events of that time are due without advancing it. A time
// with + counts from the line before: the text falls at 1010 and the move at 1020.
TEST_F(InputScript, LinesBecomeTimedMessages) {
    MakeWindow();
    // Takes away what making the window left in the queue, so that only script events are counted.
    TakeAll();
    const std::string script =
        "# a comment, then a blank line\n"
        "\n"
        "1000 key press F11\n"
        "+10 text hi\r\n"
        "+10 move 3 4\n"
        "1030 button right click 3 4\n"
        "1030 wheel 1\n"
        "1040 key down VK_ESCAPE\n"
        "1040 key up 0x1B\n";
    std::string error;
    ASSERT_TRUE(headless::LoadInputScript(script, &error)) << error;
    const std::vector<SMessage> first = TakeAll();
    // One press line gives two messages, key down and key up, both at its time.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].message, WM_KEYDOWN);
    EXPECT_EQ(first[0].wParam, VK_F11);
    EXPECT_EQ(first[1].message, WM_KEYUP);

    clock::Advance(10);
    std::vector<SMessage> taken = TakeAll();
    // Two characters give two messages; the \r before the line end belongs to the line break, not
    // to the text.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].wParam, static_cast<uintptr_t>('h'));
    EXPECT_EQ(taken[1].wParam, static_cast<uintptr_t>('i'));

    // The clock goes from 1010 to 1040, so all remaining lines fall due at once and come out in
    // order of time. The click gives two messages, hence six from five lines.
    clock::Advance(30);
    taken = TakeAll();
    const uint32_t expected[] = {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP};
    ASSERT_EQ(taken.size(), std::size(expected));
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].message, expected[i]) << i;
    EXPECT_EQ(taken[1].lParam, MakeLParam(3, 4));
    // One wheel step in the script is a delta of 120 in the message.
    EXPECT_EQ(GetWheelDelta(taken[3].wParam), 120);
    EXPECT_EQ(taken[4].wParam, VK_ESCAPE);
}

TEST_F(InputScript, CompositionsBracketTheTextTheyCommit) {
    MakeWindow();
    TakeAll();
    // A composition that is committed, then one that is dropped; the
    // characters come as code-page bytes (GBK here).
    const std::string script =
        "1000 edit zh\n"
        "+0 edit zhong\n"
        "+0 text 中\n"
        "+0 edit x\n"
        "+0 edit\n";
    std::string error;
    ASSERT_TRUE(headless::LoadInputScript(script, &error)) << error;
    // All five lines share the time 1000, so one call takes them all. The second edit line changes
    // the open composition without starting another, and the text line ends it before its
    // characters arrive.
    const std::vector<SMessage> taken = TakeAll();
    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {WM_IME_STARTCOMPOSITION, 0}, {WM_IME_ENDCOMPOSITION, 0}, {WM_CHAR, 0xD6}, {WM_CHAR, 0xD0},
        {WM_IME_STARTCOMPOSITION, 0}, {WM_IME_ENDCOMPOSITION, 0},
    };
    ASSERT_EQ(taken.size(), expected.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].message, expected[i].first) << i;
        EXPECT_EQ(taken[i].wParam, expected[i].second) << i;
    }
}

TEST_F(InputScript, ABadLineLoadsNothingAndSaysWhere) {
    struct SCase {
        const char* script;
        const char* error;
    };
    // Each case pairs a script with the whole error text, line number included. The first script
    // has a good line before the bad one, so it also shows that nothing is kept of a script that
    // fails later on. A negative time and one too large to hold are both refused as not being a
    // time.
    const SCase cases[] = {
        {"10 key press A\n20 jump 3\n", "line 2: unknown event 'jump'"},
        {"key press A\n", "line 1: a line starts with a time, box or vmerror"},
        {"10 key press NOSUCHKEY\n", "line 1: key needs down|up|press and one known key"},
        {"10 key hold A\n", "line 1: key needs down|up|press"},
        {"10 move 3\n", "line 1: move needs two numbers"},
        {"10 move 3 4 5\n", "line 1: move needs two numbers"},
        {"10 size -1 4\n", "line 1: size needs two numbers of 0 or more"},
        {"10 button up down 1 2\n", "line 1: button needs left|right|middle, down|up|click and two numbers"},
        {"10 wheel lots\n", "line 1: wheel needs a number"},
        {"10 focus maybe\n", "line 1: focus needs in|out"},
        {"10 close now\n", "line 1: close takes nothing more"},
        {"10 drop\n", "line 1: drop needs a file name"},
        {"10 signal kill\n", "line 1: signal needs term|int"},
        {"10 signal term now\n", "line 1: signal needs term|int"},
        {"box maybe\n", "line 1: unknown answer 'maybe'"},
        {"-5 close\n", "line 1: a line starts with a time, box or vmerror"},
        {"99999999999999999999 close\n", "line 1: a line starts with a time, box or vmerror"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        EXPECT_FALSE(headless::LoadInputScript(c.script, &error));
        EXPECT_EQ(error, c.error);
        // Checked after each script, so no case can leave events behind for the next.
        EXPECT_EQ(headless::PendingInputCount(), 0u);
    }
}

TEST_F(InputScript, EventsOfOneTimeComeAsQueuedWhateverOrderTheTimesCameIn) {
    MakeWindow();
    TakeAll();
    // Waiting already, before any script, and a second script after the
    // first, its times going back to the first's.
    headless::InjectKey('A', true, 1100);
    // The last argument is the time at which the event falls due.
    headless::InjectKey('B', true, 1200);
    ASSERT_TRUE(headless::LoadInputScript("1100 key down C\n1200 key down D\n1100 key down E\n+0 key down F\n"));
    ASSERT_TRUE(headless::LoadInputScript("1200 key down G\n1100 key down H\n"));
    // Two injected keys, four from the first script and two from the second; nothing is due yet at
    // 1000.
    EXPECT_EQ(headless::PendingInputCount(), 8u);
    clock::Advance(100);
    std::vector<uintptr_t> keys;
    for (const SMessage& message : TakeAll()) keys.push_back(message.wParam);
    // Within the time 1100 the order is that of queuing: A was injected first, C, E and F come
    // from the first script, H from the second. F has +0 after E and so shares its time, not that
    // of D.
    EXPECT_EQ(keys, (std::vector<uintptr_t>{'A', 'C', 'E', 'F', 'H'}));
    clock::Advance(100);
    keys.clear();
    for (const SMessage& message : TakeAll()) keys.push_back(message.wParam);
    // The three of 1200 kept their order too, though E, F and H were queued in between for an
    // earlier time.
    EXPECT_EQ(keys, (std::vector<uintptr_t>{'B', 'D', 'G'}));
}

// A signal of the script reaches the process's own handlers at its time, as
// one from outside would: the runtime's ending is tried at chosen moments.
TEST_F(InputScript, ASignalIsRaisedAtItsTimeAfterTheEventsOfThatTime) {
    MakeWindow();
    TakeAll();
    // Each catch lasts for one signal.
    proc::CatchTerminationSignals();
    (void)proc::TakeTerminationRequest();
    // The key and the term signal fall at 1010, the int signal at 1020.
    ASSERT_TRUE(headless::LoadInputScript("1010 key down A\n+0 signal term\n+10 signal int\n"));
    // Taking messages is also what lets due signals be raised, so each check of the request
    // follows a TakeAll. At 1000 neither has come.
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_FALSE(proc::TakeTerminationRequest());
    clock::Advance(10);
    const std::vector<SMessage> taken = TakeAll();
    // The signal shows up as a termination request, not as a message, so the key is the only one
    // taken.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, static_cast<uintptr_t>('A'));
    EXPECT_TRUE(proc::TakeTerminationRequest());
    // Catches again for the int signal, the term signal having used up the first catch. Taking the
    // request above also cleared it, so the next check can expect false.
    proc::CatchTerminationSignals();
    clock::Advance(5);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_FALSE(proc::TakeTerminationRequest());
    // Reaches 1020, the time of the int signal; the step of 5 before it showed that it does not
    // come early.
    clock::Advance(5);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(proc::TakeTerminationRequest());
    EXPECT_EQ(headless::PendingInputCount(), 0u);
}

TEST_F(InputScript, AFileNamedByTheRunIsReadAndAMissingOneFails) {
    testsupport::CTempDir dir;
    // The times come to 0, 5, 5 and 14, all before the fixture's clock. The events stay pending
    // because no messages are taken here, so the count is one for each line, the signal included.
    dir.WriteFile("input.txt", "0 close\n+5 drop /tmp/x\n+0 dropdone\n+9 signal term\n");
    std::string error;
    ASSERT_TRUE(headless::LoadInputScriptFile(dir.Native("input.txt"), &error)) << error;
    EXPECT_EQ(headless::PendingInputCount(), 4u);
    EXPECT_FALSE(headless::LoadInputScriptFile(dir.Native("missing.txt"), &error));
    // A file that cannot be opened has no line to point at, so the error has no line number.
    EXPECT_EQ(error, "cannot be read");
}

TEST_F(InputScript, BoxesAreAnsweredFromTheScriptThenByTheFirstButton) {
    // Answers for message boxes and for error dialogs are kept apart: the vmerror line between the
    // two box lines does not hold up either kind.
    ASSERT_TRUE(headless::LoadInputScript("box no\nvmerror ignore\nbox cancel\n"));
    IDialogBackend& dialogs = GetDialogBackend();
    SMessageBoxRequest question;
    question.caption = "game";
    question.text = "quit?";
    question.style = MB_YESNO | MB_ICONQUESTION;
    EXPECT_EQ(dialogs.ShowMessageBox(question), IDNO);
    // Cancel is not a button of a yes/no box: skipped, the default answers.
    EXPECT_EQ(dialogs.ShowMessageBox(question), IDYES);
    SVMErrorDialogRequest error;
    // Lets the dialog offer going on, which the scripted ignore answer needs.
    error.allowContinue = true;
    EXPECT_EQ(dialogs.ShowVMErrorDialog(error), VMErrorChoice::ContinueAndIgnore);
    // The only vmerror answer is used up, so the dialog falls back to its default, Stop, even
    // though continuing is allowed.
    EXPECT_EQ(dialogs.ShowVMErrorDialog(error), VMErrorChoice::Stop);
}

}  // namespace
