#include "foundation/logline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/ipc/ide_link.h"
#include "platform/text/codepage.h"
#include "support/await.h"
#include "support/fake_main_system.h"

namespace {

using testsupport::Cp;

class LogLine : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TOVAR_DEBUG_OUTPUT");
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("tovar-logline-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_socketPath = (m_dir / "ide.sock").string();
    }
    void TearDown() override {
        unsetenv("TOVAR_DEBUG_OUTPUT");
        mainsystem::SetConsoleMode(false);
        mainsystem::SetMainSystem(nullptr);
        ResetOutputLog();
        m_listener.Close();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Runs the call with standard output and standard error captured.
    template <class F>
    void Capture(F call, std::string& out, std::string& err) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        call();
        err = ::testing::internal::GetCapturedStderr();
        out = ::testing::internal::GetCapturedStdout();
    }

    std::filesystem::path m_dir;
    std::string m_socketPath;
    platform::ipc::CIdeLinkListener m_listener;
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeOutputLog m_log;
    testsupport::CFakeIDEWnd m_ide;
};

// With nobody else watching only the debugger output (when switched on) and
// the console (in console mode) see the text; the console gets UTF-8.
TEST_F(LogLine, WithoutMainSystemOnlyDebugOutputAndConsoleReceive) {
    const std::string text = Cp("读取失败");
    struct Case {
        bool console;
        const char* debugSetting;
        std::string out, err;
    };
    const Case cases[] = {
        {false, nullptr, "", ""},
        {true, nullptr, "读取失败\n", ""},
        // The debugger output ends each text on a line end, adding one
        // where the text has none.
        {false, "1", "", "读取失败\n"},
        {true, "1", "读取失败\n", "读取失败\n"},
        {false, "0", "", ""},
        {false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.console << " " << (c.debugSetting ? c.debugSetting : "unset"));
        mainsystem::SetConsoleMode(c.console);
        if (c.debugSetting)
            setenv("TOVAR_DEBUG_OUTPUT", c.debugSetting, 1);
        else
            unsetenv("TOVAR_DEBUG_OUTPUT");
        std::string out, err;
        Capture([&] { WriteLogString(text); }, out, err);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_FALSE(AcquireOutputLog());
    }
}

// Texts written with and without their line end come out one a line, with
// no empty line between.
TEST_F(LogLine, DebugOutputPutsEachTextOnALineOfItsOwn) {
    mainsystem::SetConsoleMode(false);
    setenv("TOVAR_DEBUG_OUTPUT", "1", 1);
    std::string out, err;
    Capture(
        [] {
            WriteLogString("construction: refused");
            WriteLogLine("a line");
            WriteLogString("two\nlines");
        },
        out, err);
    unsetenv("TOVAR_DEBUG_OUTPUT");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "construction: refused\na line\ntwo\nlines\n");
}

TEST_F(LogLine, ConsoleModeLineEndsWithTwoLineFeeds) {
    mainsystem::SetConsoleMode(true);
    std::string out, err;
    Capture(
        [] {
            WriteLogLine("abc");
            WriteLogString("");
            WriteLogLine("");
        },
        out, err);
    EXPECT_EQ(out, "abc\n\n\n\n\n");
    EXPECT_EQ(err, "");
}

TEST_F(LogLine, OutputLogSinkReceivesTheTextAndIsLookedUpOnce) {
    m_system.Register(kIID_IOutputLog, &m_log);
    mainsystem::SetMainSystem(&m_system);
    const std::string text = Cp("错误 a\n");
    WriteLogString(text);
    WriteLogLine("b");
    EXPECT_EQ(m_log.texts, (std::vector<std::string>{text, "b\n"}));
    EXPECT_EQ(m_system.LookupCount(kIID_IOutputLog), 1);
    // The holder keeps exactly one reference of its own and lets it go at
    // teardown.
    EXPECT_EQ(m_log.refs, 2);
    ResetOutputLog();
    EXPECT_EQ(m_log.refs, 1);
}

TEST_F(LogLine, AcquireOutputLogFailsWithoutService) {
    EXPECT_FALSE(AcquireOutputLog());
    mainsystem::SetMainSystem(&m_system);
    EXPECT_FALSE(AcquireOutputLog());
    m_system.Register(kIID_IOutputLog, &m_log);
    EXPECT_TRUE(AcquireOutputLog());
    // Once held, the holder answers even when the main system has gone.
    mainsystem::SetMainSystem(nullptr);
    EXPECT_TRUE(AcquireOutputLog());
}

TEST_F(LogLine, DevelopmentEnvironmentGetsOneMessagePerText) {
    ASSERT_TRUE(m_listener.Listen(m_socketPath));
    m_ide.path = m_socketPath.c_str();
    m_system.Register(kIID_IIDEWnd, &m_ide);
    mainsystem::SetMainSystem(&m_system);

    WriteLogString("hello");
    WriteLogString("");
    WriteLogLine(Cp("错误"));
    SendVMOutputToIDE("alone");

    for (const char* expected : {"hello", "", "错误\n", "alone"}) {
        std::string got = "unset";
        ASSERT_TRUE(m_listener.Receive(got, testsupport::kAwaitPatienceMs)) << expected;
        EXPECT_EQ(got, expected);
    }
    std::string extra;
    EXPECT_FALSE(m_listener.Receive(extra, 0)) << extra;
}

// No environment, or one that cannot be reached, costs nothing visible: the
// text still reaches the other legs and nothing is reported.
TEST_F(LogLine, UnreachableDevelopmentEnvironmentIsSkippedQuietly) {
    ASSERT_TRUE(m_listener.Listen(m_socketPath));
    const std::string missing = (m_dir / "missing.sock").string();
    struct Case {
        bool service;
        const char* path;
    };
    const Case cases[] = {{false, nullptr}, {true, nullptr}, {true, ""}, {true, missing.c_str()}};
    m_system.Register(kIID_IOutputLog, &m_log);
    mainsystem::SetMainSystem(&m_system);
    mainsystem::SetConsoleMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        m_ide.path = c.path;
        m_system.Register(kIID_IIDEWnd, c.service ? &m_ide : nullptr);
        m_log.texts.clear();
        std::string out, err;
        Capture([] { WriteLogString("t"); }, out, err);
        EXPECT_EQ(out, "t\n");
        EXPECT_EQ(err, "");
        EXPECT_EQ(m_log.texts, std::vector<std::string>{"t"});
        std::string got;
        EXPECT_FALSE(m_listener.Receive(got, 0));
    }
}

}  // namespace
