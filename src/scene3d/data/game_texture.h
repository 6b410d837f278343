// The textures that model materials name: one loaded picture shared by every
// material that names it, with a reduced copy while the engine draws
// textures at half, quarter, ... size; the cache that hands them out by
// name; and the frame list of a material with texture animation (the
// picture name[1].ext, name[2].ext, ... after the base picture).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/surface.h"
#include "foundation/thread.h"

namespace varrowengine {

class CResourceManager;

class CGameTexture {
public:
    CGameTexture() = default;
    CGameTexture(const CGameTexture&) = delete;
    CGameTexture& operator=(const CGameTexture&) = delete;

    // A surface made in memory (an atlas page); no power-of-two check.
    bool Load(CResourceManager& manager, ISurface* surface, const std::string& name);
    // The picture from the manager's surfaces: plain, combined with an alpha
    // map, or as a normal map (alone or combined, inverted). A size that is
    // not a power of two is reported but loads.
    bool LoadFile(CResourceManager& manager, const std::string& name);
    bool LoadWithAlpha(CResourceManager& manager, const std::string& name, const std::string& alphaName);
    bool LoadNormalMap(CResourceManager& manager, const std::string& name);
    bool LoadNormalMapWithAlpha(CResourceManager& manager, const std::string& name, const std::string& alphaName);
    // Remakes the reduced copy for reduction + extra reduction (none at 0).
    bool UpdateReducedCopy(CResourceManager& manager);
    // Both sides of the source have exactly one bit set.
    bool IsPowerOfTwo() const;
    // The reduced copy, then the source.
    void Release();

    ISurface* GetSource() const { return m_source.Get(); }
    ISurface* GetReduced() const { return m_reduced.Get(); }
    // What the drawables draw: the reduced copy while a reduction applies.
    ISurface* GetSurfaceToDraw() const;
    const std::string& GetName() const { return m_name; }
    uint32_t GetNameHash() const { return m_nameHash; }
    int32_t GetReduction() const { return m_reduction.load(std::memory_order_relaxed); }
    void SetReduction(int32_t reduction) { m_reduction.store(reduction, std::memory_order_relaxed); }
    int32_t GetExtraReduction() const { return m_extraReduction; }

private:
    enum class EKind { Colour, Normal };
    bool FinishLoad(CResourceManager& manager, ISurface* source, const std::string& name, EKind kind);

    common::CInterfacePtr<ISurface> m_source;
    common::CInterfacePtr<ISurface> m_reduced;
    std::string m_name;
    uint32_t m_nameHash = 0;
    // Changed by the cache's SetReduction on the main thread.
    std::atomic<int32_t> m_reduction{0};
    int32_t m_extraReduction = 0;
};

// While one lives, the textures this thread's caches decode are charged to
// it from their pictures' headers before they are decoded: a saved scene's
// load is given the bytes it may make, and one model's textures decoded
// whole before the model was counted could pass them many times. A
// texture the charge refuses is not loaded, and what fails for it is left
// untold (the charge's owner names it); one charged that then fails to
// load is given back. Scopes nest, the innermost charged.
class CTextureChargeScope {
public:
    // Takes the bytes of the named texture, false where they do not fit;
    // a negative figure gives a charge back.
    using Charge = std::function<bool(const std::string& name, int64_t bytes)>;
    explicit CTextureChargeScope(Charge charge);
    ~CTextureChargeScope();
    CTextureChargeScope(const CTextureChargeScope&) = delete;
    CTextureChargeScope& operator=(const CTextureChargeScope&) = delete;

    // Whether a texture was refused while it lived.
    bool Refused() const { return m_refused; }

private:
    friend class CGameTextureCache;
    Charge m_charge;
    bool m_refused = false;
    CTextureChargeScope* m_outer;
};

// Whether the innermost charge scope of this thread refused a texture: its
// load's failures are then not reported as the pictures' own.
bool IsTextureChargeRefused();

// CRC-32 of the name's bytes; 0 for an empty name.
uint32_t HashTextureName(const std::string& name);

class CGameTextureCache {
public:
    explicit CGameTextureCache(CResourceManager& manager);
    ~CGameTextureCache();
    CGameTextureCache(const CGameTextureCache&) = delete;
    CGameTextureCache& operator=(const CGameTextureCache&) = delete;

    // The texture of the name (combined with the alpha picture when one is
    // named), loaded on first request; empty when it cannot be loaded, and
    // then nothing is kept. Lookups and loads run under one lock: a name is
    // never loaded twice.
    std::shared_ptr<CGameTexture> GetOrLoad(const std::string& name, const std::string& alphaName);
    // The same for normal maps, which are kept apart from colour textures of
    // the same names.
    std::shared_ptr<CGameTexture> GetOrLoadNormalMap(const std::string& name, const std::string& alphaName);
    // Drops the textures nobody but the cache holds.
    void PurgeUnused();
    // The size reduction shift of every texture; false when a reduced copy
    // cannot be made (the textures changed so far keep the new shift).
    bool SetReduction(int32_t shift);

    int32_t GetReduction() const { return m_reduction; }
    CResourceManager& GetResourceManager() const { return m_manager; }
    size_t GetCount();

private:
    enum class EKind { Colour, Normal };
    std::shared_ptr<CGameTexture> GetOrLoad(EKind kind, const std::string& name, const std::string& alphaName);

    common::NameMap<std::shared_ptr<CGameTexture>> m_textures;
    thread::CCriticalSection m_lock;
    // Written under the lock by the main thread.
    int32_t m_reduction = 0;
    CResourceManager& m_manager;
};

class CTextureFrameList {
public:
    // Frame 0 is the texture itself (its failure is reported and fails the
    // load), then name[1].ext, name[2].ext, ... while the frame's picture
    // (and alpha frame's) exists and loads. An empty name gives no frames.
    bool Load(const std::string& name, const std::string& alphaName, CGameTextureCache& cache);
    // The list of one texture made in memory (an atlas page).
    void SetSingle(std::shared_ptr<CGameTexture> texture);
    // Frame n; frame 0 for an n outside the list; empty for an empty list.
    std::shared_ptr<CGameTexture> GetFrame(int32_t n) const;
    size_t GetCount() const { return m_frames.size(); }

private:
    std::vector<std::shared_ptr<CGameTexture>> m_frames;
};

}  // namespace varrowengine
