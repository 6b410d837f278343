/*
 * Checks where a notice to the user ends up: in the output log and on the console, in the main
 * window's error view, or in a dialog box. Log mode and in-window mode can be on together, and
 * either one keeps the box away; with both off the request goes to the dialog backend. The fixture
 * puts fakes behind these outlets and takes them out again after each test. Notice text goes in as
 * Cp gives it and is expected as UTF-8 in dialogs, on the clipboard and on the console, while the
 * log and the error view keep the Cp form.
 */
#include "foundation/usernotice.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "support/fake_main_system.h"

namespace {

using testsupport::Cp;

using platform::VMErrorChoice;

// The address of a static gives a handle that is not null and stays the same for the whole run, so
// the owner in a request can be compared with it. It points to an int, not to a window.
platform::WindowHandle FakeOwner() {
    static int anchor;
    return reinterpret_cast<platform::WindowHandle>(&anchor);
}

// The ways to raise a notice, so that one table can drive them through Run. Failure traces print
// the number, from 0 for Error to 3 for VMError.
enum class Kind { Error, ErrorOkCancel, ShowMessage, VMError };

// Plain ASCII, so the levels read the same in Cp and in UTF-8 expectations.
const std::vector<std::string> kCallStack = {"main", "Scene::Run(3)"};

// Registers a fake window and a fake log with a fake main system, and installs a scripted dialog
// backend that records requests and answers from a queue, so no test waits for a person.
class UserNotice : public ::testing::Test {
protected:
    void SetUp() override {
        m_system.Register(kIID_IMainWindow, &m_window);
        m_system.Register(kIID_IOutputLog, &m_log);
        mainsystem::SetMainSystem(&m_system);
        mainsystem::SetCaption(Cp("测试游戏"));
        mainsystem::SetOwnerWindow(FakeOwner());
        platform::SetDialogBackend(&m_dialogs);
        platform::SetClipboardText("");
    }
    // The main system and the dialog backend were set to addresses of fixture members, which die
    // with the fixture, so both are unset here. The mode flags are cleared too, or the next test
    // would send its notices elsewhere. GoogleTest runs this even after a failed ASSERT in the
    // test body.
    void TearDown() override {
        usernotice::SetInWindowMode(false);
        usernotice::SetLogMode(false);
        mainsystem::SetConsoleMode(false);
        mainsystem::SetMainSystem(nullptr);
        mainsystem::SetCaption("");
        mainsystem::SetOwnerWindow(nullptr);
        platform::SetDialogBackend(nullptr);
        ResetOutputLog();
    }

    // Runs one notice of the kind; its result as an int (Error's false is 0,
    // ShowMessage gives -1).
    int Run(Kind kind, const std::string& text) {
        switch (kind) {
            case Kind::Error: return usernotice::Error(text) ? 1 : 0;
            case Kind::ErrorOkCancel: return usernotice::ErrorOkCancel(text);
            case Kind::ShowMessage: usernotice::ShowMessage(text); return -1;
            case Kind::VMError: {
                // A new dialog for each run, so neither the message nor an ignore answer carries
                // over from an earlier case.
                usernotice::CVMErrorDialog dialog;
                dialog.SetMessage(text);
                return dialog.Open(FakeOwner(), kCallStack);
            }
        }
        // Not reached for the kinds above; no table expects -2, so it would show up as a failure.
        return -2;
    }

    // Adds both kinds of showing, so zero means that neither a message box nor a VM error dialog
    // came up. It looks at the fixture's backend; a test that installs its own has to ask that
    // one.
    size_t ShownCount() const {
        return m_dialogs.ShownMessageBoxes().size() + m_dialogs.ShownVMErrorDialogs().size();
    }

