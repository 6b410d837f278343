/*
 * Stands in for a real window system when there is no display: input comes from injected events or
 * a script, and what windows paint is kept in memory for tests to read. Inject calls and script
 * lines both end in queues ordered by time, and Poll hands over whatever is due by the current
 * clock. Dialog answers take another path: they carry no time and go to the queues of
 * HeadlessDialogBackend. The event and signal queues are guarded by g_lock; the paint records and
 * screen settings are not locked and belong to the main thread.
 */
#include "platform/proc/clock.h"
#include "platform/window/headless_input.h"
#include "platform/window/keymap.h"
#include "platform/window/window_system.h"

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace platform {
namespace headless {
namespace {

using detail::SInputEvent;
using Kind = SInputEvent::Kind;

// The size SetScreenSize returns to when it is asked to reset.
constexpr int32_t kScreenWidth = 1920;
constexpr int32_t kScreenHeight = 1080;
// Set by tests on the main thread.
int32_t g_screenWidth = kScreenWidth;
int32_t g_screenHeight = kScreenHeight;
// Good for one call: SetFullScreen clears it as it reads it.
bool g_failNextFullScreen = false;
// A script file is a few thousand lines at most; anything larger is not one.
constexpr std::streamoff kMaxScriptBytes = 16 * 1024 * 1024;

// Injection may come from a test's helper thread; delivery is on the main
// thread.
std::mutex g_lock;
// By delivery time; events of one time keep their order.
std::multimap<uint64_t, SInputEvent> g_pending;
// Signals a script sends the process, by time: each is raised by the poll
// that delivers the events of its time, after them.
std::multimap<uint64_t, int> g_pendingSignals;

// What the windows were painted with, until a test takes it (main thread).
std::vector<SFill>& Fills() {
    static std::vector<SFill> fills;
    return fills;
}

// The last picture each window showed (main thread).
std::map<WindowHandle, SPicture>& Pictures() {
    static std::map<WindowHandle, SPicture> pictures;
    return pictures;
}

// A time already past is fine: the event is due at the next poll and comes out ahead of those with
// later times. With time 0 it is due at once.
void Schedule(uint64_t atMs, SInputEvent event) {
    std::lock_guard lock(g_lock);
    g_pending.emplace(atMs, std::move(event));
}

SInputEvent Make(Kind kind) {
    SInputEvent event;
    event.kind = kind;
    return event;
}

SInputEvent KeyEvent(uint8_t virtualKey, bool down) {
    SInputEvent event = Make(Kind::Key);
    // The keymap supplies the scan code and extended flag along with the virtual key, so an
    // injected key carries all three, as the event structure expects.
    const keymap::SKeyCode code = keymap::FromVirtualKey(virtualKey);
    event.virtualKey = code.virtualKey;
    event.scanCode = code.scanCode;
    event.extended = code.extended;
    event.down = down;
    return event;
}

SInputEvent ButtonEvent(int button, bool down, int32_t x, int32_t y) {
    SInputEvent event = Make(Kind::MouseButton);
    event.button = button;
    event.down = down;
    event.x = x;
    event.y = y;
    return event;
}

// DropComplete ends the batch and is added even for an empty list. A script spells out the same
// sequence itself, with drop lines followed by a dropdone line.
std::vector<SInputEvent> DropEvents(const std::vector<std::string>& names) {
    std::vector<SInputEvent> events;
    for (const std::string& name : names) {
        SInputEvent event = Make(Kind::DropFile);
        event.text = name;
        events.push_back(std::move(event));
    }
    events.push_back(Make(Kind::DropComplete));
    return events;
}

// One parsed line: timed events, a signal, or a dialog answer.
struct SParsedLine {
    // A key press or button click fills in two events, down before up; the other event verbs fill
    // in one. All of a line's events share its time.
    std::vector<SInputEvent> events;
    // 0 means the line sends no signal.
    int signal = 0;
    // When set, the line has no events and no time; vmError then tells whether vmAnswer or
    // boxAnswer holds the answer.
    bool isAnswer = false;
    bool vmError = false;
    int boxAnswer = 0;
    VMErrorChoice vmAnswer = VMErrorChoice::Stop;
};

template <class T>
bool ParseNumber(std::string_view text, T& value) {
    // from_chars accepts no leading plus sign, so one is removed first: "+50" gives 50.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be a number that fits T. "12x", an empty word and a value too large for
    // T all fail, and so does "-5" when T is unsigned.
    return error == std::errc() && end == text.data() + text.size();
}

// Splits off the next word; the rest keeps its spacing after one separator.
std::string_view NextWord(std::string_view& rest) {
    // Leading blanks are skipped, but only one blank after the word is removed. From "text"
    // followed by two blanks and "hi", the word is "text" and the rest is " hi" with one blank
    // left.
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return word;
}

bool ParseButton(std::string_view name, int& button) {
    if (name == "left") button = 0;
    else if (name == "right") button = 1;
    else if (name == "middle") button = 2;
    else return false;
    return true;
}

bool ParseBoxAnswer(std::string_view name, int& answer) {
    // The names are matched exactly and in lower case; on a miss the answer is left as it was.
    static constexpr std::pair<std::string_view, int> kAnswers[] = {
        {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
        {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO}};
    for (const auto& [text, value] : kAnswers) {
        if (name == text) {
            answer = value;
            return true;
        }
    }
    return false;
}

// Note that the script word "ignore" stands for ContinueAndIgnore here, while in a box line it
// stands for IDIGNORE.
bool ParseVMAnswer(std::string_view name, VMErrorChoice& answer) {
    if (name == "stop") answer = VMErrorChoice::Stop;
    else if (name == "continue") answer = VMErrorChoice::Continue;
    else if (name == "ignore") answer = VMErrorChoice::ContinueAndIgnore;
    else if (name == "copy") answer = VMErrorChoice::Copy;
    else return false;
    return true;
}

// The event part of a line (after the time). Empty string: fine.
std::string ParseEvent(std::string_view verb, std::string_view rest, SParsedLine& line) {
    // Testing takes a word off the rest, so this has to come after all the words a verb needs have
    // been read.
    auto noMore = [&]() { return NextWord(rest).empty(); };
    if (verb == "key") {
        const std::string_view how = NextWord(rest);
        const int key = keymap::VirtualKeyFromName(NextWord(rest));
        if (key <= 0 || !noMore()) return "key needs down|up|press and one known key";
        // For "press" both this test and the next one hold, giving a down and then an up at the
        // same time. Neither holds for an unknown word, which leaves the list empty and is
        // reported below.
        if (how == "down" || how == "press") line.events.push_back(KeyEvent(static_cast<uint8_t>(key), true));
        if (how == "up" || how == "press") line.events.push_back(KeyEvent(static_cast<uint8_t>(key), false));
        if (line.events.empty()) return "key needs down|up|press";
        return {};
    }
    if (verb == "text" || verb == "edit") {
        SInputEvent event = Make(verb == "text" ? Kind::Text : Kind::TextEditing);
        // Taken whole rather than word by word, so blanks inside and at the end belong to the
        // text. An empty text is accepted.
        event.text.assign(rest);
        line.events.push_back(std::move(event));
        return {};
    }
    if (verb == "move" || verb == "size") {
        int32_t a = 0, b = 0;
        if (!ParseNumber(NextWord(rest), a) || !ParseNumber(NextWord(rest), b) || !noMore())
            return std::string(verb) + " needs two numbers";
        SInputEvent event = Make(verb == "move" ? Kind::MouseMove : Kind::Size);
        if (verb == "move") {
            event.x = a;
            event.y = b;
        } else {
            // Only sizes are limited to 0 or more; a pointer position may be negative.
            if (a < 0 || b < 0) return "size needs two numbers of 0 or more";
            event.width = a;
            event.height = b;
        }
        line.events.push_back(std::move(event));
        return {};
    }
    if (verb == "button") {
        int button = 0;
        int32_t x = 0, y = 0;
        const std::string_view which = NextWord(rest);
        const std::string_view how = NextWord(rest);
        if (!ParseButton(which, button) || !ParseNumber(NextWord(rest), x) || !ParseNumber(NextWord(rest), y) ||
            !noMore())
            return "button needs left|right|middle, down|up|click and two numbers";
        if (how == "down" || how == "click") line.events.push_back(ButtonEvent(button, true, x, y));
        if (how == "up" || how == "click") line.events.push_back(ButtonEvent(button, false, x, y));
        if (line.events.empty()) return "button needs down|up|click";
        return {};
    }
    if (verb == "wheel") {
        SInputEvent event = Make(Kind::Wheel);
        if (!ParseNumber(NextWord(rest), event.wheel) || !noMore()) return "wheel needs a number";
        line.events.push_back(std::move(event));
        return {};
    }
    if (verb == "focus") {
        const std::string_view how = NextWord(rest);
        if ((how != "in" && how != "out") || !noMore()) return "focus needs in|out";
        SInputEvent event = Make(Kind::Focus);
        // Focus events reuse the down flag: true for gained, false for lost.
        event.down = how == "in";
        line.events.push_back(std::move(event));
        return {};
    }
    if (verb == "close" || verb == "dropdone") {
        if (!noMore()) return std::string(verb) + " takes nothing more";
        line.events.push_back(Make(verb == "close" ? Kind::Close : Kind::DropComplete));
        return {};
    }
    if (verb == "signal") {
        const std::string_view which = NextWord(rest);
        if ((which != "term" && which != "int") || !noMore()) return "signal needs term|int";
        // Kept as a number here; nothing is raised until Poll reaches the line's time.
        line.signal = which == "term" ? SIGTERM : SIGINT;
        return {};
    }
    if (verb == "drop") {
        if (rest.empty()) return "drop needs a file name";
        SInputEvent event = Make(Kind::DropFile);
        event.text.assign(rest);
        line.events.push_back(std::move(event));
        return {};
    }
    return "unknown event '" + std::string(verb) + "'";
}

// Reads one line and returns an empty string, or the reason it is wrong. The time is both input
// and output: it holds the previous timed line's time and is replaced by this line's. After a line
// at 100, "+50" means 150, and a plain "120" after that means 120, so absolute times may go
// backwards.
std::string ParseLine(std::string_view text, uint64_t& time, SParsedLine& line) {
    std::string_view rest = text;
    const std::string_view first = NextWord(rest);
    if (first == "box" || first == "vmerror") {
        // Returns before the time is touched, so an answer line between two timed lines does not
        // disturb a following "+" time.
        line.isAnswer = true;
        line.vmError = first == "vmerror";
        const std::string_view answer = NextWord(rest);
        const bool known = line.vmError ? ParseVMAnswer(answer, line.vmAnswer) : ParseBoxAnswer(answer, line.boxAnswer);
        if (!known || !NextWord(rest).empty()) return "unknown answer '" + std::string(answer) + "'";
        return {};
    }
    uint64_t value = 0;
    if (first.empty() || !ParseNumber(first, value)) return "a line starts with a time, box or vmerror";
    const uint64_t at = first.front() == '+' ? time + value : value;
    // Unsigned addition wraps round, so a sum smaller than the time it started from means
    // overflow. A plain time may be smaller and is let through.
    if (at < time && first.front() == '+') return "time out of range";
    time = at;
    return ParseEvent(NextWord(rest), rest, line);
}

// Once per process, however often the back end is selected again.
void LoadScriptFromEnvironment() {
    static bool loaded = false;
    if (loaded) return;
    // Set before the attempt, so a script that fails to load is reported once and not tried again.
    loaded = true;
    const char* path = std::getenv("TOVAR_INPUT_SCRIPT");
    if (!path || !*path) return;
    std::string error;
    if (!LoadInputScriptFile(path, &error))
        std::fprintf(stderr, "TOVAR_INPUT_SCRIPT %s: %s\n", path, error.c_str());
}

class CHeadlessWindowSystem final : public detail::IWindowSystem {
public:
    CHeadlessWindowSystem() { LoadScriptFromEnvironment(); }

    bool CreateNative(WindowHandle, const detail::SNativeWindow&) override { return true; }
    // Drops the window's record, so GetLastPicture finds nothing afterwards and the shown count
    // would start over for the same handle value.
    void DestroyNative(WindowHandle window) override { Pictures().erase(window); }
    void SetTitle(WindowHandle, const std::string&) override {}
    void SetVisible(WindowHandle, bool) override {}
    void Minimize(WindowHandle) override {}
    void Maximize(WindowHandle) override {}
    void Restore(WindowHandle) override {}
    void SetClientGeometry(WindowHandle, int32_t, int32_t, int32_t, int32_t) override {}
    void SetFrame(WindowHandle, bool, bool) override {}
    void SetMinimumClientSize(WindowHandle, int32_t, int32_t) override {}
    bool SetFullScreen(WindowHandle, bool on, int32_t modeWidth, int32_t modeHeight, int32_t& outWidth,
                       int32_t& outHeight) override {
        // Applies to the next call of either kind, entering or leaving full screen. On failure the
        // output sizes are left unset.
        if (std::exchange(g_failNextFullScreen, false)) return false;
        // Every mode is offered: the screen takes the size asked for.
        const bool changeMode = on && modeWidth > 0 && modeHeight > 0;
        // Entering with a mode of 800 by 600 reports 800 by 600; leaving, or entering without a
        // mode, reports the current screen size. The mode does not alter what GetScreenSize
        // returns.
        outWidth = changeMode ? modeWidth : g_screenWidth;
        outHeight = changeMode ? modeHeight : g_screenHeight;
        return true;
    }
    void SetCapture(WindowHandle, bool) override {}
    void Fill(WindowHandle window, const SRect& rect, uint32_t color) override {
        Fills().push_back({window, rect, color});
    }
    void ShowPicture(WindowHandle window, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t pitch) override {
        // The first showing creates the entry; later ones overwrite its pixels but keep its shown
        // count going.
        SPicture& picture = Pictures()[window];
        picture.width = width;
        picture.height = height;
        picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Copied row by row because the source's pitch is in bytes and may exceed the visible row,
        // while the stored picture has no padding. For a width of 100 and a pitch of 512, each row
        // gives 400 bytes, and row 2 is read from byte 1024 and stored at pixel 200.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), static_cast<size_t>(width) * 4);
        ++picture.shownCount;
    }
    void WarpPointer(WindowHandle, int32_t, int32_t) override {}
    void GetScreenSize(int32_t& width, int32_t& height) override {
        width = g_screenWidth;
        height = g_screenHeight;
    }
    void Poll(std::vector<SInputEvent>& events) override {
        // Read once, so events and signals are judged by the same moment.
        const uint64_t now = clock::Milliseconds();
        std::vector<int> signals;
        {
            std::lock_guard lock(g_lock);
            // The first entry later than now, so an event timed exactly now is due. With events at
            // 90, 100 and 101 and a clock of 100, the first two are delivered.
            auto end = g_pending.upper_bound(now);
            // A script's lines of one time may be millions: one allocation.
            events.reserve(events.size() + static_cast<size_t>(std::distance(g_pending.begin(), end)));
            // The events are moved out, leaving emptied ones behind, so the erase of the same
            // range must follow before the lock is released.
            for (auto it = g_pending.begin(); it != end; ++it) events.push_back(std::move(it->second));
            g_pending.erase(g_pending.begin(), end);
            const auto due = g_pendingSignals.upper_bound(now);
            for (auto it = g_pendingSignals.begin(); it != due; ++it) signals.push_back(it->second);
            g_pendingSignals.erase(g_pendingSignals.begin(), due);
        }
        // The process's own handlers run here, as a signal from outside
        // would run them, without the lock.
        for (const int number : signals) ::raise(number);
    }
    bool HasWindowManager() const override { return false; }
};

}  // namespace

// Schedules a single transition. A full key stroke takes two calls, down then up, where a script
// can write "press".
void InjectKey(uint8_t virtualKey, bool down, uint64_t atMs) { Schedule(atMs, KeyEvent(virtualKey, down)); }

void InjectText(std::string_view utf8, uint64_t atMs) {
    SInputEvent event = Make(Kind::Text);
    event.text.assign(utf8);
    Schedule(atMs, std::move(event));
}

// Text still being composed, as opposed to the finished text InjectText delivers; the two differ
// only in the kind of event.
void InjectTextEditing(std::string_view utf8, uint64_t atMs) {
    SInputEvent event = Make(Kind::TextEditing);
    event.text.assign(utf8);
    Schedule(atMs, std::move(event));
}

void InjectMouseMove(int32_t x, int32_t y, uint64_t atMs) {
    SInputEvent event = Make(Kind::MouseMove);
    event.x = x;
    event.y = y;
    Schedule(atMs, std::move(event));
}

// Takes the same button numbers a script's names map to: 0 left, 1 right, 2 middle.
void InjectMouseButton(int button, bool down, int32_t x, int32_t y, uint64_t atMs) {
    Schedule(atMs, ButtonEvent(button, down, x, y));
}

void InjectWheel(int32_t notches, uint64_t atMs) {
    SInputEvent event = Make(Kind::Wheel);
    event.wheel = notches;
    Schedule(atMs, std::move(event));
}

void InjectFocus(bool gained, uint64_t atMs) {
    SInputEvent event = Make(Kind::Focus);
    event.down = gained;
    Schedule(atMs, std::move(event));
}

void InjectSize(int32_t width, int32_t height, uint64_t atMs) {
    SInputEvent event = Make(Kind::Size);
    event.width = width;
    event.height = height;
    Schedule(atMs, std::move(event));
}

void InjectClose(uint64_t atMs) { Schedule(atMs, Make(Kind::Close)); }

void InjectDropFiles(const std::vector<std::string>& names, uint64_t atMs) {
    // Scheduled in list order at one time, and events of one time keep their order, so the names
    // arrive before the DropComplete that ends them.
    for (SInputEvent& event : DropEvents(names)) Schedule(atMs, std::move(event));
}

// Goes to the headless back end even when SetDialogBackend has selected another one, which then
// does not see the answer.
void QueueMessageBoxAnswer(int answer) { HeadlessDialogBackend().QueueMessageBoxAnswer(answer); }

void QueueVMErrorAnswer(VMErrorChoice answer) { HeadlessDialogBackend().QueueVMErrorAnswer(answer); }

bool LoadInputScript(std::string_view script, std::string* error) {
    // Kept apart until every line is read, in time order as they go (a
    // script's times mostly rise: each goes in at the end), then joined to
    // the pending ones node by node, nothing made or copied again.
    std::multimap<uint64_t, SInputEvent> events;
    std::multimap<uint64_t, int> signals;
    std::vector<SParsedLine> answers;
    // Each script starts from 0, not from the current clock: a first line of "+50" means clock
    // time 50, which may already be past when the script is loaded.
    uint64_t time = 0;
    size_t lineNumber = 0;
    while (!script.empty()) {
        // Blank lines and comments count too, so the number in an error message matches the line
        // in the script.
        ++lineNumber;
        const size_t end = script.find('\n');
        std::string_view text = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
        // Removes what a CRLF line ending leaves once the text is split at the line feed.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        const size_t first = text.find_first_not_of(" \t");
        // A # starts a comment only as the first non-blank character; further on it is part of the
        // line.
        if (first == std::string_view::npos || text[first] == '#') continue;
        SParsedLine line;
        const std::string problem = ParseLine(text, time, line);
        // The first bad line rejects the whole script. Nothing has been queued yet at this point,
        // neither events, signals nor answers.
        if (!problem.empty()) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        if (line.isAnswer) {
            answers.push_back(std::move(line));
            continue;
        }
        // The end is only a hint: a line whose time goes backwards is still put in its proper
        // place, and events of equal time keep their script order.
        for (SInputEvent& event : line.events) events.emplace_hint(events.end(), time, std::move(event));
        if (line.signal != 0) signals.emplace_hint(signals.end(), time, line.signal);
    }
    {
        // One lock covers both merges, so a poll finds the script's events and signals together or
        // not at all.
        std::lock_guard lock(g_lock);
        g_pending.merge(events);
        g_pendingSignals.merge(signals);
    }
    // Answers keep their order within each kind. Boxes and error dialogs draw from separate
    // queues, so the order between the two kinds has no effect.
    for (const SParsedLine& answer : answers) {
        if (answer.vmError)
            QueueVMErrorAnswer(answer.vmAnswer);
        else
            QueueMessageBoxAnswer(answer.boxAnswer);
    }
    return true;
}

bool LoadInputScriptFile(const std::string& path, std::string* error) {
    // Binary mode keeps the size measured below equal to the number of bytes read; carriage
    // returns are dealt with line by line later.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot be read";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure, which the first test catches. The limit is checked before the
    // buffer is allocated, and a file of exactly 16 MiB still passes.
    if (size < 0 || size > kMaxScriptBytes) {
        if (error) *error = "too large for an input script";
        return false;
    }
    file.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size)) {
        if (error) *error = "cannot be read";
        return false;
    }
    return LoadInputScript(text, error);
}

// Empties the list as it returns it, so the next call gives only what was painted in between.
std::vector<SFill> TakeFills() { return std::exchange(Fills(), {}); }

// Hands out a copy, which later showings do not change. When the window has shown nothing, the
// result is false and the argument is left alone.
bool GetLastPicture(WindowHandle window, SPicture& picture) {
    const auto it = Pictures().find(window);
    if (it == Pictures().end()) return false;
    picture = it->second;
    return true;
}

void SetScreenSize(int32_t width, int32_t height) {
    // One value of 0 or less resets both: 800 by 0 gives 1920 by 1080, not a mix of the two.
    const bool reset = width <= 0 || height <= 0;
    g_screenWidth = reset ? kScreenWidth : width;
    g_screenHeight = reset ? kScreenHeight : height;
}

void FailNextFullScreen() { g_failNextFullScreen = true; }

// Counts events and signals not yet delivered, so a scripted key press counts as two. Queued
// dialog answers are not included.
size_t PendingInputCount() {
    std::lock_guard lock(g_lock);
    return g_pending.size() + g_pendingSignals.size();
}

// Leaves queued dialog answers, recorded fills and pictures as they are, and does not cause the
// script from the environment to be loaded again.
void ClearInput() {
    std::lock_guard lock(g_lock);
    g_pending.clear();
    g_pendingSignals.clear();
}

}  // namespace headless

std::unique_ptr<detail::IWindowSystem> detail::CreateHeadlessWindowSystem() {
    return std::make_unique<headless::CHeadlessWindowSystem>();
}

}  // namespace platform
