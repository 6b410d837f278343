// Input for the headless back end: timed events that tests inject in
// process, or a script file named by TOVAR_INPUT_SCRIPT (read when the
// headless back end starts). Each event is delivered by the first
// PeekMessage at or after its time on the layer clock (platform/proc/clock.h),
// in time order; events of the same time keep their order. Events go to the
// window with the focus, else the active one, else the first visible one.
//
// Script format, one event a line; blank lines and lines starting with '#'
// are skipped:
//   <time> key down|up|press <key>    key: A, 7, F11, RETURN, VK_ESCAPE, 0x0D, 13
//   <time> text <UTF-8 text to the end of the line>
//   <time> edit <UTF-8 composition to the end of the line; none ends it>
//   <time> move <x> <y>               client coordinates
//   <time> button left|right|middle down|up|click <x> <y>
//   <time> wheel <notches>            positive: away from the user
//   <time> focus in|out
//   <time> size <width> <height>      the client area
//   <time> close
//   <time> drop <file name to the end of the line>   one line per file
//   <time> dropdone                   the files so far arrive as one drop
//   <time> signal term|int            the process is sent SIGTERM or SIGINT
//                                     (raised after the events of its time)
//   box ok|cancel|abort|retry|ignore|yes|no   the next message box's answer
//   vmerror stop|continue|ignore|copy         the next error dialog's answer
// <time> is milliseconds on the layer clock, or +N for N after the previous
// timed line. Unanswered boxes take their first button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/win_messages.h"

namespace platform::headless {

// atMs: the layer-clock time of delivery; 0 delivers at the next poll.
void InjectKey(uint8_t virtualKey, bool down, uint64_t atMs = 0);
void InjectText(std::string_view utf8, uint64_t atMs = 0);
// The input method's composition so far; empty when it is dropped.
void InjectTextEditing(std::string_view utf8, uint64_t atMs = 0);
void InjectMouseMove(int32_t x, int32_t y, uint64_t atMs = 0);
// button: 0 left, 1 right, 2 middle.
void InjectMouseButton(int button, bool down, int32_t x, int32_t y, uint64_t atMs = 0);
void InjectWheel(int32_t notches, uint64_t atMs = 0);
void InjectFocus(bool gained, uint64_t atMs = 0);
void InjectSize(int32_t width, int32_t height, uint64_t atMs = 0);
void InjectClose(uint64_t atMs = 0);
// UTF-8 names, delivered as one WM_DROPFILES.
void InjectDropFiles(const std::vector<std::string>& names, uint64_t atMs = 0);

void QueueMessageBoxAnswer(int answer);
void QueueVMErrorAnswer(VMErrorChoice answer);

// Adds a script's events; on a bad line adds nothing and names the line in
// error ("line 3: unknown event 'jump'").
bool LoadInputScript(std::string_view script, std::string* error = nullptr);
bool LoadInputScriptFile(const std::string& path, std::string* error = nullptr);

// A paint of a window's client area (headless windows show nothing; what
// they would show is kept here).
struct SFill {
    WindowHandle window = nullptr;
    SRect rect;
    uint32_t color = 0;  // 0x00BBGGRR
};
// The paints since the last call, in order.
std::vector<SFill> TakeFills();

// The last picture a window showed (ShowPicture), kept until it is
// destroyed: 0x00RRGGBB pixels, rows top-down, no padding.
struct SPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // How many pictures the window has shown.
    int shownCount = 0;
    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};
bool GetLastPicture(WindowHandle window, SPicture& picture);

// The headless screen's size (1920 x 1080 until set); 0 x 0 restores that.
void SetScreenSize(int32_t width, int32_t height);
// The next full-screen switch is refused, as a display that cannot change
// its mode refuses it.
void FailNextFullScreen();

// Events not delivered yet.
size_t PendingInputCount();
void ClearInput();

}  // namespace platform::headless
