/*
 * Packs surfaces into square pages, draws each page and answers where a surface landed. Build
 * sorts and hands the surfaces to Add, which tries the pages in order and opens another when none
 * accepts. A page passes the surface to its root node, and nodes split until one fits exactly.
 * Drawing comes after all placing, because a page is trimmed to its final extent before its pixels
 * are copied.
 */
#include "parts/core/surface_pack_list.h"

#include <algorithm>

#include "cg/graph/graph.h"
#include "graphics/surface_factory.h"

namespace partsengine {

namespace {

// One pixel on each of two opposite sides: a 10 x 6 surface takes a 12 x 8 node.
constexpr int32_t kPackBorder = 2;

int32_t PackLongerSide(ISurface* surface) { return std::max(surface->GetWidth(), surface->GetHeight()); }

}  // namespace

// ---- nodes

CSurfacePackNode::CSurfacePackNode(const common::CRect& r, ISurface* surface)
    : rect(r), m_freeWidth(r.size.width), m_freeHeight(r.size.height) {
    // Without a surface this does nothing, and the node stays an empty leaf whose free size is its
    // whole rectangle.
    Split(surface);
}

CSurfacePackNode::~CSurfacePackNode() = default;

bool CSurfacePackNode::Insert(ISurface* surface) {
    // Widened before the border is added, so a size near the 32-bit limit cannot wrap and seem to
    // fit.
    return InsertSized(surface, int64_t(surface->GetWidth()) + kPackBorder, int64_t(surface->GetHeight()) + kPackBorder);
}

// The sizes with their borders are taken once: the descent visits many
// nodes per surface.
bool CSurfacePackNode::InsertSized(ISurface* surface, int64_t w, int64_t h) {
    if (m_surface.IsValid()) return false;
    if (rect.size.width < w || rect.size.height < h) return false;
    // No empty leaf below is wide and high enough: the descent would fail
    // there, so the first fit stays the same.
    if (m_freeWidth < w || m_freeHeight < h) return false;
    if (IsEmptyLeaf()) {
        Split(surface);
        return true;
    }
    // The second child is tried only when the first refuses, so a surface is never placed twice.
    const bool placed =
        (m_first && m_first->InsertSized(surface, w, h)) || (m_second && m_second->InsertSized(surface, w, h));
    // Runs as the recursion unwinds, so each parent on the path reads a child that is already up
    // to date.
    if (placed) RefreshFree();
    return placed;
}

void CSurfacePackNode::RefreshFree() {
    m_freeWidth = -1;
    m_freeHeight = -1;
    if (m_surface.IsValid()) return;
    if (!m_first) {
        m_freeWidth = rect.size.width;
        m_freeHeight = rect.size.height;
        return;
    }
    // The two maxima may come from different leaves: free leaves of 50 x 2 and 3 x 40 report 50 x
    // 40, though neither takes 20 x 20. Passing the test in InsertSized therefore does not promise
    // a place.
    for (const CSurfacePackNode* child : {m_first.get(), m_second.get()}) {
        if (!child) continue;
        m_freeWidth = std::max(m_freeWidth, child->m_freeWidth);
        m_freeHeight = std::max(m_freeHeight, child->m_freeHeight);
    }
}

void CSurfacePackNode::Split(ISurface* surface) {
    if (!surface) return;
    const int32_t w = surface->GetWidth() + kPackBorder;
    const int32_t h = surface->GetHeight() + kPackBorder;
    const int32_t x = rect.pos.x, y = rect.pos.y, width = rect.size.width, height = rect.size.height;
    if (w == width && h == height) {
        m_surface.Assign(surface);
        RefreshFree();
        return;
    }
    // The cut leaves the larger remainder in one piece. In a 100 x 100 node, 30 x 20 with border
    // leaves 70 and 80, so the first child is 100 x 20 and the second 100 x 80; the first then
    // splits again into 30 x 20 and 70 x 20. A side that already fits is never cut, so two cuts
    // suffice and no child is empty.
    if (height - h < width - w) {
        m_first = std::make_unique<CSurfacePackNode>(common::CRect(x, y, w, height), surface);
        m_second = std::make_unique<CSurfacePackNode>(common::CRect(x + w, y, width - w, height), nullptr);
    } else {
        m_first = std::make_unique<CSurfacePackNode>(common::CRect(x, y, width, h), surface);
        m_second = std::make_unique<CSurfacePackNode>(common::CRect(x, y + h, width, height - h), nullptr);
    }
    RefreshFree();
}

// Compares the pointer, not the content, and steps over the border by 1. The point is left as it
// was when nothing is found.
bool CSurfacePackNode::FindPosition(ISurface* surface, common::CPoint& point) const {
    if (m_surface.IsValid()) {
        if (m_surface.Get() != surface) return false;
        point = common::CPoint(rect.pos.x + 1, rect.pos.y + 1);
        return true;
    }
    return (m_first && m_first->FindPosition(surface, point)) || (m_second && m_second->FindPosition(surface, point));
}

// Only ever raises the values, so the caller must set them first, as BuildSurface does with 0.
void CSurfacePackNode::GetExtent(int32_t& width, int32_t& height) const {
    if (m_surface.IsValid()) {
        width = std::max(width, rect.pos.x + rect.size.width);
        height = std::max(height, rect.pos.y + rect.size.height);
        return;
    }
    if (m_first) m_first->GetExtent(width, height);
    if (m_second) m_second->GetExtent(width, height);
}

void CSurfacePackNode::CopyTo(ISurface* page, IGraph& graph) const {
    ISurface* s = m_surface.Get();
    if (!s) {
        if (m_first) m_first->CopyTo(page, graph);
        if (m_second) m_second->CopyTo(page, graph);
        return;
    }
    const int32_t a = s->GetWidth(), b = s->GetHeight();
    const int32_t x = rect.pos.x, y = rect.pos.y, W = rect.size.width, H = rect.size.height;
    // The body goes in by one pixel, then the edge rows, edge columns and corner pixels fill the
    // border. For a 10 x 6 surface in a node at (0, 0), the body covers x 1 to 10 and the right
    // border is x = 11.
    graph.CopyPixel(page, x + 1, y + 1, s, 0, 0, a, b);
    graph.CopyPixel(page, x + 1, y, s, 0, 0, a, 1);
    graph.CopyPixel(page, x + 1, y + H - 1, s, 0, b - 1, a, 1);
    graph.CopyPixel(page, x, y + 1, s, 0, 0, 1, b);
    graph.CopyPixel(page, x + W - 1, y + 1, s, a - 1, 0, 1, b);
    graph.CopyPixel(page, x, y, s, 0, 0, 1, 1);
    graph.CopyPixel(page, x + W - 1, y, s, a - 1, 0, 1, 1);
    graph.CopyPixel(page, x, y + H - 1, s, 0, b - 1, 1, 1);
    graph.CopyPixel(page, x + W - 1, y + H - 1, s, a - 1, b - 1, 1, 1);
}

// ---- pages

CSurfacePackPage::~CSurfacePackPage() = default;

bool CSurfacePackPage::Insert(ISurface* surface) {
    if (m_root) {
        if (surface->HasAlpha() != m_hasAlpha) return false;
        return m_root->Insert(surface);
    }
    // The root stays local until the first surface fits, so a refusal leaves the page without a
    // root or a fixed alpha kind.
    auto root = std::make_unique<CSurfacePackNode>(common::CRect(0, 0, m_pageSize, m_pageSize), nullptr);
    if (!root->Insert(surface)) return false;
    m_root = std::move(root);
    m_hasAlpha = surface->HasAlpha();
    return true;
}

bool CSurfacePackPage::BuildSurface(ISurfaceFactory& factory, IGraph& graph) {
    m_surface.Reset();
    if (!m_root || m_root->IsEmptyLeaf()) return true;
    int32_t width = 0, height = 0;
    m_root->GetExtent(width, height);
    // Only the root's rectangle changes. If the root itself holds a surface, its extent equals its
    // size, so CopyTo still finds the right borders.
    m_root->rect.size = common::CSize(width, height);
    m_surface.Attach(m_hasAlpha ? factory.CreateSurface(width, height, 32) : factory.CreatePixelSurface(width, height, 32));
    if (!m_surface.IsValid()) return false;
    m_root->CopyTo(m_surface.Get(), graph);
    return true;
}

bool CSurfacePackPage::FindPosition(ISurface* surface, common::CPoint& point) const {
    return m_root && m_root->FindPosition(surface, point);
}

// ---- the list

CSurfacePackList::~CSurfacePackList() = default;

bool CSurfacePackList::Build(const std::vector<common::CInterfacePtr<ISurface>>& surfaces, ISurfaceFactory& factory,
                             IGraph& graph) {
    std::vector<ISurface*> sorted;
    sorted.reserve(surfaces.size());
    for (const common::CInterfacePtr<ISurface>& s : surfaces)
        if (ISurface* p = s.Get(); p && p->GetWidth() > 0 && p->GetHeight() > 0) sorted.push_back(p);
    // Long surfaces go first while pages have large gaps, and short ones fill what is left. The
    // stable sort keeps equal ones in the caller's order, so the layout repeats.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](ISurface* a, ISurface* b) { return PackLongerSide(a) > PackLongerSide(b); });
    for (ISurface* s : sorted)
        if (!Add(s)) return false;
    for (const std::unique_ptr<CSurfacePackPage>& page : m_pages)
        if (!page->BuildSurface(factory, graph)) return false;
    return true;
}

bool CSurfacePackList::Add(ISurface* surface) {
    if (!surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0) return false;
    for (const std::unique_ptr<CSurfacePackPage>& page : m_pages)
        if (page->Insert(surface)) return true;
    // Joins the list only once it has accepted the surface, so an oversized one leaves no empty
    // page behind. A page size of 256 takes at most 254 pixels a side.
    auto page = std::make_unique<CSurfacePackPage>(m_pageSize);
    if (!page->Insert(surface)) return false;
    m_pages.push_back(std::move(page));
    return true;
}

const CSurfacePackPage* CSurfacePackList::Find(ISurface* surface, common::CPoint& point) const {
    for (const std::unique_ptr<CSurfacePackPage>& page : m_pages)
        if (page->FindPosition(surface, point)) return page.get();
    return nullptr;
}

}  // namespace partsengine
