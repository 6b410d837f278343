// The log store and its viewer plug-in: channels, line ends, the log image,
// saving under LOG, the backup across a restart and the output-log service
// that exists only while the viewer's file does.
#include "debugger/host/log_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "debugger/host/plugin_fixture.h"
#include "foundation/logline.h"
#include "foundation/named_path.h"
#include "support/temp_dir.h"

namespace {

using debuggertest::CImageReader;
using platform::ipc::SToolFrame;
using zelklogviewer::CZelkLog;

class LogViewerTest : public debuggertest::CPluginFixture {};

TEST_F(LogViewerTest, ChannelsAppendWithCrLfLineEnds) {
    common::CInterfacePtr<CZelkLog> log(new CZelkLog());
    ASSERT_EQ(log->GetChannels().size(), 1u);
    EXPECT_EQ(log->GetChannels()[0].name, "Fesk");
    EXPECT_EQ(log->AddChannel("game"), 1);
    EXPECT_EQ(log->AddChannel("game"), 2);
    struct SCase {
        const char* text;
        const char* stored;
    };
    const SCase cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"x\r\ry", "x\ry"},
        // Already CR LF: the CR that the LF gained goes again.
        {"x\r\n\r\ny", "x\r\n\r\ny"},
        {"", ""},
    };
    for (const SCase& c : cases) {
        log->Clear(1);
        log->Append(1, c.text);
        EXPECT_EQ(log->GetChannels()[1].text, c.stored) << c.text;
    }
    log->AppendToScriptChannel("s\n");
    EXPECT_EQ(log->GetChannels()[0].text, "s\r\n");
    // Indices outside the channels change nothing.
    log->Append(3, "x");
    log->Append(-1, "x");
    log->Clear(9);
    EXPECT_FALSE(log->SetFileName(3, "f.txt"));
    EXPECT_FALSE(log->ClearFileName(-1));
    EXPECT_FALSE(log->SaveToFile(3, "f.txt"));
    EXPECT_EQ(log->GetChannels().size(), 3u);
}

TEST_F(LogViewerTest, TheToolGetsTheLogImageAndClearsChannels) {
    ASSERT_TRUE(LoadHost());
    ASSERT_TRUE(Attach(0x600));
    auto* log = static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog));
    // No viewer file: no service.
    EXPECT_EQ(log, nullptr);
    dir.WriteFile("Zelk/ZelkLogViewer", "");
    log = static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog));
    ASSERT_NE(log, nullptr);
    const int game = log->AddChannel("game");
    log->Append(game, "one\ntwo");
    ASSERT_TRUE(client.Send(0x602));
    SToolFrame frame;
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(frame.message, 0x602u);
    CImageReader r(frame.image);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Str(), "Fesk");
    EXPECT_EQ(r.Str(), "");
    EXPECT_EQ(r.Str(), "game");
    EXPECT_EQ(r.Str(), "one\r\ntwo");
    EXPECT_TRUE(r.AtEnd());

    ASSERT_TRUE(client.Send(0x603, 0, 5));
    ASSERT_TRUE(client.Send(0x603, 0, -1));
    ASSERT_TRUE(client.Send(0x603, 0, (1LL << 32) + game));
    ASSERT_TRUE(client.Send(0x602));
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_NE(std::string(frame.image.begin(), frame.image.end()).find("one"), std::string::npos);
    ASSERT_TRUE(client.Send(0x603, 0, game));
    ASSERT_TRUE(client.Send(0x602));
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(std::string(frame.image.begin(), frame.image.end()).find("one"), std::string::npos);

    // Close tells the tool to go.
    host.UnloadAll();
    bool goodbye = false;
    for (const SToolFrame& f : client.Drain()) goodbye = goodbye || f.message == 0x601;
    EXPECT_TRUE(goodbye);
}

TEST_F(LogViewerTest, SavesStayUnderTheLogFolder) {
    common::CInterfacePtr<CZelkLog> log(new CZelkLog());
    const int game = log->AddChannel("game");
    log->Append(game, "line\n");
    EXPECT_TRUE(log->SaveToFile(game, "game.txt"));
    EXPECT_EQ(dir.ReadFile("user/LOG/game.txt"), "line\r\n");
    for (const char* name : {"../escape.txt", "/tmp/abs.txt", "..\\up.txt", "C:x.txt"})
        EXPECT_FALSE(log->SaveToFile(game, name)) << name;
    EXPECT_FALSE(dir.Exists("user/escape.txt"));
    EXPECT_FALSE(dir.Exists("up.txt"));
}