    testsupport::CFakeMainWindow m_window;
    testsupport::CFakeOutputLog m_log;
    testsupport::CFakeMainSystem m_system;
    platform::CScriptedDialogBackend m_dialogs;
};

// The banners are what log readers and tools search for: byte for byte.
TEST_F(UserNotice, LogModeWritesTheExactBannerTexts) {
    // The line feed inside the text shows that log mode passes it on as it is, without adding a
    // carriage return.
    const std::string text = Cp("存档【a】\n读取失败");
    const std::string textUtf8 = "存档【a】\n读取失败";
    struct Case {
        Kind kind;
        int result;
        std::vector<std::string> logged;  // UTF-8
    };
    // ErrorOkCancel logs one text more than the others, saying that IDOK is returned by force. The
    // VM error's body is a single text: the message, a blank line, the call stack under its
    // heading, and one more line feed.
    const Case cases[] = {
        {Kind::Error, 0,
         {".============== usernotice::Error 出力開始\n", textUtf8 + "\n",
          ".============== usernotice::Error 出力終了\n"}},
        {Kind::ErrorOkCancel, platform::IDOK,
         {".============== usernotice::ErrorOkCancel 出力開始\n", textUtf8 + "\n",
          ".============== 強制的にIDOKを返します\n", ".============== usernotice::ErrorOkCancel 出力終了\n"}},
        {Kind::ShowMessage, -1,
         {".============== usernotice::ShowMessage 出力開始\n", textUtf8 + "\n",
          ".============== usernotice::ShowMessage 出力終了\n"}},
        {Kind::VMError, 1,
         {".============== CVMErrorDialog::Open 出力開始\n",
          textUtf8 + "\n\n関数呼び出しスタック:\nmain\nScene::Run(3)\n\n",
          ".============== CVMErrorDialog::Open 出力終了\n"}},
    };
    usernotice::SetLogMode(true);
    // With console mode on as well, the same texts are expected on standard output, in UTF-8.
    mainsystem::SetConsoleMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        m_log.texts.clear();
        // A queued Cancel must not be taken: no box is shown in log mode.
        m_dialogs.QueueMessageBoxAnswer(platform::IDCANCEL);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Run(c.kind, text), c.result);
        // Taken before the first ASSERT, which leaves the test at once when it fails and would
        // otherwise leave standard output captured.
        const std::string out = ::testing::internal::GetCapturedStdout();

        ASSERT_EQ(m_log.texts.size(), c.logged.size());
        std::string expectedOut;
        for (size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_EQ(m_log.texts[i], Cp(c.logged[i])) << i;
            expectedOut += c.logged[i] + "\n";  // the console's own line feed
        }
        EXPECT_EQ(out, expectedOut);
        EXPECT_EQ(ShownCount(), 0u);
    }
}

// The two flags act independently: the log gets its texts exactly when log mode is on, and the
// view gets one text exactly when in-window mode is on. The pair with both off shows a box and has
// its own test below.
TEST_F(UserNotice, FlagsChooseWhereTheNoticeGoes) {
    const std::string text = "bad value";
    const std::string stackText = "\n\n" + Cp("関数呼び出しスタック:\n") + "main\nScene::Run(3)\n";
    struct Case {
        Kind kind;
        // Texts written in log mode: the two banners and the message between them, and for
        // ErrorOkCancel the line about the forced IDOK.
        size_t logTexts;
        // What the error view gets: the two error kinds put a general heading above the text,
        // ShowMessage adds nothing, and the VM error has its own heading and the call stack after
        // the message.
        std::string viewText;
        int result;  // with no box shown
    };
    const Case cases[] = {
        {Kind::Error, 3, Cp("エラーが発生しました。\n\n") + text, 0},
        {Kind::ErrorOkCancel, 4, Cp("エラーが発生しました。\n\n") + text, platform::IDOK},
        {Kind::ShowMessage, 3, text, -1},
        {Kind::VMError, 3, "VM Error\n\n" + text + stackText, 1},
    };
    struct Mode {
        bool inWindow;
        bool log;
    };
    for (Mode mode : {Mode{true, true}, Mode{true, false}, Mode{false, true}}) {
        usernotice::SetInWindowMode(mode.inWindow);
        usernotice::SetLogMode(mode.log);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " window " << mode.inWindow
                                              << " log " << mode.log);
            m_log.texts.clear();
            m_window.shownErrors.clear();
            EXPECT_EQ(Run(c.kind, text), c.result);
            EXPECT_EQ(m_log.texts.size(), mode.log ? c.logTexts : 0u);
            if (mode.inWindow) {
                ASSERT_EQ(m_window.shownErrors.size(), 1u);
                EXPECT_EQ(m_window.shownErrors[0], c.viewText);
            } else {
                EXPECT_TRUE(m_window.shownErrors.empty());
            }
            EXPECT_EQ(ShownCount(), 0u);
        }
    }
}

