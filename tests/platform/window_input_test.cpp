// Input turned into messages: keys and the keyboard-state array, characters,
// the mouse, capture, activation, dropped files and accelerators.
#include "platform/window_fixture.h"

#include "platform/text/codepage.h"
#include "platform/window/accelerator.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace platform;
using testsupport::CWindowLayerTest;

using WindowInput = CWindowLayerTest;

// The top bit of the 16-bit state means the key is down; the lowest bit is the toggle and is
// masked out.
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

TEST_F(WindowInput, KeyStateFollowsTheMessagesAsTheyAreTaken) {
    MakeWindow();
    // Clears what creating the window queued, so the messages below are the injected ones only.
    TakeAll();
    headless::InjectKey(VK_SHIFT, true);
    headless::InjectKey('A', true);
    SMessage message;
    // Looking without removing must leave the key state alone: the state belongs to the last
    // message taken, not to the last key pressed.
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(Held(VK_SHIFT));  // not taken yet
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, VK_SHIFT);
    EXPECT_TRUE(Held(VK_SHIFT));
    // The plain Shift key counts as the left one, so the general and the left entry are both set
    // and the right one is not.
    EXPECT_TRUE(Held(VK_LSHIFT));
    EXPECT_FALSE(Held(VK_RSHIFT));
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, static_cast<uintptr_t>('A'));
    // Bits 16 to 23 of lParam hold the scan code.
    EXPECT_EQ((message.lParam >> 16) & 0xFF, 0x1E);  // the scan code of A
    EXPECT_TRUE(Held('A'));

    headless::InjectKey('A', false);
    headless::InjectKey(VK_SHIFT, false);
    // TakeAll dispatches nothing, so it is the removal from the queue that changes the key state.
    const std::vector<SMessage> ups = TakeAll();
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].message, WM_KEYUP);
    EXPECT_NE(ups[0].lParam & (intptr_t{1} << 31), 0);  // transition bit
    EXPECT_FALSE(Held('A'));
    EXPECT_FALSE(Held(VK_SHIFT));
    EXPECT_EQ(GetKeyState('A') & 1, 1);  // toggled by one press

    // The array is the layer's: cleared by the window, it stays cleared.
    headless::InjectKey(VK_NUMPAD4, true);
    // The injected key has to be taken before the array shows it.
    TakeAll();
    std::array<uint8_t, 256> keys{};
    GetKeyboardState(keys.data());
    EXPECT_EQ(keys[VK_NUMPAD4] & 0x80, 0x80);
    keys.fill(0);
    SetKeyboardState(keys.data());
    EXPECT_FALSE(Held(VK_NUMPAD4));
    // -1 and 256 lie just outside the 256 entries and read as "up, not toggled".
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(256), 0);
}

TEST_F(WindowInput, AltMakesSystemKeys) {
    MakeWindow();
    TakeAll();
    headless::InjectKey(VK_MENU, true);
    headless::InjectKey('S', true);
    headless::InjectKey('S', false);
    headless::InjectKey(VK_MENU, false);
    // F10 is a system key even by itself: Alt is already released here and the message is still
    // WM_SYSKEYDOWN.
    headless::InjectKey(VK_F10, true);
    const std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 5u);
    const uint32_t expected[] = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP, WM_SYSKEYDOWN};
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].message, expected[i]) << i;
    // The second message is the S pressed under Alt; bit 29 of its lParam says so.
    EXPECT_NE(taken[1].lParam & (intptr_t{1} << 29), 0);  // Alt held
}

