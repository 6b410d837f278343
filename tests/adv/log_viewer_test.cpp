#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/lorrow/log_list.h"
#include "adv/lorrow/log_viewer_setting.h"
#include "adv/lorrow/lorrow_log_viewer.h"
#include "foundation/main_system.h"
#include "platform/services/file_dialog.h"
#include "platform/window/dialog.h"
#include "platform/window/headless_input.h"
#include "platform/window/window.h"
#include "support/fake_main_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using lorrow::CLogList;
using lorrow::CLorrowLogViewer;
using testsupport::Cp;

std::vector<std::string> LinesOf(const CLogList& list) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < list.GetLineCount(); ++i) lines.push_back(list.GetLine(i));
    return lines;
}

TEST(LogViewerText, SplitsAtLineFeeds) {
    const struct {
        const char* what;
        std::vector<std::string> texts;
        std::vector<std::string> lines;
        size_t widest;
    } cases[] = {
        {"two lines", {"a\nb"}, {"a", "b"}, 1},
        {"a lone line feed", {"\n"}, {"", ""}, 0},
        {"a final line feed", {"abc\n"}, {"abc", ""}, 3},
        {"carriage returns stay", {"a\r\nb"}, {"a\r", "b"}, 2},
        {"pieces join", {"ab", "cd\ne", "f"}, {"abcd", "ef"}, 4},
        {"double-byte characters whole", {"\x88\x0A"}, {"\x88\x0A"}, 2},
        {"a lead byte at the end", {std::string("x\x88", 2)}, {std::string("x\x88", 2)}, 2},
    };
    for (const auto& c : cases) {
        CLogList list;
        for (const std::string& text : c.texts) list.AddText(text);
        EXPECT_EQ(LinesOf(list), c.lines) << c.what;
        EXPECT_EQ(list.GetWidest(), c.widest) << c.what;
    }
    CLogList list;
    EXPECT_EQ(list.MakeSaveText(), "\r\n");
    list.AddText("a\nb");
    EXPECT_EQ(list.MakeSaveText(), "a\r\nb\r\n");
    list.Clear();
    EXPECT_EQ(list.GetLineCount(), 1u);
    EXPECT_EQ(list.GetWidest(), 0u);
}