// The window can be missing in two ways: nothing registered under its id, or no main system at
// all. In both the results stay those of in-window mode, and no box takes the place of the view.
TEST_F(UserNotice, InWindowModeWithoutWindowSkipsTheView) {
    usernotice::SetInWindowMode(true);
    m_system.Register(kIID_IMainWindow, nullptr);
    EXPECT_FALSE(usernotice::Error("x"));
    mainsystem::SetMainSystem(nullptr);
    EXPECT_EQ(usernotice::ErrorOkCancel("x"), platform::IDOK);
    EXPECT_EQ(Run(Kind::VMError, "x"), 1);
    EXPECT_EQ(ShownCount(), 0u);
}

// The error view is the window's, shown from the thread that runs it: the
// tests' window fails a test whose notice comes from any other thread, and
// keeps its list to that thread alone.
TEST_F(UserNotice, AnErrorShownOffTheWindowsThreadFailsTheTest) {
    usernotice::SetInWindowMode(true);
    // The plain EXPECT_NONFATAL_FAILURE catches failures from the calling thread alone, and this
    // one is raised in the worker. The join is part of the statement, so the failure has been
    // reported before the macro looks for it.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { usernotice::Error("from a worker"); }).join(),
                                           "off the window's thread: ");
    EXPECT_TRUE(m_window.shownErrors.empty());
    usernotice::Error("from the window's thread");
    EXPECT_EQ(m_window.shownErrors.size(), 1u);
}