TEST_F(LogViewerTest, BackupRestoresChannelsAndBindingsAfterARestart) {
    {
        common::CInterfacePtr<CZelkLog> log(new CZelkLog());
        log->SetFileName(0, "script.txt");
        const int a = log->AddChannel("a");
        log->AddChannel("b");
        const int c = log->AddChannel("Fesk");
        log->SetFileName(a, "a.txt");
        log->SetFileName(c, "c.txt");
        log->Append(a, "kept\n");
        log->SaveBackup();
        EXPECT_EQ(dir.ReadFile("Zelk/LogViewerBackup.txt"), "a,a.txt\r\nb,\r\n");
        log->ClearFileName(0);
        log->ClearFileName(c);
    }
    // The bound channel was saved when the store went.
    EXPECT_EQ(dir.ReadFile("user/LOG/a.txt"), "kept\r\n");

    common::CInterfacePtr<CZelkLog> log(new CZelkLog());
    log->AddChannel("new");
    log->LoadBackup();
    EXPECT_FALSE(dir.Exists("Zelk/LogViewerBackup.txt"));
    const auto& channels = log->GetChannels();
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels[2].name, "a");
    EXPECT_EQ(channels[2].fileName, "a.txt");
    EXPECT_EQ(channels[3].name, "b");
    EXPECT_EQ(channels[3].fileName, "");
    log->ClearFileName(2);
}

// A backup past its bound is refused unread with a line naming it and the
// bound, and kept aside rather than removed; one at the bound is restored
// and removed. Sparse files: the one past the bound takes no room.
TEST_F(LogViewerTest, ABackupPastItsBoundIsKeptAsideUnreadWithALine) {
    common::CInterfacePtr<CZelkLog> watcher(new CZelkLog());
    notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(watcher.Get()));
    ResetOutputLog();
    // Logged as a Linux user writes a path.
    const std::string backup = filesystem::PrintablePath(debugplugin::ToolFilePath("Zelk/LogViewerBackup.txt"));
    const uintmax_t bound = uintmax_t{16} << 20;
    for (const uintmax_t size : {bound, bound + 1}) {
        SCOPED_TRACE(size);
        watcher->Clear(0);
        dir.WriteFile("Zelk/LogViewerBackup.txt", "a,a.txt\r\n");
        std::filesystem::resize_file(dir.Native("Zelk/LogViewerBackup.txt"), size);
        common::CInterfacePtr<CZelkLog> log(new CZelkLog());
        log->LoadBackup();
        EXPECT_FALSE(dir.Exists("Zelk/LogViewerBackup.txt"));
        const bool past = size > bound;
        EXPECT_EQ(dir.Exists("Zelk/LogViewerBackup.txt.broken"), past);
        EXPECT_EQ(log->GetChannels().size(), past ? 1u : 2u);
        EXPECT_EQ(watcher->GetChannels()[0].text,
                  past ? "log viewer: " + backup + ": larger than the 16 MiB a backup may be; nothing restored, " +
                             "kept as " + backup + ".broken\r\n"
                       : "");
        if (!past) log->ClearFileName(1);
    }
    ResetOutputLog();
}

// A backup or a save of a channel that cannot be written (a full disk, a
// folder where the file would be) leaves the old file whole and is told in a
// line naming the file and the system's reason.
TEST_F(LogViewerTest, ABackupOrASaveThatCannotBeWrittenIsToldInALine) {
    common::CInterfacePtr<CZelkLog> watcher(new CZelkLog());
    notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(watcher.Get()));
    ResetOutputLog();
    const std::string backup = filesystem::PrintablePath(debugplugin::ToolFilePath("Zelk/LogViewerBackup.txt"));
    const struct {
        bool backup;
        bool folder;  // a folder in the file's place, else a full disk
        const char* reason;
    } cases[] = {
        {true, false, "File too large"},
        {true, true, "Is a directory"},
        {false, false, "File too large"},
        {false, true, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.backup ? "backup, " : "save, ") + c.reason);
        watcher->Clear(0);
        const std::string file = c.backup ? "Zelk/LogViewerBackup.txt" : "user/LOG/game.txt";
        std::filesystem::remove_all(dir.Native(file));
        if (c.folder)
            dir.MakeFolder(file);
        else
            dir.WriteFile(file, "old");
        common::CInterfacePtr<CZelkLog> log(new CZelkLog());
        const int game = log->AddChannel("game");
        log->Append(game, "a line longer than the limit\n");
        {
            std::unique_ptr<testsupport::CFileSizeLimit> limit;
            if (!c.folder) limit = std::make_unique<testsupport::CFileSizeLimit>(4);
            if (c.backup)
                log->SaveBackup();
            else
                EXPECT_FALSE(log->SaveToFile(game, "game.txt"));
        }
        if (!c.folder) EXPECT_EQ(dir.ReadFile(file), "old");
        const std::string path = c.backup ? backup : dir.NativePath() + "/user/LOG/game.txt";
        EXPECT_EQ(watcher->GetChannels()[0].text, path + ": cannot be written: " + c.reason + "\r\n");
    }
    ResetOutputLog();
}

