// The window, dialog, timer and accelerator wrappers over the window layer.
#include "foundation/clock.h"
#include "foundation/win32only/accelerator.h"
#include "foundation/win32only/dialog.h"
#include "foundation/win32only/timer.h"
#include "foundation/win32only/window.h"
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace platform;

// Notes each message before handing it to the default procedure. The forwarding matters: by the
// Win32 rules a 0 in answer to WM_NCCREATE would stop the window from being created.
class CRecordingCallback final : public win32only::CWindowCallback {
public:
    intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        seen.push_back(message);
        windows.push_back(window);
        return DefWindowProc(window, message, wParam, lParam);
    }
    bool Saw(uint32_t message) const { return std::find(seen.begin(), seen.end(), message) != seen.end(); }

    std::vector<uint32_t> seen;
    // Runs parallel to seen: the same index gives the window that got the message.
    std::vector<WindowHandle> windows;
};

// Runs each test on the headless backend with a virtual clock starting at 5000 ms, so that timers
// fire when a test advances the time and not by waiting. Clock and input state are shared by the
// process, hence the clean-up on both sides.
class Win32Only : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectWindowBackend(WindowBackend::Headless));
        clock::SetVirtual(true, 5000);
        headless::ClearInput();
    }
    void TearDown() override {
        headless::ClearInput();
        clock::SetVirtual(false);
    }

    // Fills in the settings that Create reads but creates nothing itself. The wrapper keeps a
    // pointer to the callback and still calls it while being destroyed, so a test must declare the
    // callback before the window.
    static void Prepare(win32only::CWindow& window, const char* className, CRecordingCallback& callback) {
        win32only::CWindow::CImpl& state = window.State();
        state.className = className;
        state.windowName = "wrapped";
        state.width = 200;
        state.height = 100;
        state.callback = &callback;
    }

    static void TakeAll() {
        SMessage message;
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_PAINT stays pending until its area is validated, even when it is taken with
            // PM_REMOVE. Without this the loop would not end.
            if (message.message == WM_PAINT) ValidateRect(message.window, nullptr);
        }
    }
};

TEST_F(Win32Only, TheCallbackSeesEveryMessageFromNcCreateToDestroy) {
    CRecordingCallback callback;
    // Kept outside the block so that the handle can be tested after the wrapper is gone.
    WindowHandle handle = nullptr;
    {
        win32only::CWindow window;
        Prepare(window, "WrappedA", callback);
        ASSERT_TRUE(window.Create());
        handle = window.GetHandle();
        ASSERT_NE(handle, nullptr);
        ASSERT_FALSE(callback.seen.empty());
        EXPECT_EQ(callback.seen.front(), WM_NCCREATE);  // WM_GETMINMAXINFO comes later here
        EXPECT_TRUE(callback.Saw(WM_CREATE));
        // Creation messages are sent straight to the procedure; this one takes the other road,
        // through the queue and DispatchMessage, and must end at the same callback.
        PostMessage(handle, WM_USER + 9, 0, 0);
        SMessage message;
        ASSERT_TRUE(PeekMessage(message, handle, WM_USER + 9, WM_USER + 9, PM_REMOVE));
        DispatchMessage(message);
        EXPECT_TRUE(callback.Saw(WM_USER + 9));
        // Leaves just the messages of the destruction for the check after the block.
        callback.seen.clear();
    }
    // The destructor destroyed the window: WM_DESTROY reached the callback,
    // WM_NCDESTROY only the default procedure; the class is gone.
    EXPECT_EQ(callback.seen, std::vector<uint32_t>{WM_DESTROY});
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(IsWindowClassRegistered("WrappedA"));
}

