// Many small surfaces placed on a few large page surfaces, so that the
// characters of a text run share their textures. Each page is a binary split
// tree fed longest side first; every surface gets a one-pixel border of its
// own edge pixels, so that filtering at a character's edge never reads its
// neighbour. Surfaces with and without alpha never share a page.
//
// Built once on the main thread by its one user, then only read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/values.h"

class IGraph;
class ISurfaceFactory;

namespace partsengine {

class CSurfacePackNode {
public:
    // A node made with a surface splits until the surface sits in a node of
    // exactly its size plus the border.
    CSurfacePackNode(const common::CRect& rect, ISurface* surface);
    CSurfacePackNode(const CSurfacePackNode&) = delete;
    CSurfacePackNode& operator=(const CSurfacePackNode&) = delete;
    virtual ~CSurfacePackNode();

    bool Insert(ISurface* surface);
    // The pixel position of exactly this surface inside the page.
    bool FindPosition(ISurface* surface, common::CPoint& point) const;
    // Raised to the far corner of every node holding a surface.
    void GetExtent(int32_t& width, int32_t& height) const;
    void CopyTo(ISurface* page, IGraph& graph) const;

    common::CRect rect;

private:
    friend class CSurfacePackPage;
    bool InsertSized(ISurface* surface, int64_t w, int64_t h);
    void Split(ISurface* surface);
    void RefreshFree();
    bool IsEmptyLeaf() const { return !m_surface.IsValid() && !m_first; }

    common::CInterfacePtr<ISurface> m_surface;
    std::unique_ptr<CSurfacePackNode> m_first;
    std::unique_ptr<CSurfacePackNode> m_second;
    // The largest width and height of the empty leaves below (each on its
    // own), -1 when there is none.
    int32_t m_freeWidth;
    int32_t m_freeHeight;
};

class CSurfacePackPage {
public:
    explicit CSurfacePackPage(int32_t pageSize) : m_pageSize(pageSize) {}
    CSurfacePackPage(const CSurfacePackPage&) = delete;
    CSurfacePackPage& operator=(const CSurfacePackPage&) = delete;
    virtual ~CSurfacePackPage();

    bool Insert(ISurface* surface);
    // Shrinks the page to what its surfaces use; nothing is added after.
    bool BuildSurface(ISurfaceFactory& factory, IGraph& graph);
    bool FindPosition(ISurface* surface, common::CPoint& point) const;
    // Empty before BuildSurface or for a page without surfaces.
    common::CInterfacePtr<ISurface> GetSurface() const { return m_surface; }
    bool HasAlpha() const { return m_hasAlpha; }

private:
    int32_t m_pageSize;
    std::unique_ptr<CSurfacePackNode> m_root;
    bool m_hasAlpha = false;
    common::CInterfacePtr<ISurface> m_surface;
};

class CSurfacePackList {
public:
    explicit CSurfacePackList(int32_t pageSize) : m_pageSize(pageSize) {}
    CSurfacePackList(const CSurfacePackList&) = delete;
    CSurfacePackList& operator=(const CSurfacePackList&) = delete;
    virtual ~CSurfacePackList();

    // Places every surface and builds the page surfaces. False when one does
    // not fit an empty page (the rest are not placed and no page is built)
    // or a page surface cannot be made. Surfaces of width or height 0 are
    // left out: they have no edge to copy into a border.
    bool Build(const std::vector<common::CInterfacePtr<ISurface>>& surfaces, ISurfaceFactory& factory,
               IGraph& graph);
    // False for a missing or empty surface too.
    bool Add(ISurface* surface);

    size_t GetPageCount() const { return m_pages.size(); }
    const CSurfacePackPage& GetPage(size_t i) const { return *m_pages[i]; }
    // The first page holding the surface and its position there; null when
    // no page does.
    const CSurfacePackPage* Find(ISurface* surface, common::CPoint& point) const;

private:
    int32_t m_pageSize;
    std::vector<std::unique_ptr<CSurfacePackPage>> m_pages;
};

}  // namespace partsengine
