/*
 * Keeps two tables of entries indexed by view type: a constant one of placeholders and a
 * changeable one that starts as its copy. Registering overwrites a slot of the second, and
 * resetting copies the first back over it. The placeholder view's own methods follow, which
 * remember a sprite kind for each state of the parts view.
 */
#include "parts/core/view_factory.h"

#include <array>

#include "parts/core/gui_component.h"
#include "parts/core/parts_names.h"
#include "parts/core/placeholder_view.h"

namespace partsengine {

namespace {

CGUIView* CreatePlaceholderView(CGUIComponent& component, int32_t type) {
    return new CPlaceholderView(component, type);
}

void PreparePlaceholderSprite(CGUIView& view, int32_t kind, int32_t state) {
    // The cast holds only for views made by CreatePlaceholderView, which shares its entry with
    // this function.
    static_cast<CPlaceholderView&>(view).PrepareSprite(kind, state);
}

SViewType MakePlaceholderType(int32_t type) {
    SViewType entry;
    entry.create = CreatePlaceholderView;
    entry.load = [](CGUIView&, int32_t, fileimage::CFileImageAnalyser&) { return false; };
    entry.readEX = [](CGUIView&, const common::CEXTreeReader&, const SEXReadContext&, int32_t, int32_t) {
        return false;
    };
    if (type == kPartsViewType) entry.prepareSprite = PreparePlaceholderSprite;
    return entry;
}

const std::array<SViewType, kViewTypeCount>& PlaceholderTypes() {
    // Built on first use, so the table is ready even for a registration that runs during static
    // initialisation.
    static const std::array<SViewType, kViewTypeCount> types = [] {
        std::array<SViewType, kViewTypeCount> out;
        for (int32_t i = 0; i < kViewTypeCount; ++i) out[size_t(i)] = MakePlaceholderType(i);
        return out;
    }();
    return types;
}

std::array<SViewType, kViewTypeCount>& RegisteredTypes() {
    static std::array<SViewType, kViewTypeCount> types = PlaceholderTypes();
    return types;
}

}  // namespace

void RegisterViewType(int32_t type, const SViewType& entry) {
    // An entry without create is dropped and the slot keeps its former one, so each type can still
    // make a view.
    if (type < 0 || type >= kViewTypeCount || !entry.create) return;
    RegisteredTypes()[size_t(type)] = entry;
}

void ResetViewTypes() { RegisteredTypes() = PlaceholderTypes(); }

const SViewType& GetViewTypeEntry(int32_t type) { return RegisteredTypes()[size_t(type)]; }

const SViewType& GetPlaceholderViewType(int32_t type) { return PlaceholderTypes()[size_t(type)]; }

CPlaceholderView::CPlaceholderView(CGUIComponent& component, int32_t type) : m_type(type) {
    m_subject.SetDefaultSender(this);
    m_subject.AddObserver(&component);
}

void CPlaceholderView::PrepareSprite(int32_t kind, int32_t state) {
    // Kinds begin at 19, just past the last view type 18, so GetType can answer either without
    // confusion.
    if (m_type != kPartsViewType || kind < 19 || kind > 30 || state < 1 || state > 3) return;
    m_kinds[state - 1] = kind;
}

int32_t CPlaceholderView::GetType(int32_t state) {
    if (m_type != kPartsViewType) return m_type;
    // A kind of 0 counts as not prepared and falls back to the parts type.
    return state >= 1 && state <= 3 && m_kinds[state - 1] != 0 ? m_kinds[state - 1] : kPartsViewType;
}

}  // namespace partsengine