TEST_F(Win32Only, AWindowOfTheClassWithoutACreationParameterGetsOnlyTheDefault) {
    CRecordingCallback callback;
    win32only::CWindow window;
    Prepare(window, "WrappedB", callback);
    ASSERT_TRUE(window.Create());
    callback.seen.clear();
    // The last argument is the creation parameter. It is null here, so this window has no link to
    // the wrapper although both share the class and its procedure.
    const WindowHandle bare = CreateWindowEx(0, "WrappedB", "bare", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                             nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    SendMessage(bare, WM_USER, 0, 0);
    EXPECT_TRUE(callback.seen.empty());
    // Destroyed while the wrapper still holds the class; its WM_DESTROY must not reach the
    // callback either.
    EXPECT_TRUE(DestroyWindow(bare));
    EXPECT_TRUE(callback.seen.empty());
}

TEST_F(Win32Only, CreatingAgainReplacesTheWindowAndReRegistersTheClass) {
    CRecordingCallback callback;
    win32only::CWindow window;
    Prepare(window, "WrappedC", callback);
    ASSERT_TRUE(window.Create());
    const WindowHandle first = window.GetHandle();
    callback.seen.clear();
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    EXPECT_NE(window.GetHandle(), first);
    ASSERT_GE(callback.seen.size(), 2u);
    // The order shows that the old window is gone before the new one begins: its WM_DESTROY comes
    // ahead of the first WM_NCCREATE.
    EXPECT_EQ(callback.seen[0], WM_DESTROY);
    EXPECT_EQ(callback.seen[1], WM_NCCREATE);
    EXPECT_FALSE(window.RegisterWindowClass());  // registered already by this object
}

TEST_F(Win32Only, ASecondWrapperWithTheSameClassNameFails) {
    CRecordingCallback callback;
    win32only::CWindow first, second;
    Prepare(first, "WrappedD", callback);
    Prepare(second, "WrappedD", callback);
    ASSERT_TRUE(first.Create());
    EXPECT_FALSE(second.Create());
    EXPECT_EQ(second.GetHandle(), nullptr);
    // The class belongs to the first wrapper. The loser must not count it as its own registration,
    // and the first window stays alive.
    EXPECT_FALSE(second.State().classRegistered);
    EXPECT_TRUE(IsWindow(first.GetHandle()));
}

// Counts the initialisation and leaves its answer to the base class. OnCommand answers 1 so that a
// routed command can be told from the 0 that an unrouted message gives.
class CCountingDialog final : public win32only::CDialog {
public:
    intptr_t OnInitDialog(WindowHandle dialog, uintptr_t wParam, intptr_t lParam) override {
        ++initialised;
        return CDialog::OnInitDialog(dialog, wParam, lParam);
    }
    intptr_t OnCommand(WindowHandle, uintptr_t wParam, intptr_t) override {
        commands.push_back(wParam);
        return 1;
    }
    int initialised = 0;
    std::vector<uintptr_t> commands;
};

TEST_F(Win32Only, TheDialogProcedureRoutesSixMessagesToTheStoredObject) {
    CRecordingCallback callback;
    win32only::CWindow host;
    Prepare(host, "DialogHost", callback);
    ASSERT_TRUE(host.Create());
    // An ordinary window stands in for the dialog, since DialogProc is called directly and needs a
    // handle to store the object under.
    const WindowHandle dialog = host.GetHandle();
    CCountingDialog object;
    using win32only::CDialog;
    // Before WM_INITDIALOG nothing is stored: routed messages give 0 and
    // touch no object.
    EXPECT_EQ(CDialog::DialogProc(dialog, WM_SETFONT, 0, 0), 0);
    EXPECT_EQ(CDialog::DialogProc(dialog, WM_COMMAND, 1, 0), 0);
    // The object arrives in lParam and is stored for this window; the 1 is the base class's
    // answer, passed through the override.
    EXPECT_EQ(CDialog::DialogProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<intptr_t>(&object)), 1);
    EXPECT_EQ(object.initialised, 1);
    EXPECT_EQ(CDialog::DialogProc(dialog, WM_COMMAND, 1003, 0), 1);
    // Just 1003 is recorded: the command sent before WM_INITDIALOG had no object to go to.
    EXPECT_EQ(object.commands, std::vector<uintptr_t>{1003});
    // Handlers the class keeps from the base answer 0; others are not routed.
    for (uint32_t message : {WM_ACTIVATE, WM_NOTIFY, WM_TIMER, WM_CLOSE, WM_SETFONT, WM_PAINT}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(CDialog::DialogProc(dialog, message, 0, 0), 0);
    }
    // None of the messages in the loop strayed into OnCommand.
    EXPECT_EQ(object.commands.size(), 1u);
}