TEST_F(LogViewerTest, BackupLinesWithoutACommaBindOnlyTheScriptChannelFirst) {
    common::CInterfacePtr<CZelkLog> log(new CZelkLog());
    log->ReadBackup(std::vector<uint8_t>{'s', '.', 't', '\n', 'x', ',', 'y', '\r', '\n', 'z', '\n', 'q', ',', 'r'});
    const auto& channels = log->GetChannels();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].fileName, "s.t");
    EXPECT_EQ(channels[1].name, "x");
    EXPECT_EQ(channels[1].fileName, "y");
    // The text after the last line end names a channel but binds nothing.
    EXPECT_EQ(channels[2].name, "q");
    EXPECT_EQ(channels[2].fileName, "");
    log->ClearFileName(0);
    log->ClearFileName(1);
}

// Every comma of a backup names a channel: a backup restores the first
// kMaxBackupChannels with their bindings and leaves the rest out with one
// line naming it and how many.
TEST_F(LogViewerTest, ABackupRestoresChannelsUpToItsBoundAndLogsTheRest) {
    // The log lines land in a store of their own.
    common::CInterfacePtr<CZelkLog> watcher(new CZelkLog());
    notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(watcher.Get()));
    ResetOutputLog();
    const auto lines = [](size_t count) {
        std::string backup;
        for (size_t i = 0; i < count; ++i) backup += "c" + std::to_string(i) + ",f" + std::to_string(i) + ".txt\r\n";
        return backup;
    };
    const size_t bound = zelklogviewer::kMaxBackupChannels;
    struct SCase {
        const char* what;
        std::string backup;
        size_t leftOut;
    };
    const SCase cases[] = {
        {"at the bound", lines(bound), 0},
        {"one past it", lines(bound + 1), 1},
        {"far past it", lines(bound * 3), bound * 2},
        {"commas", std::string(bound + 5, ',') + "f.txt\n", 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        watcher->Clear(0);
        common::CInterfacePtr<CZelkLog> log(new CZelkLog());
        log->ReadBackup(std::vector<uint8_t>(c.backup.begin(), c.backup.end()));
        const auto& channels = log->GetChannels();
        ASSERT_EQ(channels.size(), bound + 1);
        const bool named = c.backup[0] == 'c';
        EXPECT_EQ(channels[bound].name, named ? "c" + std::to_string(bound - 1) : "");
        EXPECT_EQ(channels[bound].fileName, named ? "f" + std::to_string(bound - 1) + ".txt" : "");
        const std::string& logged = watcher->GetChannels()[0].text;
        if (c.leftOut == 0) {
            EXPECT_EQ(logged, "");
        } else {
            const std::string backup =
                filesystem::PrintablePath(debugplugin::ToolFilePath("Zelk/LogViewerBackup.txt"));
            EXPECT_EQ(logged, "log viewer: " + backup + ": a backup restores at most " + std::to_string(bound) +
                                  " channels; the " + std::to_string(c.leftOut) + " after them were left out\r\n");
        }
    }
    ResetOutputLog();
}

