/*
 * Packs surfaces into pages by splitting free rectangles into quarters until one fits closely,
 * then works out where each surface lies in texture coordinates and copies them all into one new
 * surface. CTextureAtlasSet offers a surface to its pages in turn and opens a new page when none
 * takes it. The order matters: add everything, shrink, and only then ask for UV transforms or
 * compose, since both use the page size that shrinking changes.
 */
#include "scene3d/draw/texture_atlas.h"

#include <algorithm>

#include "cg/graph/graph.h"
#include "foundation/math3d.h"
#include "graphics/surface_factory.h"

namespace varrowengine {

CTextureAtlas::CTextureAtlas(const common::CSize& size) : m_size(size) {
    m_freeRects.emplace_back(0, 0, size.width, size.height);
}

bool CTextureAtlas::Add(ISurface* surface) {
    if (!surface) return false;
    const bool hasPixels = surface->HasPixels();
    const bool hasAlpha = surface->HasAlpha();
    // An empty page takes either format; the first surface placed then fixes it, so surfaces of
    // different formats gather on different pages.
    if (!m_entries.empty() && (hasPixels != m_hasPixels || hasAlpha != m_hasAlpha)) return false;
    if (ContainsTexture(surface)) return false;
    common::CRect placement;
    if (!Allocate(surface->GetWidth(), surface->GetHeight(), placement)) return false;
    if (m_entries.empty()) {
        m_hasPixels = hasPixels;
        m_hasAlpha = hasAlpha;
    }
    m_entries.push_back({common::CInterfacePtr<ISurface>(surface, common::kAddRef), placement});
    return true;
}

bool CTextureAtlas::Allocate(int32_t width, int32_t height, common::CRect& out) {
    // An empty size would quarter a rectangle forever.
    if (width < 1 || height < 1) return false;
    // Larger surfaces would leave too little of the page to share.
    if (m_size.width / 2 < width || m_size.height / 2 < height) return false;

    // The first free rectangle that fits, traded for any later one that is
    // narrower or lower.
    size_t chosen = m_freeRects.size();
    for (size_t i = 0; i < m_freeRects.size(); ++i) {
        const common::CSize& s = m_freeRects[i].size;
        if (s.width < width || s.height < height) continue;
        // Free rectangles are the page halved equally often in both directions, so a narrower one
        // is also lower. The search therefore ends on the smallest that fits, and on the earliest
        // among equals.
        if (chosen == m_freeRects.size() || s.width < m_freeRects[chosen].size.width ||
            s.height < m_freeRects[chosen].size.height)
            chosen = i;
    }
    if (chosen == m_freeRects.size()) return false;
    common::CRect choice = m_freeRects[chosen];
    m_freeRects.erase(m_freeRects.begin() + static_cast<ptrdiff_t>(chosen));

    // Quarter it while a quarter still holds the surface: the other three
    // quarters become free.
    while (choice.size.width / 2 >= width && choice.size.height / 2 >= height) {
        // The top-left quarter is the one kept, so choice.pos stays put while the size halves. On
        // an empty 512 x 512 page a 100 x 60 surface goes through 256 to 128 and stops there, as
        // 64 is narrower than 100. It gets 128 x 128 at (0, 0) and leaves three free rectangles of
        // 256 and three of 128; a second such surface then goes to (128, 0).
        const common::CSize half = choice.size.Half();
        const common::CPoint& p = choice.pos;
        m_freeRects.emplace_back(common::CPoint(p.x + half.width, p.y), half);
        m_freeRects.emplace_back(common::CPoint(p.x, p.y + half.height), half);
        m_freeRects.emplace_back(common::CPoint(p.x + half.width, p.y + half.height), half);
        choice.size = half;
    }
    out = choice;
    return true;
}

bool CTextureAtlas::ContainsTexture(const ISurface* surface) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [surface](const SEntry& e) { return e.surface.Get() == surface; });
}