std::string Joined(const CLogList& list) {
    std::string text;
    for (size_t i = 0; i < list.GetLineCount(); ++i) text += (i > 0 ? "\n" : "") + list.GetLine(i);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A script adding to the log at every frame grew it for as long as the game
// ran. The text keeps its lines' bytes and a charge a line up to its limit;
// past it the oldest whole lines go, or the oldest whole characters of a
// last line alone too long, down to three quarters, with one log line
// however often. What stays is the newest text as it was added, and a row
// scrolled right starts at the places a list holding only that text finds.
TEST(LogViewerText, PastItsLimitTheOldestTextGoesAndTheNewestStaysAsAdded) {
    const std::string kanji = Cp("字");
    ASSERT_EQ(kanji.size(), 2u);
    constexpr size_t kLimit = 4096;
    constexpr size_t kLine = CLogList::kLineCharge;
    const auto kanjis = [&](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += kanji;
        return text;
    };
    // count lines of width bytes, each with its line feed.
    const auto lines = [](size_t count, size_t width) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += std::string(width, 'a') + "\n";
        return text;
    };
    const struct {
        const char* what;
        // Added first, to reach the limit exactly; then each of `more`, the
        // first of which passes it.
        std::vector<std::string> toLimit;
        std::vector<std::string> more;
    } cases[] = {
        // 32 lines of 64 bytes and their charges.
        {"lines", {lines(31, 64), std::string(64, 'b')}, {"c", "\nd\n", std::string(5000, '\n')}},
        // One line of double-byte characters alone, cut past the limit.
        {"one line", {kanjis((kLimit - kLine) / 2)}, {"x", kanjis(700), "y" + kanjis(3000)}},
        {"a line and a line too long", {lines(1, kLimit - 2 * kLine)}, {kanjis(2100)}},
    };
    for (const auto& c : cases) {
        testsupport::CLogCapture log;
        CLogList list(kLimit);
        std::string all;
        for (const std::string& text : c.toLimit) {
            list.AddText(text);
            all += text;
        }
        ASSERT_EQ(list.GetCharge(), kLimit) << c.what;
        EXPECT_EQ(Joined(list), all) << c.what;
        EXPECT_EQ(log.All(), "") << c.what;
        for (const std::string& text : c.more) {
            list.AddText(text);
            all += text;
            const std::string kept = Joined(list);
            size_t charge = 0;
            for (size_t i = 0; i < list.GetLineCount(); ++i) charge += list.GetLine(i).size() + kLine;
            EXPECT_EQ(list.GetCharge(), charge) << c.what;
            EXPECT_LE(charge, text == c.more.front() ? kLimit / 4 * 3 : kLimit) << c.what;
            ASSERT_LE(kept.size(), all.size()) << c.what;
            EXPECT_EQ(kept, all.substr(all.size() - kept.size())) << c.what;
            // Whole characters: double-byte text kept starts at a character.
            if (!kept.empty() && static_cast<unsigned char>(kept[0]) >= 0x80)
                EXPECT_EQ(kept.substr(0, 2), kanji) << c.what;
            CLogList fresh;
            fresh.AddText(kept);
            ASSERT_EQ(fresh.GetLineCount(), list.GetLineCount()) << c.what;
            for (size_t line = 0; line < list.GetLineCount(); ++line)
                for (size_t column = 0; column < list.GetLine(line).size() + 300; column += 97) {
                    const CLogList::SPlace a = list.PlaceBefore(line, column);
                    const CLogList::SPlace b = fresh.PlaceBefore(line, column);
                    EXPECT_EQ(a.offset, b.offset) << c.what << " line " << line << " column " << column;
                    EXPECT_EQ(a.column, b.column) << c.what << " line " << line << " column " << column;
                }
        }
        EXPECT_EQ(Occurrences(log.All(), "oldest lines are let go"), 1u) << c.what << ": " << log.All();
        list.Clear();
        EXPECT_EQ(list.GetCharge(), kLine) << c.what;
    }
}

// A view scrolled far to the right starts each row's walk at a place the
// list remembered; the picture is the one a walk from every line's start
// draws, whatever splits the pieces made (a character cut between two of
// them included), and a cleared list remembers nothing of its old lines.
TEST(LogViewerText, ARowScrolledFarRightShowsWhatAWalkFromTheLineStartShows) {
    ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
    const std::string kanji = Cp("字");
    ASSERT_EQ(kanji.size(), 2u);
    const auto kanjis = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += kanji;
        return text;
    };
    // Every remembered place of the old line lies where the new first
    // line's characters have their second byte.
    CLogList list;
    list.AddText(kanjis(1500));
    list.Clear();
    // The first line's characters cut between two pieces, again and again;
    // the line is of an odd length, as is the next, and the longer line
    // after them holds only double-byte characters.
    list.AddText("q" + kanjis(10) + kanji.substr(0, 1));
    for (int i = 0; i < 150; ++i) list.AddText(kanji.substr(1) + kanjis(9) + kanji.substr(0, 1));
    list.AddText(kanji.substr(1) + "xy\nq" + kanjis(200) + "\n" + kanjis(2000) + "\nshort\n");
    ASSERT_EQ(list.GetLineCount(), 5u);
    std::string mixed;
    for (int i = 0; i < 1200; ++i) mixed += i % 3 == 0 ? std::string("ab") : kanji;
    list.AddText(std::string(2001, 'z') + "\n" + mixed);

    const platform::SRect area{0, lorrow::kMenuBarHeight, 400, lorrow::kMenuBarHeight + 6 * lorrow::kLineHeight};
    lorrow::CTextView view;
    lorrow::CTextView walked;
    for (lorrow::CTextView* v : {&view, &walked}) {
        ASSERT_TRUE(v->CreateFont());
        ASSERT_TRUE(v->Resize(area.right, area.bottom));
    }
    for (const int32_t left : {0, 1, 2, 255, 256, 257, 258, 511, 1023, 1600, 2047, 2999, 3000, 3001, 3500, 5000}) {
        view.DrawText(list, left, 0, area);
        walked.Fill(area, lorrow::kWhite);
        for (size_t row = 0; row < list.GetLineCount(); ++row)
            walked.DrawString(list.GetLine(row), area.left + lorrow::kTextMargin - left * lorrow::kNarrowCell,
                              area.top + static_cast<int32_t>(row) * lorrow::kLineHeight, area, lorrow::kBlack);
        walked.Fill({area.left, area.top, area.left + lorrow::kTextMargin, area.bottom}, lorrow::kWhite);
        int differing = 0;
        int ink = 0;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const auto* a = reinterpret_cast<const uint32_t*>(view.GetPixels() + y * view.GetPitch());
            const auto* b = reinterpret_cast<const uint32_t*>(walked.GetPixels() + y * walked.GetPitch());
            for (int32_t x = area.left; x < area.right; ++x) {
                differing += a[x] != b[x] ? 1 : 0;
                ink += (b[x] & 0xFF) < 128 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "scrolled " << left;
        if (left < 3000) EXPECT_GT(ink, 0) << "scrolled " << left;
    }
}

