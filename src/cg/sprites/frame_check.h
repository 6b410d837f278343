// The frame check, a test aid (the setting TOVAR_CHECK_FRAMES=1): every
// frame is also made the whole way, with none of the shortcuts that make a
// frame cost what changed (every layer of the parts passed whole, every
// vertex written, the snapshot a copy of every sprite), and compared with
// the frame the shortcuts made. The first difference of a frame is logged
// as one line beginning "frame check:"; the frame shown is the whole one.
// Off, it costs one load of a flag where a shortcut is taken. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dalvet {

class CSprite;

namespace framecheck {

namespace detail {
extern bool g_on;
extern bool g_wholePass;
}  // namespace detail

inline bool IsOn() { return detail::g_on; }
// While the check makes a frame the whole way after the shortcuts made it:
// the frame's time is spent, and what plays on its own (movies, flats,
// reveals) is not moved on again; its pictures stand as the shortcuts left
// them.
inline bool InWholePass() { return detail::g_wholePass; }
class CWholePassScope {
public:
    CWholePassScope() { detail::g_wholePass = true; }
    ~CWholePassScope() { detail::g_wholePass = false; }
    CWholePassScope(const CWholePassScope&) = delete;
    CWholePassScope& operator=(const CWholePassScope&) = delete;
};
// Tests and the fuzz targets turn it on and off in process.
void SetOn(bool on);

// The frame being made, from 1: the sprite engine's finished frames plus one.
uint64_t FrameNumber();
// The sprite engine's frame is done (a player without one counts its own).
void EndFrame();

// The first difference of the frame is logged ("frame check: frame N: "
// and the text); every one is counted.
void Report(const std::string& what);
uint64_t DifferenceCount();
// The text of the last difference reported, for tests.
const std::string& LastDifference();
void ResetDifferences();

// Who handed a sprite to the frame ("layer 3 component 12"): the parts
// engine names its sprites while the check is on; empty when unknown.
void SetSpriteNamer(std::function<std::string(const CSprite*)> namer);
std::string NameOf(const CSprite* sprite);

}  // namespace framecheck
}  // namespace dalvet
