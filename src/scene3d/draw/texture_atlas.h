// Packs a model's small textures into shared pages, so that meshes that used
// them can be drawn with one texture. A page hands out power-of-two quarters
// of itself; a set of pages takes each texture into the first page with room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/values.h"

class IGraph;
class ISurfaceFactory;

namespace varrowengine {

class CTextureAtlas {
public:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        common::CRect placement;  // the rectangle given to it; the surface fills its top-left corner
    };

    explicit CTextureAtlas(const common::CSize& size);

    // Places the surface, keeping a reference to it. False when it does not
    // fit, is already placed, or its format (colour, alpha) differs from the
    // first surface placed.
    bool Add(ISurface* surface);
    // By identity.
    bool ContainsTexture(const ISurface* surface) const;
    // Cuts the page down to the powers of two that still cover its surfaces;
    // nothing more can be placed afterwards.
    void ShrinkToFit();
    // Where the surface lies in the page, as scales and offsets of texture
    // coordinates 0..1; false when the page does not hold it.
    bool GetUVTransform(const ISurface* surface, float& scaleU, float& offsetU, float& scaleV, float& offsetV) const;
    // The page as one new surface of the first surface's format, cleared and
    // with every surface copied to its place. Empty when the page has no
    // surface or the new one cannot be made.
    common::CInterfacePtr<ISurface> Compose(ISurfaceFactory* factory, IGraph* drawer) const;

    const common::CSize& GetSize() const { return m_size; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }
    const std::vector<common::CRect>& GetFreeRects() const { return m_freeRects; }

private:
    bool Allocate(int32_t width, int32_t height, common::CRect& out);

    common::CSize m_size;
    bool m_hasPixels = false;  // the format of the first surface placed
    bool m_hasAlpha = false;
    std::vector<common::CRect> m_freeRects;
    std::vector<SEntry> m_entries;
};

// The pages of one model, all of one size.
class CTextureAtlasSet {
public:
    explicit CTextureAtlasSet(const common::CSize& pageSize);

    // Into the first page that takes it, else into a new page; false when
    // even an empty page refuses it.
    bool AddTexture(ISurface* surface);
    // Shrinks every page that holds more than one surface and drops the pages
    // that hold one: such a texture gains nothing from a page of its own.
    void Finish();

    size_t GetPageCount() const { return m_pages.size(); }
    const CTextureAtlas& GetPage(size_t index) const { return *m_pages[index]; }

private:
    common::CSize m_pageSize;
    std::vector<std::unique_ptr<CTextureAtlas>> m_pages;
};

}  // namespace varrowengine