TEST(LogViewerSetting, ReadsBackOnlyWholeFiles) {
    testsupport::CTempDir dir;
    lorrow::SWindowPos pos;
    EXPECT_FALSE(lorrow::ReadWindowPos(dir.InternalPath(), pos));
    EXPECT_FALSE(lorrow::ReadWindowPos("", pos));
    EXPECT_FALSE(lorrow::WriteWindowPos("", pos));
    ASSERT_TRUE(lorrow::WriteWindowPos(dir.InternalPath(), {10, 20, 300, 200}));
    ASSERT_TRUE(lorrow::ReadWindowPos(dir.InternalPath(), pos));
    EXPECT_EQ(pos.left, 10);
    EXPECT_EQ(pos.height, 200);
    const std::vector<uint8_t> image = lorrow::MakeWindowPosImage({1, 2, 3, 4});
    ASSERT_EQ(image.size(), 24u);
    for (size_t cut = 0; cut < image.size(); ++cut) {
        lorrow::SWindowPos read;
        EXPECT_FALSE(lorrow::ParseWindowPosImage(image.data(), cut, read)) << cut;
        EXPECT_EQ(read.width, 640);
    }
    std::vector<uint8_t> wrong = image;
    wrong[4] = 1;
    EXPECT_FALSE(lorrow::ParseWindowPosImage(wrong.data(), wrong.size(), pos));
    wrong = image;
    wrong[0] = 'X';
    EXPECT_FALSE(lorrow::ParseWindowPosImage(wrong.data(), wrong.size(), pos));
    // A file is read only up to its bound, 4,096 bytes, whatever follows the
    // image in it.
    for (const size_t size : {size_t{4096}, size_t{4097}}) {
        std::string bytes(image.begin(), image.end());
        bytes.resize(size, '\0');
        dir.WriteFile(lorrow::kWindowPosFileName, bytes);
        lorrow::SWindowPos read;
        EXPECT_EQ(lorrow::ReadWindowPos(dir.InternalPath(), read), size == 4096) << size;
    }
}

// The main system's callback registry as the viewer sees it.
class CFakeCallbacks final : public ISetCallback {
public:
    ~CFakeCallbacks() override { ReleaseAll(); }
    void Add(IInterface* object) override {
        if (object) objects.push_back(object);
    }
    void ReleaseAll() {
        for (IInterface* object : objects) object->Release();
        objects.clear();
    }
    std::vector<IInterface*> objects;
};

class LogViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::SelectWindowBackend(platform::WindowBackend::Headless));
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(m_dir.InternalPath());
        m_system.Register(kIID_ISetCallback, static_cast<ISetCallback*>(&m_callbacks));
        mainsystem::SetMainSystem(&m_system);
        ASSERT_TRUE(lorrow::CreateLorrowLogViewer(nullptr));
        m_viewer = lorrow::GetLorrowLogViewer();
    }

    void TearDown() override {
        lorrow::DestroyLorrowLogViewer();
        m_callbacks.ReleaseAll();
        mainsystem::SetMainSystem(nullptr);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    platform::WindowHandle Window() { return m_viewer->GetWindow() ? m_viewer->GetWindow()->GetHandle() : nullptr; }

    platform::headless::SPicture Picture() {
        platform::headless::SPicture picture;
        EXPECT_TRUE(platform::headless::GetLastPicture(Window(), picture));
        return picture;
    }

    // Dark pixels in a cell row of the text area (rows of 16 pixels below
    // the 20-pixel menu bar), left of the scroll bar.
    static int InkInRow(const platform::headless::SPicture& picture, int row, int fromX = 0, int toX = -1) {
        int ink = 0;
        if (toX < 0) toX = picture.width - lorrow::kScrollBarSize;
        for (int y = lorrow::kMenuBarHeight + row * 16; y < lorrow::kMenuBarHeight + row * 16 + 16; ++y)
            for (int x = fromX; x < toX; ++x)
                if ((picture.At(x, y) & 0xFF) < 128) ++ink;
        return ink;
    }

    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
        (void)platform::SendMessage(Window(), message, wParam, lParam);
    }

    // The viewer opened on lines "line 0" to the count's, and its vertical bar.
    const lorrow::SScrollState& OpenOnLines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
        m_viewer->AddText(text);
        EXPECT_TRUE(m_viewer->Open());
        return m_viewer->GetWindow()->GetVScroll();
    }

    std::string m_oldGameFolder;
    testsupport::CTempDir m_dir;
    testsupport::CFakeMainSystem m_system;
    CFakeCallbacks m_callbacks;
    CLorrowLogViewer* m_viewer = nullptr;
};

