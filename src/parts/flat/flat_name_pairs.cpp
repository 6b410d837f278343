/*
 * Keeps two separate lists of replacements, one for CGs and one for sounds, each searched from
 * front to back. Names are normalised when a pair is added, removed or looked up, so the helpers
 * that work on a list expect a key already in that form. The picture or sound of a replacement is
 * obtained when its pair is added, not at lookup. Lookups hand out plain pointers, to be relied on
 * only while the pair stays registered.
 */
#include "parts/flat/flat_name_pairs.h"

#include <algorithm>
#include <utility>

#include "parts/flat/flat_name.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

// A key already present keeps its place and only its value changes, so the visiting order is that
// of first registration.
void CFlatNamePairTable::Put(CTable& table, std::string key, std::unique_ptr<SFlatNameReplacement> value) {
    for (auto& entry : table) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    table.emplace_back(std::move(key), std::move(value));
}

bool CFlatNamePairTable::Erase(CTable& table, const std::string& key) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
    if (it == table.end()) return false;
    table.erase(it);
    return true;
}

const SFlatNameReplacement* CFlatNamePairTable::Find(const CTable& table, const std::string& key) {
    for (const auto& entry : table)
        if (entry.first == key) return entry.second.get();
    return nullptr;
}

const SFlatNameReplacement* CFlatNamePairTable::FindCG(const std::string& name) const {
    // The test for an empty table saves the copy that normalising makes, on a lookup that could
    // find nothing.
    return m_cg.empty() ? nullptr : Find(m_cg, NormaliseFlatName(name));
}

const SFlatNameReplacement* CFlatNamePairTable::FindSound(const std::string& name) const {
    return m_sound.empty() ? nullptr : Find(m_sound, NormaliseFlatName(name));
}

void CFlatNamePairTable::AddCGPair(const std::string& name, const std::string& replacement) {
    auto pair = std::make_unique<SFlatNameReplacement>();
    pair->name = replacement;
    // The sprite surface reports a CG it cannot load itself.
    CSpriteSurface loader;
    if (loader.LoadCG(replacement, false)) pair->surface = loader.GetSurface();
    Put(m_cg, NormaliseFlatName(name), std::move(pair));
}

void CFlatNamePairTable::AddSoundPair(const std::string& name, const std::string& replacement) {
    AddSoundPair(name, replacement, CreateSoundByName(replacement));
}

void CFlatNamePairTable::AddSoundPair(const std::string& name, const std::string& replacement,
                                      common::CInterfacePtr<ISound> sound) {
    auto pair = std::make_unique<SFlatNameReplacement>();
    pair->name = replacement;
    // A null sound is stored too: the replacement's name is then found while
    // FindSoundReplacementSound gives null.
    pair->sound = std::move(sound);
    Put(m_sound, NormaliseFlatName(name), std::move(pair));
}

bool CFlatNamePairTable::RemoveCGPair(const std::string& name) { return Erase(m_cg, NormaliseFlatName(name)); }

bool CFlatNamePairTable::RemoveSoundPair(const std::string& name) {
    return Erase(m_sound, NormaliseFlatName(name));
}

ISurface* CFlatNamePairTable::FindCGReplacementSurface(const std::string& name) const {
    const SFlatNameReplacement* pair = FindCG(name);
    return pair ? pair->surface.Get() : nullptr;
}

void CFlatNamePairTable::GetCGReplacementSize(const std::string& name, int32_t& width, int32_t& height) const {
    ISurface* surface = FindCGReplacementSurface(name);
    if (!surface) return;
    width = surface->GetWidth();
    height = surface->GetHeight();
}

ISound* CFlatNamePairTable::FindSoundReplacementSound(const std::string& name) const {
    const SFlatNameReplacement* pair = FindSound(name);
    return pair ? pair->sound.Get() : nullptr;
}

// Gives the replacement as it was registered, not normalised. A pair registered with an empty
// replacement looks like no pair here; IsCGReplaced tells them apart.
std::string CFlatNamePairTable::FindCGReplacement(const std::string& name) const {
    const SFlatNameReplacement* pair = FindCG(name);
    return pair ? pair->name : std::string();
}

std::string CFlatNamePairTable::FindSoundReplacement(const std::string& name) const {
    const SFlatNameReplacement* pair = FindSound(name);
    return pair ? pair->name : std::string();
}

void CFlatNamePairTable::ForEachCGPair(
    const std::function<void(const std::string&, const std::string&)>& visit) const {
    // The visitor must not add or remove CG pairs, since that would invalidate the walk over the
    // vector.
    for (const auto& entry : m_cg) visit(entry.first, entry.second->name);
}

void CFlatNamePairTable::ForEachSoundPair(
    const std::function<void(const std::string&, const std::string&)>& visit) const {
    for (const auto& entry : m_sound) visit(entry.first, entry.second->name);
}

}  // namespace partsengine