TEST_F(Win32Only, ATimerHolderStartsRestartsAndKillsItsTimer) {
    CRecordingCallback callback;
    win32only::CWindow window;
    Prepare(window, "TimerHost", callback);
    ASSERT_TRUE(window.Create());
    // Empties the queue and validates the window first. The counting loop below does not validate,
    // so a pending WM_PAINT would keep it running.
    TakeAll();
    // Counts the WM_TIMER messages waiting and empties the queue on the way, so each call starts
    // afresh.
    auto timers = [&] {
        int count = 0;
        SMessage message;
        while (PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) count += message.message == WM_TIMER;
        return count;
    };
    // The runtime's millisecond clock and the timers run on the same
    // virtual time.
    const uint32_t before = thread::GetMonotonicTime();
    EXPECT_EQ(before, 5000u);
    {
        win32only::CTimer timer;
        ASSERT_TRUE(timer.Start(window.GetHandle(), 1, 200));
        EXPECT_EQ(timer.GetId(), 1u);
        // Exactly one period, from 5000 to 5200, so one message is due.
        clock::Advance(200);
        EXPECT_EQ(timers(), 1);
        EXPECT_EQ(thread::GetMonotonicTime() - before, 200u);
        // Starting another kills the first.
        ASSERT_TRUE(timer.Start(window.GetHandle(), 2, 200));
        clock::Advance(200);
        SMessage message;
        // Timer 1 would also be due at 5400 if it still ran; the message found must carry id 2.
        ASSERT_TRUE(PeekMessage(message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
        EXPECT_EQ(message.wParam, 2u);
        // A failed start gives up the running timer as well: the id becomes 0 and does not stay 2.
        EXPECT_FALSE(timer.Start(nullptr, 3, 200));
        EXPECT_EQ(timer.GetId(), 0u);
        ASSERT_TRUE(timer.Start(window.GetHandle(), 4, 200));
    }
    // Five periods of 200 ms pass. Timer 4, or timer 2 had it survived, would show up in the
    // count.
    clock::Advance(1000);
    EXPECT_EQ(timers(), 0);  // the holder killed its timer
}

TEST_F(Win32Only, AnAcceleratorHolderWithoutATableMatchesNothing) {
    CRecordingCallback callback;
    win32only::CWindow window;
    Prepare(window, "AccelHost", callback);
    ASSERT_TRUE(window.Create());
    win32only::CAccelerator accelerator;
    // The key press is built by hand and given straight to Translate, so no input or queue is
    // involved.
    const SMessage f11{window.GetHandle(), WM_KEYDOWN, VK_F11, 0, 0};
    EXPECT_FALSE(accelerator.IsLoaded());
    EXPECT_EQ(accelerator.Translate(window.GetHandle(), f11), 0);
    // An empty table is refused, and the holder stays usable for the real one below.
    EXPECT_FALSE(accelerator.Load({}));
    const SAccelerator entries[] = {{FVIRTKEY, VK_F11, 40004}};
    ASSERT_TRUE(accelerator.Load(entries));
    callback.seen.clear();
    EXPECT_EQ(accelerator.Translate(window.GetHandle(), f11), 1);
    // No message is pumped in between, so the command must have been sent to the window during
    // Translate and not posted.
    EXPECT_TRUE(callback.Saw(WM_COMMAND));
}

}  // namespace
