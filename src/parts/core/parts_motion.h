// The named parts motions of the game's main EX data: key-framed states that
// the script applies to a component at a time. They are read once when the
// engine starts; a motion applied by name that the store lacks changes
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/keyed_hash.h"
#include "parts/core/draw_transform.h"

class IEXTableReader;

namespace partsengine {

class CGUIComponent;

class CPartsMotion {
public:
    // Every row of the table, keyed by its "Frame" column; a table without
    // rows (or none at all) gives a motion without frames. False, with the
    // reason in the log line, on a frame below 0 or one that does not follow
    // its predecessor.
    bool Load(IEXTableReader* table);
    // The state at the elapsed milliseconds for that frame rate written into
    // the component's model; a motion without frames writes nothing.
    void Apply(int32_t elapsed, int32_t fps, CGUIComponent& component) const;

    int32_t StartFrame = 0;
    std::vector<SMotionFrame> Frames;
};

// The integer fields blend through floats and are truncated; the five mode
// fields step (they come from a).
SMotionFrame InterpolateMotionFrame(const SMotionFrame& a, const SMotionFrame& b, float t);
// Writes the animated subset of the model; alpha and colours are clamped to
// 0..255.
void ApplyMotionKey(const SMotionFrame& key, CGUIComponent& component);

class CPartsMotionStore {
public:
    CPartsMotionStore() = default;
    virtual ~CPartsMotionStore() = default;
    CPartsMotionStore(const CPartsMotionStore&) = delete;
    CPartsMotionStore& operator=(const CPartsMotionStore&) = delete;

    bool Load();
    // False when no motion has the name.
    bool Apply(CGUIComponent& component, const std::string& name, int32_t time, int32_t fps) const;

    // Null when absent.
    const CPartsMotion* Find(const std::string& name) const;
    // Replaces a motion of the same name.
    void Set(const std::string& name, CPartsMotion motion);
    size_t GetCount() const { return m_motions.size(); }
    void Clear() { m_motions.clear(); }

private:
    common::NameMap<CPartsMotion> m_motions;
};

// Fills the store from the main EX data's motion tree. False without the
// main EX file, or at the first motion that fails to load (those before it
// stay); a missing tree is no failure.
bool LoadPartsMotions(CPartsMotionStore& store);

}  // namespace partsengine
