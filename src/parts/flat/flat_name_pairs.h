// The replacements a flat sprite applies to the flat it shows: CG names whose
// pictures come from other CGs, sound names whose sounds come from other
// files, and the rate at which the flat's play clock runs. Every lookup takes
// a name of the flat in its normal form (forward slashes read as backslashes).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "parts/sprites/part_sound.h"

namespace partsengine {

class CPartsResource;

struct SFlatNameReplacement {
    std::string name;
    // A CG pair's surface (empty when the CG could not be loaded); a sound
    // pair's part sound.
    common::CInterfacePtr<ISurface> surface;
    common::CInterfacePtr<ISound> sound;
};

class CFlatNamePairTable {
public:
    explicit CFlatNamePairTable(CPartsResource* owner) : context(owner) {}

    // The replacement CG is loaded at once; one that cannot be loaded keeps
    // its pair with an empty surface. A previous pair of the name goes.
    void AddCGPair(const std::string& name, const std::string& replacement);
    // A part sound for the replacement file.
    void AddSoundPair(const std::string& name, const std::string& replacement);
    // With the sound already made.
    void AddSoundPair(const std::string& name, const std::string& replacement, common::CInterfacePtr<ISound> sound);
    bool RemoveCGPair(const std::string& name);
    bool RemoveSoundPair(const std::string& name);
    void ClearCGPairs() { m_cg.clear(); }
    void ClearSoundPairs() { m_sound.clear(); }

    bool IsCGReplaced(const std::string& name) const { return FindCG(name) != nullptr; }
    ISurface* FindCGReplacementSurface(const std::string& name) const;
    // The outputs are left as they are without a loaded replacement.
    void GetCGReplacementSize(const std::string& name, int32_t& width, int32_t& height) const;
    ISound* FindSoundReplacementSound(const std::string& name) const;
    // Empty when none is registered.
    std::string FindCGReplacement(const std::string& name) const;
    std::string FindSoundReplacement(const std::string& name) const;

    // In the order the pairs were registered, keys as stored (normalised).
    void ForEachCGPair(const std::function<void(const std::string&, const std::string&)>& visit) const;
    void ForEachSoundPair(const std::function<void(const std::string&, const std::string&)>& visit) const;
    size_t CGPairCount() const { return m_cg.size(); }
    size_t SoundPairCount() const { return m_sound.size(); }

    CPartsResource* context;
    float rate = 1.0f;

private:
    using CTable = std::vector<std::pair<std::string, std::unique_ptr<SFlatNameReplacement>>>;
    static void Put(CTable& table, std::string key, std::unique_ptr<SFlatNameReplacement> value);
    static bool Erase(CTable& table, const std::string& key);
    static const SFlatNameReplacement* Find(const CTable& table, const std::string& key);
    const SFlatNameReplacement* FindCG(const std::string& name) const;
    const SFlatNameReplacement* FindSound(const std::string& name) const;

    // Few pairs a sprite: a vector keeps the registration order for the
    // save image and the dump.
    CTable m_cg;
    CTable m_sound;
};

}  // namespace partsengine