// A restored channel holds no text: its file keeps what the session that
// saved the backup wrote into it until the script writes to, clears or
// binds the channel. The script channel's binding is no restored channel.
TEST_F(LogViewerTest, RestoredChannelsAreSavedOnlyOnceTheScriptChangesThem) {
    const char* files[] = {"s.txt", "kept.txt", "added.txt", "cleared.txt", "old.txt", "rebound.txt"};
    for (const char* file : files) dir.WriteFile(std::string("user/LOG/") + file, "earlier\r\n");
    {
        common::CInterfacePtr<CZelkLog> log(new CZelkLog());
        const std::string backup =
            "s.txt\r\nkept,kept.txt\r\nadded,added.txt\r\ncleared,cleared.txt\r\nrebound,old.txt\r\n";
        log->ReadBackup(std::vector<uint8_t>(backup.begin(), backup.end()));
        ASSERT_EQ(log->GetChannels().size(), 5u);
        log->Append(1, "");
        log->Append(2, "new\n");
        log->Clear(3);
        log->SetFileName(4, "rebound.txt");
    }
    struct SFile {
        const char* name;
        const char* text;
    };
    const SFile expected[] = {
        {"s.txt", ""},
        {"kept.txt", "earlier\r\n"},
        {"added.txt", "new\r\n"},
        {"cleared.txt", ""},
        {"old.txt", "earlier\r\n"},
        {"rebound.txt", ""},
    };
    for (const SFile& f : expected) EXPECT_EQ(dir.ReadFile(std::string("user/LOG/") + f.name), f.text) << f.name;
}

// The log line reaches the store through the main system's service
// lookup once the viewer's file exists.
TEST_F(LogViewerTest, TheLogLineWritesIntoTheScriptChannel) {
    ASSERT_TRUE(LoadHost());
    auto* log = static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog));
    EXPECT_EQ(log, nullptr);
    dir.WriteFile("Zelk/ZelkLogViewer", "");
    log = static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog));
    ASSERT_NE(log, nullptr);
    notices.System().Register(kIID_IOutputLog, log);
    ResetOutputLog();
    WriteLogLine("from the log line");
    ResetOutputLog();
    EXPECT_NE(static_cast<CZelkLog*>(log)->GetChannels()[0].text.find("from the log line\r\n"), std::string::npos);
}