TEST_F(LogViewerWindow, ShowsTheTextInItsGrid) {
    m_viewer->AddText("ABC\n\nxyz");
    ASSERT_TRUE(m_viewer->Open());
    ASSERT_TRUE(m_viewer->IsOpen());
    EXPECT_EQ(platform::GetWindowText(Window()), Cp("记录ビューワ"));
    // Opened at the default rectangle.
    platform::SRect rect{};
    ASSERT_TRUE(platform::GetWindowRect(Window(), rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
    const platform::headless::SPicture picture = Picture();
    platform::SRect client{};
    ASSERT_TRUE(platform::GetClientRect(Window(), client));
    EXPECT_EQ(picture.width, client.right);
    // Three letters in the first row, from the margin, each 8 pixels wide.
    EXPECT_GT(InkInRow(picture, 0, 4, 4 + 24), 20);
    EXPECT_EQ(InkInRow(picture, 0, 4 + 24 + 8), 0);
    EXPECT_EQ(InkInRow(picture, 1), 0);
    EXPECT_GT(InkInRow(picture, 2, 4, 28), 20);
    // The margin stays white.
    for (int y = lorrow::kMenuBarHeight; y < 100; ++y) EXPECT_EQ(picture.At(0, y), 0xFFFFFFu);
    // A double-byte character takes a wide cell.
    m_viewer->Clear();
    m_viewer->AddText(Cp("漢") + "a");
    const platform::headless::SPicture wide = Picture();
    EXPECT_GT(InkInRow(wide, 0, 4, 20), 10);
    EXPECT_GT(InkInRow(wide, 0, 20, 28), 5);
}

TEST_F(LogViewerWindow, FollowsTheEndAndScrolls) {
    ASSERT_TRUE(m_viewer->Open());
    for (int i = 0; i < 100; ++i) m_viewer->AddText("line " + std::to_string(i) + "\n");
    lorrow::CLogViewerWindow* window = m_viewer->GetWindow();
    const lorrow::SScrollState& v = window->GetVScroll();
    EXPECT_EQ(v.count, 101);
    ASSERT_GT(v.page, 10);
    // The last line (empty) at the bottom of the last page.
    EXPECT_EQ(v.position, v.count - v.page);
    EXPECT_GT(InkInRow(Picture(), v.page - 2), 0);
    EXPECT_EQ(InkInRow(Picture(), v.page - 1), 0);

    const int32_t end = v.position;
    Send(platform::WM_KEYDOWN, platform::VK_PRIOR);
    EXPECT_EQ(v.position, end - v.page);
    Send(platform::WM_KEYDOWN, platform::VK_UP);
    EXPECT_EQ(v.position, end - v.page - 1);
    Send(platform::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(240)) << 16);
    EXPECT_EQ(v.position, end - v.page - 7);
    Send(platform::WM_VSCROLL, platform::SB_THUMBTRACK | (3u << 16));
    EXPECT_EQ(v.position, 3);
    Send(platform::WM_VSCROLL, platform::SB_TOP);
    Send(platform::WM_VSCROLL, platform::SB_TOP);
    Send(platform::WM_VSCROLL, platform::SB_TOP);
    Send(platform::WM_VSCROLL, platform::SB_LINEUP);
    EXPECT_EQ(v.position, 0);
    EXPECT_GT(InkInRow(Picture(), 0), 0);
    Send(platform::WM_KEYDOWN, platform::VK_RIGHT);
    EXPECT_EQ(window->GetHScroll().position, 0);  // every line fits the width

    // With auto-scroll off the view stays where it is.
    Send(platform::WM_COMMAND, lorrow::kCommandAutoScroll);
    EXPECT_FALSE(m_viewer->GetSetting().autoScroll);
    m_viewer->AddText("more\n");
    EXPECT_EQ(v.position, 0);
    Send(platform::WM_COMMAND, lorrow::kCommandAutoScroll);
    m_viewer->AddText("again\n");
    EXPECT_EQ(v.position, v.count - v.page);
}

TEST_F(LogViewerWindow, MenuAndScrollBarsAnswerTheMouse) {
    for (int i = 0; i < 200; ++i) m_viewer->AddText(std::string(120, 'x') + std::to_string(i) + "\n");
    ASSERT_TRUE(m_viewer->Open());
    lorrow::CLogViewerWindow* window = m_viewer->GetWindow();
    const auto point = [](int x, int y) { return static_cast<intptr_t>((y << 16) | (x & 0xFFFF)); };
    platform::SRect client{};
    ASSERT_TRUE(platform::GetClientRect(Window(), client));
    // The second title opens the window menu; its only item toggles auto-scroll.
    Send(platform::WM_LBUTTONDOWN, 0, point(90, 5));
    EXPECT_EQ(window->GetOpenMenu(), 1);
    Send(platform::WM_LBUTTONDOWN, 0, point(100, lorrow::kMenuBarHeight + 8));
    EXPECT_EQ(window->GetOpenMenu(), -1);
    EXPECT_FALSE(m_viewer->GetSetting().autoScroll);
    // The up arrow of the vertical bar, the track above the thumb.
    const int32_t barX = client.right - 8;
    const int32_t start = window->GetVScroll().position;
    Send(platform::WM_LBUTTONDOWN, 0, point(barX, lorrow::kMenuBarHeight + 4));
    EXPECT_EQ(window->GetVScroll().position, start - 1);
    Send(platform::WM_LBUTTONDOWN, 0, point(barX, lorrow::kMenuBarHeight + 20));
    EXPECT_EQ(window->GetVScroll().position, start - 1 - window->GetVScroll().page);
    // The right arrow of the horizontal bar.
    Send(platform::WM_LBUTTONDOWN, 0, point(client.right - lorrow::kScrollBarSize - 4, client.bottom - 8));
    EXPECT_EQ(window->GetHScroll().position, 1);
    // The first title's close item.
    Send(platform::WM_LBUTTONDOWN, 0, point(10, 5));
    EXPECT_EQ(window->GetOpenMenu(), 0);
    Send(platform::WM_LBUTTONDOWN, 0, point(30, lorrow::kMenuBarHeight + 2 + 20 + 8));
    EXPECT_FALSE(m_viewer->IsOpen());
}

// A log of more lines than a scroll message's 16 bits: the thumb dragged
// to either end of its track reaches the first and the last page.
TEST_F(LogViewerWindow, TheDraggedThumbReachesEveryLine) {
    const lorrow::SScrollState& v = OpenOnLines(70000);
    const int32_t last = v.count - v.page;
    ASSERT_GT(last, 0xFFFF);
    ASSERT_EQ(v.position, last);
    const auto point = [](int x, int y) {
        return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
    };
    platform::SRect client{};
    ASSERT_TRUE(platform::GetClientRect(Window(), client));
    const int32_t barX = client.right - 8;
    // Following the end, the thumb sits at the bottom of its track.
    const int32_t thumbY = client.bottom - 2 * lorrow::kScrollBarSize - 3;
    Send(platform::WM_LBUTTONDOWN, 0, point(barX, thumbY));
    Send(platform::WM_MOUSEMOVE, 0, point(barX, thumbY - 10000));
    EXPECT_EQ(v.position, 0);
    Send(platform::WM_MOUSEMOVE, 0, point(barX, (client.top + client.bottom) / 2));
    EXPECT_GT(v.position, last / 4);
    EXPECT_LT(v.position, last * 3 / 4);
    Send(platform::WM_MOUSEMOVE, 0, point(barX, thumbY + 10000));
    EXPECT_EQ(v.position, last);
    Send(platform::WM_LBUTTONUP, 0, point(barX, thumbY + 10000));
}

TEST_F(LogViewerWindow, ABurstOfInputIsPaintedOnceAfterItAndALoneOneAtOnce) {
    const lorrow::SScrollState& v = OpenOnLines(3000);
    const auto shown = [&] { return Picture().shownCount; };
    struct SCase {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        int32_t linesEach;
    };
    const SCase cases[] = {
        {"wheel notches up", platform::WM_MOUSEWHEEL, uintptr_t{120} << 16, -3},
        {"wheel notches down", platform::WM_MOUSEWHEEL, uintptr_t{static_cast<uint16_t>(-120)} << 16, 3},
        {"arrow keys up", platform::WM_KEYDOWN, platform::VK_UP, -1},
    };
    constexpr int kBurst = 500;
    for (const SCase& one : cases) {
        SCOPED_TRACE(one.name);
        const int32_t start = v.position;
        const int before = shown();
        for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(platform::PostMessage(Window(), one.message, one.wParam, 0));
        platform::SMessage message;
        while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(message);
        EXPECT_EQ(v.position, std::clamp(start + one.linesEach * kBurst, 0, v.count - v.page));
        EXPECT_EQ(shown(), before + 1);
        // What was shown is the window as it now paints.
        const platform::headless::SPicture burst = Picture();
        ASSERT_TRUE(platform::InvalidateRect(Window(), nullptr, false));
        ASSERT_TRUE(platform::UpdateWindow(Window()));
        EXPECT_EQ(Picture().pixels, burst.pixels);
        // One with nothing behind it is painted before it returns.
        const int alone = shown();
        Send(one.message, one.wParam);
        EXPECT_EQ(shown(), alone + 1);
    }
}

TEST_F(LogViewerWindow, TitleAndPlaceApplyAtTheNextOpen) {
    m_viewer->SetSettingFolder("Settings");
    m_dir.MakeFolder("Settings");
    ASSERT_TRUE(m_viewer->Open());
    m_viewer->SetTitle("Second");
    EXPECT_EQ(platform::GetWindowText(Window()), Cp("记录ビューワ"));
    ASSERT_TRUE(platform::MoveWindow(Window(), 30, 40, 500, 300, true));
    ASSERT_TRUE(m_viewer->Close());
    EXPECT_FALSE(m_viewer->IsOpen());
    EXPECT_TRUE(m_viewer->Close());
    EXPECT_TRUE(m_dir.Exists("Settings/LogViewerWindowPos.sav"));
    ASSERT_TRUE(m_viewer->Open());
    EXPECT_EQ(platform::GetWindowText(Window()), "Second");
    platform::SRect rect{};
    ASSERT_TRUE(platform::GetWindowRect(Window(), rect));
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 500);
    EXPECT_EQ(rect.bottom - rect.top, 300);
    // The text outlives the window.
    m_viewer->AddText("kept");
    ASSERT_TRUE(m_viewer->Close());
    ASSERT_TRUE(m_viewer->Open());
    EXPECT_EQ(m_viewer->GetList().GetLine(0), "kept");
    // A folder outside game and user data is no folder.
    m_viewer->SetSettingFolder("/etc");
    EXPECT_EQ(m_viewer->GetSettingFolder(), "");
}