TEST_F(UserNotice, WithoutFlagsOneBoxCarriesCaptionOwnerAndStyle) {
    struct Case {
        Kind kind;
        // Queued on the backend before the notice; when empty, the backend answers by itself,
        // which gives IDOK for ErrorOkCancel.
        std::vector<int> answers;
        uint32_t style;
        int result;
    };
    const Case cases[] = {
        {Kind::Error, {}, 0x50000, 0},
        {Kind::ErrorOkCancel, {}, 0x50001, platform::IDOK},
        {Kind::ErrorOkCancel, {platform::IDCANCEL}, 0x50001, platform::IDCANCEL},
        {Kind::ShowMessage, {}, 0x0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A backend for each case keeps its record to one showing. It dies at the end of the
        // iteration, so the next iteration or TearDown has to replace it before another notice is
        // raised.
        platform::CScriptedDialogBackend dialogs;
        platform::SetDialogBackend(&dialogs);
        for (int a : c.answers) dialogs.QueueMessageBoxAnswer(a);
        EXPECT_EQ(Run(c.kind, Cp("读取失败")), c.result);
        ASSERT_EQ(dialogs.ShownMessageBoxes().size(), 1u);
        const platform::SMessageBoxRequest& box = dialogs.ShownMessageBoxes()[0].request;
        EXPECT_EQ(box.text, "读取失败");
        EXPECT_EQ(box.caption, "测试游戏");
        EXPECT_EQ(box.owner, FakeOwner());
        EXPECT_EQ(box.style, c.style);
        EXPECT_TRUE(m_window.shownErrors.empty());
        EXPECT_TRUE(m_log.texts.empty());
    }
}

// Without a display the box is written to standard error and answered with
// its first button.
TEST_F(UserNotice, LogBackendWritesWhatWouldBeShownAndAnswersTheDefault) {
    platform::SetDialogBackend(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(usernotice::ErrorOkCancel(Cp("读取失败")), platform::IDOK);
    usernotice::CVMErrorDialog dialog;
    dialog.SetMessage(Cp("变量未定义"));
    // 0 is what Stop gives. In log mode and in-window mode, where the dialog is not shown, Open
    // returns 1 instead.
    EXPECT_EQ(dialog.Open(nullptr, kCallStack), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* part : {"测试游戏", "读取失败", "变量未定义", "Scene::Run(3)", "Vant3VM错误"})
        EXPECT_NE(err.find(part), std::string::npos) << part << "\n" << err;
}

// Copy puts the message and the stack on the clipboard and brings the dialog up again, while the
// other answers end it. Open returns 1 for going on and 0 for stopping. With Copy then Continue
// queued, the first showing takes Copy, the second takes Continue, and the result is 1 after two
// showings.
TEST_F(UserNotice, ErrorDialogOutcomes) {
    using C = VMErrorChoice;
    struct Case {
        const char* name;
        bool allowContinue;
        std::vector<C> answers;
        int result;
        bool ignore;
        size_t showings;
    };
    // An answer that is not on offer is passed over. In the last case the first showing skips
    // ContinueAndIgnore and takes Copy; the second finds the queue empty and gets the default,
    // Stop, so there are two showings and the result is 0.
    const Case cases[] = {
        {"default", true, {}, 0, false, 1},
        {"stop", true, {C::Stop}, 0, false, 1},
        {"continue", true, {C::Continue}, 1, false, 1},
        {"continue and ignore", true, {C::ContinueAndIgnore}, 1, true, 1},
        {"copy then stop", true, {C::Copy, C::Stop}, 0, false, 2},
        {"copy then continue", true, {C::Copy, C::Continue}, 1, false, 2},
        {"continue disabled", false, {C::Continue}, 0, false, 1},
        {"ignore disabled", false, {C::ContinueAndIgnore, C::Copy}, 0, false, 2},
    };
    const std::string message = Cp("变量未定义\nx = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CScriptedDialogBackend dialogs;
        platform::SetDialogBackend(&dialogs);
        // A marker, so that a case without Copy can show that the clipboard was left alone.
        platform::SetClipboardText("untouched");
        for (C a : c.answers) dialogs.QueueVMErrorAnswer(a);

        usernotice::CVMErrorDialog dialog;
        dialog.SetMessage(message);
        dialog.SetAllowContinue(c.allowContinue);
        EXPECT_EQ(dialog.Open(FakeOwner(), {"main", Cp("场景(3)")}), c.result);
        EXPECT_EQ(dialog.IsIgnoreFromNowOn(), c.ignore);

        ASSERT_EQ(dialogs.ShownVMErrorDialogs().size(), c.showings);
        for (const auto& shown : dialogs.ShownVMErrorDialogs()) {
            const platform::SVMErrorDialogRequest& r = shown.request;
            // The dialog gets a carriage return before the line feed; the clipboard text checked
            // below keeps the bare line feed.
            EXPECT_EQ(r.message, "变量未定义\r\nx = 1");
            EXPECT_EQ(r.callStack, (std::vector<std::string>{"main", "场景(3)"}));
            EXPECT_EQ(r.caption, "Vant3VM错误");
            EXPECT_EQ(r.owner, FakeOwner());
            EXPECT_EQ(r.allowContinue, c.allowContinue);
            // Without leave to continue, both ways of continuing drop out, and Stop and Copy
            // remain.
            EXPECT_EQ(platform::VMErrorDialogChoices(r).size(), c.allowContinue ? 4u : 2u);
        }
        const bool copied = c.showings > 1;
        EXPECT_EQ(platform::GetClipboardText(),
                  copied ? "变量未定义\nx = 1\n\n関数呼び出しスタック:\nmain\n场景(3)\n" : "untouched");
        EXPECT_TRUE(m_log.texts.empty());
    }
}

// A run without a display may show a box at every error for hours: the
// record keeps the latest showings of each kind, in order, and answers are
// taken as ever.
TEST(ScriptedDialogs, TheRecordKeepsTheLatestShowingsOfEachKind) {
    constexpr size_t kept = platform::CScriptedDialogBackend::kShowingsKept;
    // A record exactly full, one showing past it, and one overrun several times.
    for (const size_t shows : {kept, kept + 1, 3 * kept + 5}) {
        SCOPED_TRACE(shows);
        platform::CScriptedDialogBackend dialogs;
        for (size_t i = 0; i < shows; ++i) {
            // The answers alternate with the index, so an answer recorded beside a neighbouring
            // showing would be noticed.
            dialogs.QueueMessageBoxAnswer(i % 2 ? platform::IDNO : platform::IDYES);
            dialogs.QueueVMErrorAnswer(i % 2 ? VMErrorChoice::Continue : VMErrorChoice::Stop);
            platform::SMessageBoxRequest box;
            box.text = "box " + std::to_string(i);
            box.style = platform::MB_YESNO;
            EXPECT_EQ(dialogs.ShowMessageBox(box), i % 2 ? platform::IDNO : platform::IDYES);
            platform::SVMErrorDialogRequest error;
            error.message = "error " + std::to_string(i);
            EXPECT_EQ(dialogs.ShowVMErrorDialog(error), i % 2 ? VMErrorChoice::Continue : VMErrorChoice::Stop);
        }
        ASSERT_EQ(dialogs.ShownMessageBoxes().size(), kept);
        ASSERT_EQ(dialogs.ShownVMErrorDialogs().size(), kept);
        for (size_t k = 0; k < kept; ++k) {
            // The showing that slot k should hold once the first shows - kept have been dropped.
            // With kept + 1 showings, slot 0 holds number 1 and the last slot holds number kept.
            const size_t i = shows - kept + k;
            EXPECT_EQ(dialogs.ShownMessageBoxes()[k].request.text, "box " + std::to_string(i));
            EXPECT_EQ(dialogs.ShownMessageBoxes()[k].answer, i % 2 ? platform::IDNO : platform::IDYES);
            EXPECT_EQ(dialogs.ShownVMErrorDialogs()[k].request.message, "error " + std::to_string(i));
        }
    }
}

// Both answers make Open return 1, so a caller can tell them apart only by IsIgnoreFromNowOn, and
// has to read it before opening the same dialog again.
TEST_F(UserNotice, IgnoreRequestDoesNotOutliveTheNextOpen) {
    usernotice::CVMErrorDialog dialog;
    dialog.SetMessage("e");
    m_dialogs.QueueVMErrorAnswer(VMErrorChoice::ContinueAndIgnore);
    m_dialogs.QueueVMErrorAnswer(VMErrorChoice::Continue);
    EXPECT_EQ(dialog.Open(nullptr, {}), 1);
    EXPECT_TRUE(dialog.IsIgnoreFromNowOn());
    EXPECT_EQ(dialog.Open(nullptr, {}), 1);
    EXPECT_FALSE(dialog.IsIgnoreFromNowOn());
}

// The insertion does not look at what stands before a line feed, so text that already has CR LF
// ends up with two carriage returns. It is meant to be applied once, to text with bare line feeds.
// A carriage return on its own passes unchanged.
TEST(UserNoticeText, CarriageReturnGoesBeforeEveryLineFeed) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"ab", "ab"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"a\rb", "a\rb"},
    };
    for (const Case& c : cases) EXPECT_EQ(usernotice::InsertCarriageReturns(c.in), c.out) << c.in;
}

// An empty stack still gives the heading, and a level with an empty name keeps its line, so three
// levels make three lines whatever they hold.
TEST(UserNoticeText, CallStackHasHeadingAndOneLinePerLevel) {
    const std::string heading = Cp("関数呼び出しスタック:\n");
    EXPECT_EQ(usernotice::FormatCallStack({}), heading);
    EXPECT_EQ(usernotice::FormatCallStack({"a", "", "b"}), heading + "a\n\nb\n");
}

}  // namespace
