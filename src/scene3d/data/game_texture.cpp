/*
 * Loads pictures through the resource manager into shared textures, keeps them in a locked cache
 * and gathers them into frame lists. A frame list asks the cache for each frame; on a miss the
 * cache asks the thread's innermost charge scope for room, makes a texture with the current
 * reduction and has it load its source and reduced copy. A refusal travels back through the
 * scope's flag, which tells the frame list to fail without a report.
 */
#include "scene3d/data/game_texture.h"

#include <algorithm>
#include <utility>

#include "foundation/compression.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

// Normal maps are kept under keys of their own: a normal map gets its alpha
// from its first byte, so a colour texture of the same name is no stand-in.
constexpr char kNormalMapKeyPrefix[] = "N|";

// side & (side - 1) clears the lowest set bit: 256 & 255 is 0, while 384 & 383 leaves 256. Zero
// would pass that test too, so it is ruled out first.
bool IsPowerOfTwoSide(int32_t side) { return side > 0 && (side & (side - 1)) == 0; }

// name[k].ext, the extension lowered.
std::string TextureFrameName(const std::string& name, int32_t k) {
    return common::RemoveExtension(name) + common::Format("[%d]", k) + "." + common::GetLowerExtension(name);
}

thread_local CTextureChargeScope* t_chargeScope = nullptr;

}  // namespace

CTextureChargeScope::CTextureChargeScope(Charge charge) : m_charge(std::move(charge)), m_outer(t_chargeScope) {
    t_chargeScope = this;
}

// Puts back the scope that was current at construction, so scopes have to end on the thread that
// made them and in reverse order, as locals do.
CTextureChargeScope::~CTextureChargeScope() { t_chargeScope = m_outer; }

// Nothing clears the flag, so after one refusal this stays true until that scope ends; the outer
// scope then answers with its own flag.
bool IsTextureChargeRefused() { return t_chargeScope && t_chargeScope->Refused(); }

uint32_t HashTextureName(const std::string& name) {
    return name.empty() ? 0 : quibb::ComputeCrc32(name.data(), name.size());
}

// ---- one texture

void CGameTexture::Release() {
    m_reduced.Reset();
    m_source.Reset();
}

ISurface* CGameTexture::GetSurfaceToDraw() const {
    // Goes by the level, not by whether a copy exists: at level 1 without a copy the result is
    // null, not the source.
    return GetReduction() + m_extraReduction > 0 ? m_reduced.Get() : m_source.Get();
}

bool CGameTexture::IsPowerOfTwo() const {
    ISurface* source = m_source.Get();
    return source && IsPowerOfTwoSide(source->GetWidth()) && IsPowerOfTwoSide(source->GetHeight());
}

bool CGameTexture::UpdateReducedCopy(CResourceManager& manager) {
    // The old copy goes first, so a failure leaves none rather than one of the wrong size.
    m_reduced.Reset();
    const int32_t level = GetReduction() + m_extraReduction;
    if (level < 1) return true;
    m_reduced = manager.CreateReducedSurface(m_source.Get(), level);
    return m_reduced.IsValid();
}

bool CGameTexture::Load(CResourceManager& manager, ISurface* surface, const std::string& name) {
    Release();
    m_source.Assign(surface);
    if (!UpdateReducedCopy(manager)) return false;
    m_name = name;
    m_nameHash = HashTextureName(name);
    return true;
}

bool CGameTexture::FinishLoad(CResourceManager& manager, ISurface* source, const std::string& name, EKind kind) {
    m_source.Assign(source);
    if (!source || !UpdateReducedCopy(manager)) return false;
    // Asked after the copy is made, so a picture that fails to load is not also reported for its
    // size.
    if (!IsPowerOfTwo())
        ReportError(common::Format(ResourceText(kind == EKind::Normal ? EResourceText::NormalTextureNotPowerOfTwo
                                                                      : EResourceText::TextureNotPowerOfTwo),
                                   name.c_str()));
    m_name = name;
    m_nameHash = HashTextureName(name);
    return true;
}

bool CGameTexture::LoadFile(CResourceManager& manager, const std::string& name) {
    Release();
    return FinishLoad(manager, manager.GetSurface(name).Get(), name, EKind::Colour);
}

bool CGameTexture::LoadWithAlpha(CResourceManager& manager, const std::string& name, const std::string& alphaName) {
    Release();
    return FinishLoad(manager, manager.GetCombinedSurface(name, alphaName, false).Get(), name, EKind::Colour);
}

bool CGameTexture::LoadNormalMap(CResourceManager& manager, const std::string& name) {
    Release();
    return FinishLoad(manager, manager.GetAlphaSurface(name).Get(), name, EKind::Normal);
}

bool CGameTexture::LoadNormalMapWithAlpha(CResourceManager& manager, const std::string& name,
                                          const std::string& alphaName) {
    Release();
    return FinishLoad(manager, manager.GetCombinedSurface(name, alphaName, true).Get(), name, EKind::Normal);
}

// ---- the cache

CGameTextureCache::CGameTextureCache(CResourceManager& manager) : m_manager(manager) {}

CGameTextureCache::~CGameTextureCache() = default;

std::shared_ptr<CGameTexture> CGameTextureCache::GetOrLoad(const std::string& name, const std::string& alphaName) {
    return GetOrLoad(EKind::Colour, name, alphaName);
}

std::shared_ptr<CGameTexture> CGameTextureCache::GetOrLoadNormalMap(const std::string& name,
                                                                    const std::string& alphaName) {
    return GetOrLoad(EKind::Normal, name, alphaName);
}