void CTextureAtlas::ShrinkToFit() {
    if (!m_entries.empty()) {
        // The surfaces' own extents: the rectangles around them may reach
        // farther, into space no texture uses.
        int32_t right = 0, bottom = 0;
        for (const SEntry& e : m_entries) {
            right = std::max(right, e.placement.pos.x + e.surface->GetWidth());
            bottom = std::max(bottom, e.placement.pos.y + e.surface->GetHeight());
        }
        // With two 100 x 60 surfaces at (0, 0) and (128, 0), right is 228 and bottom is 60, so a
        // 512 x 512 page becomes 256 x 64. The minimum keeps a page whose size is no power of two
        // from growing.
        m_size.width = std::min(m_size.width, NextPowerOfTwo(right));
        m_size.height = std::min(m_size.height, NextPowerOfTwo(bottom));
    }
    // The free rectangles may now lie outside the page; without them Allocate finds no place and
    // Add fails.
    m_freeRects.clear();
}

bool CTextureAtlas::GetUVTransform(const ISurface* surface, float& scaleU, float& offsetU, float& scaleV,
                                   float& offsetV) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [surface](const SEntry& e) { return e.surface.Get() == surface; });
    if (it == m_entries.end()) return false;
    // A texture coordinate maps to u * scaleU + offsetU. For the 100 x 60 surface at (128, 0) on a
    // 256 x 64 page that is scale 0.390625 and offset 0.5 in u, scale 0.9375 and offset 0 in v.
    const auto pageWidth = static_cast<float>(m_size.width);
    const auto pageHeight = static_cast<float>(m_size.height);
    scaleU = static_cast<float>(it->surface->GetWidth()) / pageWidth;
    offsetU = static_cast<float>(it->placement.pos.x) / pageWidth;
    scaleV = static_cast<float>(it->surface->GetHeight()) / pageHeight;
    offsetV = static_cast<float>(it->placement.pos.y) / pageHeight;
    return true;
}

common::CInterfacePtr<ISurface> CTextureAtlas::Compose(ISurfaceFactory* factory, IGraph* drawer) const {
    common::CInterfacePtr<ISurface> page;
    if (!factory || !drawer || m_entries.empty()) return page;
    const int32_t w = m_size.width, h = m_size.height;
    if (m_hasPixels && m_hasAlpha) {
        page.Attach(factory->CreateSurface(w, h, 32));
    } else if (m_hasPixels) {
        page.Attach(factory->CreatePixelSurface(w, h, 32));
    } else if (m_hasAlpha) {
        page.Attach(factory->CreateAlphaSurface(w, h));
    }
    if (!page.IsValid()) return page;
    // Surfaces rarely fill their rectangles, so the gaps between them are cleared before copying.
    drawer->FillPixel(page.Get(), 0, 0, w, h, 0, 0, 0, 0);
    for (const SEntry& e : m_entries) {
        ISurface* source = e.surface.Get();
        drawer->CopyPixel(page.Get(), e.placement.pos.x, e.placement.pos.y, source, 0, 0, source->GetWidth(),
                          source->GetHeight());
    }
    return page;
}

// ---- CTextureAtlasSet

CTextureAtlasSet::CTextureAtlasSet(const common::CSize& pageSize) : m_pageSize(pageSize) {}

bool CTextureAtlasSet::AddTexture(ISurface* surface) {
    for (const auto& page : m_pages)
        if (page->Add(surface)) return true;
    auto page = std::make_unique<CTextureAtlas>(m_pageSize);
    // A page that refuses its first surface is dropped here, so the set holds no empty pages.
    if (!page->Add(surface)) return false;
    m_pages.push_back(std::move(page));
    return true;
}

void CTextureAtlasSet::Finish() {
    // Erasing moves later pages down, so page indices are settled only after this call.
    std::erase_if(m_pages, [](const std::unique_ptr<CTextureAtlas>& page) { return page->GetEntryCount() < 2; });
    for (const auto& page : m_pages) page->ShrinkToFit();
}

}  // namespace varrowengine