TEST_F(WindowInput, TextBecomesOneCharacterPerCodePageByte) {
    // The expected bytes below are those of code page 936 and would differ under another one.
    if (text::ActiveCodePage() != 936) GTEST_SKIP() << "needs code page 936";
    MakeWindow();
    TakeAll();
    struct SCase {
        const char* utf8;
        std::vector<uint8_t> bytes;
    };
    // The count of messages follows the code page and not UTF-8: 中 has three bytes in UTF-8 but
    // gives two messages, D6 and D0, while the four bytes of the emoji give a single question
    // mark.
    const SCase cases[] = {
        {"a", {'a'}},
        {"\xE4\xB8\xAD", {0xD6, 0xD0}},                       // 中
        {"x\xE6\x96\x87y", {'x', 0xCE, 0xC4, 'y'}},           // x文y
        {"\xF0\x9F\x99\x82", {'?'}},                          // an emoji GBK lacks
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        headless::InjectText(c.utf8);
        std::vector<uint8_t> bytes;
        for (const SMessage& message : TakeAll()) {
            EXPECT_EQ(message.message, WM_CHAR);
            bytes.push_back(static_cast<uint8_t>(message.wParam));
        }
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(WindowInput, TranslateMessageQueuesTheCharacterOfAKeyNext) {
    MakeWindow();
    TakeAll();
    struct SCase {
        std::vector<uint8_t> held;
        uint8_t key;
        int character;  // -1: none
    };
    // Control with a letter gives the letter's place in the alphabet, so C gives 3. Function and
    // arrow keys give no character.
    const SCase cases[] = {
        {{}, 'A', 'a'},       {{VK_SHIFT}, 'A', 'A'},   {{VK_CONTROL}, 'C', 3},   {{}, '1', '1'},
        {{VK_SHIFT}, '1', '!'}, {{}, VK_RETURN, '\r'},  {{}, VK_OEM_2, '/'},      {{}, VK_F5, -1},
        {{}, VK_LEFT, -1},    {{}, VK_NUMPAD7, '7'},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Modifiers go down before the key and up after it, so they are held when its key-down is
        // taken.
        for (uint8_t key : c.held) headless::InjectKey(key, true);
        headless::InjectKey(c.key, true);
        headless::InjectKey(c.key, false);
        for (uint8_t key : c.held) headless::InjectKey(key, false);
        ForgetSeen();
        // Pump and not TakeAll, because only Pump calls TranslateMessage. The key-up is already
        // waiting by then, so the character has to be put in front of it: Shift with A gives Shift
        // down, A down, the character A, A up, Shift up.
        std::vector<SMessage> taken = Pump();
        std::vector<int> characters;
        for (const SMessage& message : taken) {
            if (message.message == WM_CHAR) characters.push_back(static_cast<int>(message.wParam));
        }
        if (c.character < 0) {
            EXPECT_TRUE(characters.empty());
        } else {
            ASSERT_EQ(characters.size(), 1u);
            EXPECT_EQ(characters[0], c.character);
            // Right behind its key-down, before the key-up.
            for (size_t i = 0; i + 1 < taken.size(); ++i) {
                // Matching the key as well skips the key-downs of modifiers, which no character
                // follows.
                if (taken[i].message == WM_KEYDOWN && taken[i].wParam == c.key) {
                    EXPECT_EQ(taken[i + 1].message, WM_CHAR);
                }
            }
        }
    }
}

TEST_F(WindowInput, MouseMessagesCarryClientCoordinatesAndHeldButtons) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    headless::InjectMouseMove(15, 25);
    headless::InjectMouseButton(0, true, 15, 25);
    // The pointer leaves the window on the left with the button held, and the move is still
    // reported.
    headless::InjectMouseMove(-5, 30);
    headless::InjectMouseButton(0, false, -5, 30);
    headless::InjectWheel(-2);
    const std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(taken[0].lParam, MakeLParam(15, 25));
    EXPECT_EQ(taken[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(taken[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(taken[2].wParam & MK_LBUTTON, MK_LBUTTON);  // dragging
    // The coordinate is a signed 16-bit half: -5 travels as 0xFFFB and would read as 65531 without
    // the sign.
    EXPECT_EQ(GetXLParam(taken[2].lParam), -5);
    EXPECT_EQ(taken[3].message, WM_LBUTTONUP);
    EXPECT_EQ(taken[4].message, WM_MOUSEWHEEL);
    // One notch is 120, so two notches back make -240.
    EXPECT_EQ(GetWheelDelta(taken[4].wParam), -240);
    // The wheel reports the cursor on the screen.
    SPoint cursor;
    GetCursorPos(cursor);
    SPoint client = cursor;
    // Converting the screen position back must give the client position of the last button event,
    // x = -5.
    ScreenToClient(window, client);
    EXPECT_EQ(client.x, -5);
    EXPECT_EQ(taken[4].lParam, MakeLParam(cursor.x, cursor.y));
}

TEST_F(WindowInput, CaptureIsOneWindowAtATime) {
    const WindowHandle first = MakeWindow();
    const WindowHandle second = MakeWindow();
    TakeAll();
    // SetCapture returns the window that held the capture before, or null if none did.
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(SetCapture(second), first);
    EXPECT_EQ(GetCapture(), second);
    // While captured, the mouse goes to the capturing window.
    headless::InjectMouseMove(1, 1);
    std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    // The injected position doesn't decide the target here; the capture does.
    EXPECT_EQ(taken[0].window, second);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(nullptr), nullptr);
    SetCapture(first);
    // Destroying the capturing window must release the capture, or the mouse would go on to a dead
    // handle.
    DestroyWindow(first);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowInput, FocusEventsActivateAndDeactivate) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    // TakeAll empties the queue but not the record, and creating the window already filled the
    // record with activation messages. The exact comparison below needs it empty.
    ForgetSeen();
    headless::InjectFocus(false);
    // Needed to make the layer read the injected event. TakeAll dispatches nothing, so the focus
    // messages seen later were sent straight to the procedure.
    TakeAll();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    headless::InjectFocus(true, 0);
    // Focus comes back to the window that has it: the only one.
    SetFocus(window);
    TakeAll();
    const std::vector<uint32_t> expected = {WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATE};
    ASSERT_EQ(Seen(), expected);
    // The two WM_ACTIVATE differ only in the low word of wParam: the first takes activity away,
    // the last gives it back.
    EXPECT_EQ(LoWord(Received()[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LoWord(Received()[3].wParam), WA_ACTIVE);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetWindowProcessId(GetActiveWindow()), GetWindowProcessId(window));
    EXPECT_NE(GetWindowProcessId(window), 0u);
    EXPECT_EQ(GetWindowProcessId(nullptr), 0u);
}

TEST_F(WindowInput, DroppedFilesArriveAsOneMessageForAcceptingWindows) {
    if (text::ActiveCodePage() != 936) GTEST_SKIP() << "needs code page 936";
    const WindowHandle window = MakeWindow();
    TakeAll();
    // Without DragAcceptFiles the drop vanishes without a message.
    headless::InjectDropFiles({"/tmp/a.txt"});
    EXPECT_TRUE(TakeAll().empty());  // not accepted

    DragAcceptFiles(window, true);
    headless::InjectDropFiles({"/tmp/a.txt", "/tmp/\xE4\xB8\xAD.png"});
    const std::vector<SMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    ASSERT_EQ(taken[0].message, WM_DROPFILES);
    const uintptr_t drop = taken[0].wParam;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    char buffer[260];
    // The length counts code page bytes without the final zero: 5 for "/tmp/", 2 for 中 and 4 for
    // ".png" make 11, where UTF-8 would have 12.
    EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), 11u);
    EXPECT_EQ(std::string(buffer), "/tmp/\xD6\xD0.png");
    // A null buffer asks for the length a name needs, again without the final zero.
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 10u);
    char small[5];
    // Five bytes hold four characters and the final zero, so the name is cut but still ends
    // properly.
    EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small), "/tmp");
    // With two files, index 2 is the first past the end.
    EXPECT_EQ(DragQueryFile(drop, 2, buffer, sizeof buffer), 0u);
    // The handle ends here; a later query finds no files.
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(WindowInput, ADropNotTakenGoesWithItsWindow) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    DragAcceptFiles(window, true);
    headless::InjectDropFiles({"/tmp/a.txt"});
    SMessage peeked;
    // The drop is only looked at, so its message still waits in the queue when the window goes.
    ASSERT_TRUE(PeekMessage(peeked, window, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE));
    const uintptr_t drop = peeked.wParam;
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 1u);
    EXPECT_TRUE(DestroyWindow(window));
    // The program never got the chance to call DragFinish, so destroying the window has to release
    // the drop.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(WindowInput, AcceleratorsMatchKeyDownsWithExactModifiers) {
    const WindowHandle window = MakeWindow();
    TakeAll();
    const SAccelerator entries[] = {
        {FVIRTKEY, VK_F11, 40004},
        {FVIRTKEY | FALT, VK_RETURN, 40001},
        {FVIRTKEY | FALT, 'L', 43014},
        {FVIRTKEY | FCONTROL | FSHIFT, 'Z', 500},
    };
    const AcceleratorHandle table = CreateAcceleratorTable(entries);
    ASSERT_NE(table, nullptr);
    struct SCase {
        std::vector<uint8_t> held;
        uint8_t key;
        int command;  // -1: not an accelerator
    };
    // Modifiers must match exactly and not just be included: Shift spoils F11, and Control added
    // to Alt spoils L.
    const SCase cases[] = {
        {{}, VK_F11, 40004},           {{VK_SHIFT}, VK_F11, -1},        {{VK_MENU}, VK_RETURN, 40001},
        {{}, VK_RETURN, -1},           {{VK_MENU}, 'L', 43014},         {{VK_CONTROL, VK_MENU}, 'L', -1},
        {{VK_CONTROL, VK_SHIFT}, 'Z', 500}, {{VK_CONTROL}, 'Z', -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.key);
        // The modifiers are injected first because matching depends on the keys held when the
        // key-down is taken.
        for (uint8_t key : c.held) headless::InjectKey(key, true);
        headless::InjectKey(c.key, true);
        ForgetSeen();
        // The pump of the main window: an accelerator's key-down is not
        // dispatched.
        SMessage message;
        bool keyDownDispatched = false;
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAccelerator(window, table, message)) continue;
            // Alt turns the key-downs of Enter and L into WM_SYSKEYDOWN, so both kinds count.
            if (message.wParam == c.key && (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN))
                keyDownDispatched = true;
            DispatchMessage(message);
        }
        std::vector<int> commands;
        for (const SMessage& received : Received()) {
            if (received.message == WM_COMMAND) {
                // The high word 1 says that the command came from an accelerator and not from a
                // menu.
                EXPECT_EQ(HiWord(received.wParam), 1);
                commands.push_back(LoWord(received.wParam));
            }
        }
        if (c.command < 0) {
            EXPECT_TRUE(commands.empty());
            EXPECT_TRUE(keyDownDispatched);
        } else {
            EXPECT_EQ(commands, std::vector<int>{c.command});
            EXPECT_FALSE(keyDownDispatched);
        }
        headless::InjectKey(c.key, false);
        for (uint8_t key : c.held) headless::InjectKey(key, false);
        // The releases count only once they are taken; otherwise a held modifier would reach into
        // the next case.
        TakeAll();
    }
    // Key-ups and other messages never match.
    EXPECT_EQ(TranslateAccelerator(window, table, {window, WM_KEYUP, VK_F11, 0, 0}), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // A destroyed table matches nothing, even for a key it used to hold.
    EXPECT_EQ(TranslateAccelerator(window, table, {window, WM_KEYDOWN, VK_F11, 0, 0}), 0);
    EXPECT_EQ(CreateAcceleratorTable({}), nullptr);
}

}  // namespace