std::shared_ptr<CGameTexture> CGameTextureCache::GetOrLoad(EKind kind, const std::string& name,
                                                           const std::string& alphaName) {
    // By what the names find (file keys end in no capital and hold a 0 byte
    // only as a loose file's first): a saved scene's spellings of one
    // texture each made their own reduced copy.
    std::string key = (kind == EKind::Normal ? kNormalMapKeyPrefix : "") + m_manager.FileKey(name);
    if (!alphaName.empty()) key += '\0' + m_manager.FileKey(alphaName);
    // Held to the end of the load, so a second thread asking for the same key waits and then finds
    // the entry. A hit is returned uncharged, with the name and hash of the request that loaded
    // it.
    thread::CCriticalLock lock(m_lock);
    if (const auto it = m_textures.find(key); it != m_textures.end()) return it->second;
    // Before anything of it is decoded.
    CTextureChargeScope* const scope = t_chargeScope;
    // Capped at INT64_MAX before the cast, since a larger figure would turn negative and read as a
    // charge given back.
    const int64_t charged = scope ? int64_t(std::min<uint64_t>(m_manager.DecodedBytesOf(name), INT64_MAX)) : 0;
    if (scope && !scope->m_charge(name, charged)) {
        scope->m_refused = true;
        // Refused for this load's room, not for its bytes.
        m_manager.NoteRefusedForRoom();
        return nullptr;
    }
    auto texture = std::make_shared<CGameTexture>();
    texture->SetReduction(m_reduction);
    bool loaded = false;
    if (kind == EKind::Normal)
        loaded = alphaName.empty() ? texture->LoadNormalMap(m_manager, name)
                                   : texture->LoadNormalMapWithAlpha(m_manager, name, alphaName);
    else
        loaded = alphaName.empty() ? texture->LoadFile(m_manager, name)
                                   : texture->LoadWithAlpha(m_manager, name, alphaName);
    if (!loaded) {
        // Gives back exactly the figure taken above. m_refused stays as it was, so this failure by
        // itself does not pass for a lack of room.
        if (scope) (void)scope->m_charge(name, -charged);
        return nullptr;
    }
    return m_textures.try_emplace(key, std::move(texture)).first->second;
}

void CGameTextureCache::PurgeUnused() {
    // Declared before the lock and so destroyed after its release: the textures are freed without
    // holding up other threads' lookups.
    std::vector<std::shared_ptr<CGameTexture>> dropped;
    thread::CCriticalLock lock(m_lock);
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the map's own, and the cache hands out no copy while this lock is held.
        // A texture that one frame list holds counts 2 and stays.
        if (it->second.use_count() == 1) {
            dropped.push_back(std::move(it->second));
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

bool CGameTextureCache::SetReduction(int32_t shift) {
    if (shift == m_reduction) return true;
    thread::CCriticalLock lock(m_lock);
    for (auto& [key, texture] : m_textures) {
        if (texture->GetReduction() == shift) continue;
        texture->SetReduction(shift);
        if (texture->GetSource() && !texture->UpdateReducedCopy(m_manager)) return false;
    }
    // Written last, so after a failed pass new textures are still loaded at the old shift.
    m_reduction = shift;
    return true;
}

size_t CGameTextureCache::GetCount() {
    thread::CCriticalLock lock(m_lock);
    return m_textures.size();
}

// ---- frame lists

bool CTextureFrameList::Load(const std::string& name, const std::string& alphaName, CGameTextureCache& cache) {
    m_frames.clear();
    if (name.empty()) return true;
    std::shared_ptr<CGameTexture> first = cache.GetOrLoad(name, alphaName);
    if (!first) {
        if (IsTextureChargeRefused()) return false;
        if (alphaName.empty())
            return ReportError(common::Format(ResourceText(EResourceText::TextureReadFailed), name.c_str()));
        return ReportError(common::Format(ResourceText(EResourceText::TextureWithAlphaReadFailed), name.c_str(),
                                          alphaName.c_str()));
    }
    m_frames.push_back(std::move(first));
    CResourceManager& manager = cache.GetResourceManager();
    // No upper limit: the first gap ends the list. With skin[1], skin[2] and skin[4] present, the
    // frames are skin, skin[1] and skin[2].
    for (int32_t k = 1;; ++k) {
        const std::string frame = TextureFrameName(name, k);
        const std::string alphaFrame = alphaName.empty() ? std::string() : TextureFrameName(alphaName, k);
        if (!manager.FileExists(frame) || (!alphaName.empty() && !manager.FileExists(alphaFrame))) break;
        std::shared_ptr<CGameTexture> texture = cache.GetOrLoad(frame, alphaFrame);
        // A model kept without the frames its load had no room for would
        // show so wherever it is used after.
        if (!texture) {
            if (IsTextureChargeRefused()) return false;
            break;
        }
        m_frames.push_back(std::move(texture));
    }
    return true;
}

void CTextureFrameList::SetSingle(std::shared_ptr<CGameTexture> texture) {
    m_frames.clear();
    if (texture) m_frames.push_back(std::move(texture));
}

std::shared_ptr<CGameTexture> CTextureFrameList::GetFrame(int32_t n) const {
    if (m_frames.empty()) return nullptr;
    // The sign is tested before the cast, which would make -1 a huge index. With 3 frames, n = 2
    // gives the last and n = 3 gives frame 0.
    if (n < 0 || static_cast<size_t>(n) >= m_frames.size()) return m_frames.front();
    return m_frames[static_cast<size_t>(n)];
}

}  // namespace varrowengine