TEST_F(LogViewerWindow, WithoutASettingFolderNothingIsWritten) {
    ASSERT_TRUE(m_viewer->Open());
    ASSERT_TRUE(m_viewer->Close());
    EXPECT_TRUE(m_dir.Names().empty());
}

TEST_F(LogViewerWindow, TheMainSystemsReleaseClosesTheWindow) {
    ASSERT_TRUE(m_viewer->Open());
    ASSERT_EQ(m_callbacks.objects.size(), 1u);
    m_callbacks.ReleaseAll();
    EXPECT_FALSE(m_viewer->IsOpen());
    ASSERT_TRUE(m_viewer->Open());
    // Without the registry the viewer does not open.
    mainsystem::SetMainSystem(nullptr);
    ASSERT_TRUE(m_viewer->Close());
    EXPECT_FALSE(m_viewer->Open());
    mainsystem::SetMainSystem(&m_system);
    // A registration outliving the viewer is harmless.
    ASSERT_TRUE(m_viewer->Open());
    lorrow::DestroyLorrowLogViewer();
    m_callbacks.ReleaseAll();
}

TEST_F(LogViewerWindow, SavesTheTextAsADatedFile) {
    platform::services::CScriptedFileDialogBackend dialogs;
    platform::services::SetFileDialogBackend(&dialogs);
    platform::CScriptedDialogBackend boxes;
    platform::SetDialogBackend(&boxes);
    m_viewer->AddText("a\nb");
    m_viewer->SetSettingFolder("Logs");
    ASSERT_TRUE(m_viewer->Open());
    dialogs.QueueCancel();
    Send(platform::WM_COMMAND, lorrow::kCommandSaveAs);
    EXPECT_TRUE(boxes.ShownMessageBoxes().empty());
    dialogs.QueueChoice(m_dir.Native("saved.txt"));
    Send(platform::WM_COMMAND, lorrow::kCommandSaveAs);
    EXPECT_EQ(m_dir.ReadFile("saved.txt"), "a\r\nb\r\n");
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    const platform::services::SFileDialogRequest& request = dialogs.Requests()[1];
    EXPECT_EQ(request.fileName.rfind("Log", 0), 0u);
    EXPECT_NE(request.fileName.find("年"), std::string::npos);
    EXPECT_NE(request.fileName.find("分.txt"), std::string::npos);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "テキストファイル (*.txt)");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_TRUE(request.overwritePrompt);
    ASSERT_EQ(boxes.ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownMessageBoxes()[0].request.caption, Cp("记录ビューワ"));
    // The chosen file is named as a Linux user writes it.
    EXPECT_EQ(boxes.ShownMessageBoxes()[0].request.text,
              Cp("【 ") + m_dir.Native("saved.txt") + Cp(" 】\n已成功保存"));
    // A folder that cannot hold the file: the failure box.
    dialogs.QueueChoice(m_dir.Native("missing/x.txt"));
    Send(platform::WM_COMMAND, lorrow::kCommandSaveAs);
    ASSERT_EQ(boxes.ShownMessageBoxes().size(), 2u);
    EXPECT_NE(boxes.ShownMessageBoxes()[1].request.text.find(Cp("保存失败")), std::string::npos);
    EXPECT_NE(boxes.ShownMessageBoxes()[1].request.text.find(m_dir.Native("missing/x.txt")), std::string::npos);
    platform::SetDialogBackend(nullptr);
    platform::services::SetFileDialogBackend(nullptr);
}

}  // namespace