// A log image over the limit keeps each channel's most recent whole lines,
// the room shared from the smallest channel up; one whose names alone do
// not fit holds no channel.
TEST_F(LogViewerTest, ALogImageOverTheLimitKeepsTheMostRecentLines) {
    common::CInterfacePtr<CZelkLog> log(new CZelkLog());
    log->Append(log->AddChannel("a"), "1\n2\n3\n");
    log->Append(log->AddChannel("b"), "x\n");
    // The count, the names and the NULs: 16 bytes; the texts: 12.
    struct SCase {
        size_t limit;
        bool cut;
        std::vector<std::string> texts;
    };
    const SCase cases[] = {
        {28, false, {"", "1\r\n2\r\n3\r\n", "x\r\n"}},
        {27, true, {"", "2\r\n3\r\n", "x\r\n"}},
        {25, true, {"", "2\r\n3\r\n", "x\r\n"}},  // the cut falls at a line's start
        {24, true, {"", "3\r\n", "x\r\n"}},
        {22, true, {"", "3\r\n", "x\r\n"}},  // and at the last line's
        {20, true, {"", "", ""}},
        {16, true, {"", "", ""}},
        {15, true, {}},
        {0, true, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.limit);
        bool cut = !c.cut;
        const std::vector<uint8_t> image = log->MakeImage(c.limit, &cut);
        EXPECT_EQ(cut, c.cut);
        EXPECT_LE(image.size(), std::max<size_t>(c.limit, 4));
        CImageReader r(image);
        ASSERT_EQ(r.U32(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(r.Str(), log->GetChannels()[i].name);
            EXPECT_EQ(r.Str(), c.texts[i]);
        }
        EXPECT_TRUE(r.AtEnd());
        EXPECT_FALSE(r.Failed());
    }
}

// A log past its bound drops each channel's oldest whole lines and keeps
// the newest, a small channel all it has; the tool is shown what an
// unbounded log would show it, and the log says once that lines go.
TEST_F(LogViewerTest, ALogPastItsBoundKeepsEachChannelsNewestWholeLines) {
    common::CInterfacePtr<CZelkLog> watcher(new CZelkLog());
    notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(watcher.Get()));
    ResetOutputLog();
    const auto lines = [](int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    };
    struct SAppend {
        int channel;  // 1 the flooded one, 2 the small one; -1 clears the flooded one
        std::string text;
    };
    struct SCase {
        const char* what;
        std::vector<SAppend> appends;
        bool dropped;
    };
    std::vector<SAppend> oneByOne;
    for (int i = 0; i < 300; ++i) oneByOne.push_back({1, lines(i, 1)});
    std::vector<SAppend> beside = {{2, "s\n"}, {2, "s\n"}};
    for (int i = 0; i < 300; ++i) beside.push_back({1, lines(i, 1)});
    beside.push_back({2, "s\n"});
    const SCase cases[] = {
        {"a line at a time", oneByOne, true},
        {"a small channel beside", beside, true},
        {"many lines at once", {{1, lines(0, 40)}, {1, lines(40, 200)}}, true},
        {"up to the bound", {{1, std::string(998, 'x') + "\n"}}, false},
        {"cleared before the bound", {{1, lines(0, 90)}, {-1, ""}, {1, lines(90, 90)}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        watcher->Clear(0);
        common::CInterfacePtr<CZelkLog> logs[2] = {common::CInterfacePtr<CZelkLog>(new CZelkLog()),
                                                   common::CInterfacePtr<CZelkLog>(new CZelkLog())};
        logs[0]->SetTextLimit(1000);
        logs[1]->SetTextLimit(SIZE_MAX);
        for (auto& log : logs) {
            log->AddChannel("flooded");
            log->AddChannel("small");
        }
        for (const SAppend& a : c.appends) {
            for (auto& log : logs) a.channel < 0 ? log->Clear(1) : log->Append(a.channel, a.text.c_str());
            size_t total = 0;
            for (const auto& channel : logs[0]->GetChannels()) total += channel.text.size();
            ASSERT_LE(total, 1000u);
        }
        const auto& bounded = logs[0]->GetChannels();
        const auto& whole = logs[1]->GetChannels();
        for (size_t i = 0; i < whole.size(); ++i) {
            const std::string& text = bounded[i].text;
            ASSERT_LE(text.size(), whole[i].text.size());
            // The newest lines, whole.
            const size_t from = whole[i].text.size() - text.size();
            EXPECT_EQ(whole[i].text.substr(from), text);
            EXPECT_TRUE(from == 0 || whole[i].text[from - 1] == '\n');
        }
        EXPECT_EQ(bounded[2].text, whole[2].text);
        EXPECT_EQ(bounded[1].text == whole[1].text, !c.dropped);
        EXPECT_GE(bounded[1].text.size(), c.dropped ? 600u : whole[1].text.size());
        for (const size_t limit : {size_t{200}, size_t{700}})
            EXPECT_EQ(logs[0]->MakeImage(limit), logs[1]->MakeImage(limit)) << limit;
        EXPECT_EQ(watcher->GetChannels()[0].text,
                  c.dropped ? "log viewer: the log keeps at most 1000 bytes; the oldest lines of its channels are "
                              "dropped as it grows\r\n"
                            : "");
    }
    ResetOutputLog();
}

// The tool always gets its reply, and the log says when it was cut.
TEST_F(LogViewerTest, TheToolGetsWhatFitsOfALogTooLargeForAReply) {
    ASSERT_TRUE(LoadHost());
    dir.WriteFile("Zelk/ZelkLogViewer", "");
    auto* log = static_cast<CZelkLog*>(static_cast<IOutputLog*>(host.QueryInterface(kIID_IOutputLog)));
    ASSERT_NE(log, nullptr);
    notices.System().Register(kIID_IOutputLog, static_cast<IOutputLog*>(log));
    ResetOutputLog();
    ASSERT_TRUE(Attach(0x600));
    const int game = log->AddChannel("game");
    for (int i = 0; i < 1000; ++i) log->Append(game, ("line " + std::to_string(i) + "\n").c_str());
    log->SetImageLimit(200);
    ASSERT_TRUE(client.Send(0x602));
    SToolFrame frame;
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(frame.message, 0x602u);
    EXPECT_LE(frame.image.size(), 200u);
    CImageReader r(frame.image);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Str(), "Fesk");
    r.Str();
    EXPECT_EQ(r.Str(), "game");
    const std::string kept = r.Str();
    EXPECT_TRUE(r.AtEnd());
    EXPECT_GT(kept.size(), 100u);
    EXPECT_EQ(kept.substr(0, 5), "line ");
    EXPECT_EQ(kept.substr(kept.size() - 10), "line 999\r\n");
    // The script channel tells why.
    EXPECT_NE(log->GetChannels()[0].text.find("only its most recent lines were sent"), std::string::npos);

    // Not even the names fit: an image of no channel.
    log->SetImageLimit(8);
    ASSERT_TRUE(client.Send(0x602));
    ASSERT_TRUE(client.Receive(frame));
    EXPECT_EQ(frame.image, (std::vector<uint8_t>{0, 0, 0, 0}));
    ResetOutputLog();
}

}  // namespace
