/*
 * Keeps the frame check's flags, frame number and count of differences, and limits its log to one
 * line a frame. Ending a frame is what allows the next line.
 */
#include "cg/sprites/frame_check.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/logline.h"

namespace dalvet::framecheck {

namespace detail {
// Only the exact value 1 turns the check on; an unset variable or "true" leaves it off.
bool g_on = [] {
    const char* value = std::getenv("TOVAR_CHECK_FRAMES");
    return value && std::strcmp(value, "1") == 0;
}();
bool g_wholePass = false;
}  // namespace detail

namespace {

uint64_t g_frame = 1;
uint64_t g_reportedFrame = 0;
uint64_t g_differences = 0;

// Allocated on first use and not destroyed, so it can be used while other statics are being made
// or destroyed.
std::string& LastText() {
    static std::string* const text = new std::string;
    return *text;
}

std::function<std::string(const CSprite*)>& Namer() {
    static auto* const namer = new std::function<std::string(const CSprite*)>;
    return *namer;
}

}  // namespace

void SetOn(bool on) { detail::g_on = on; }

uint64_t FrameNumber() { return g_frame; }

void EndFrame() { ++g_frame; }

void Report(const std::string& what) {
    ++g_differences;
    LastText() = what;
    if (g_reportedFrame == g_frame) return;
    g_reportedFrame = g_frame;
    WriteLogLine("frame check: frame " + std::to_string(g_frame) + ": " + what);
}

uint64_t DifferenceCount() { return g_differences; }

const std::string& LastDifference() { return LastText(); }

// The frame already reported is remembered, so a reset does not bring a second log line within it.
void ResetDifferences() {
    g_differences = 0;
    LastText().clear();
}

void SetSpriteNamer(std::function<std::string(const CSprite*)> namer) { Namer() = std::move(namer); }

std::string NameOf(const CSprite* sprite) {
    std::function<std::string(const CSprite*)>& namer = Namer();
    std::string name = namer ? namer(sprite) : std::string();
    return name.empty() ? std::string("a sprite no layer names") : name;
}

}  // namespace dalvet::framecheck
