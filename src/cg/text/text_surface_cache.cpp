/*
 * Keeps rendered character surfaces for reuse and owns the module's two global objects, the cache
 * and the dash creator. A request first trims the store, then looks up style and text together,
 * and on a miss renders the character, scaling it when the font pack stores it at another size.
 * CreateTextSurfaceManager has to run before LoadFontPack, which hands both objects the surface
 * factory and the graph. One lock covers the cache's lookup, rendering and byte count together;
 * dash surfaces are made under a separate one.
 */
#include "cg/text/text_surface_cache.h"

#include <algorithm>
#include <vector>

#include "foundation/main_system.h"
#include "foundation/strings.h"

namespace textsurface {
namespace {

// The module's objects, made by the factory step and dropped by teardown.
CTextSurfaceCache* g_textSurfaceCache = nullptr;
CDashTextSurfaceCreater* g_dashCreater = nullptr;

// Cell width plus the margins; script sizes out of range wrap as 32-bit
// arithmetic does instead of overflowing.
int32_t TextCharSurfaceWidth(const CTextSurfaceProperty& property, const std::string& text) {
    // A cell 16 wide with a margin of 2 gives 20.
    return static_cast<int32_t>(int64_t{TextCellWidth(text, property.GetSize())} + 2 * int64_t{property.GetMargin()});
}

// The stamp wraps as the 32-bit counter it is, without overflowing.
int32_t TextCacheNextStamp(int32_t& counter) {
    const int32_t stamp = counter;
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    return stamp;
}

// Four bytes a pixel, and 0 for no surface. GetSurface adds this figure and Trim subtracts it, so
// both must use the same formula or the total drifts.
int32_t TextCacheSurfaceBytes(ISurface* surface) {
    return surface ? surface->GetWidth() * surface->GetHeight() * 4 : 0;
}

}  // namespace

// The text decides only between equal properties, which show as neither being less than the other.
bool CTextSurfaceCacheProperty::operator<(const CTextSurfaceCacheProperty& other) const {
    if (m_property < other.m_property) return true;
    if (other.m_property < m_property) return false;
    return m_text < other.m_text;
}

CTextSurfaceCache::CTextSurfaceCache(int32_t highMark, int32_t lowMark, size_t mostEntries, size_t fewerEntries)
    : m_highMark(highMark), m_lowMark(lowMark), m_mostEntries(mostEntries), m_fewerEntries(fewerEntries) {}

CTextSurfaceCache::~CTextSurfaceCache() {
    thread::CCriticalLock lock(m_lock);
    m_entries.clear();
    m_factory.Reset();
    m_graph.Reset();
}

// The creator needs both objects to draw, and the cache keeps its own references because Render
// scales pack characters itself.
void CTextSurfaceCache::Bind(const common::CInterfacePtr<ISurfaceFactory>& factory,
                             const common::CInterfacePtr<IGraph>& graph) {
    thread::CCriticalLock lock(m_lock);
    m_creater.SetSurfaceFactory(factory);
    m_factory = factory;
    m_creater.SetGraph(graph);
    m_graph = graph;
}

void CTextSurfaceCache::SetFontPackPath(const std::string& path) {
    thread::CCriticalLock lock(m_lock);
    m_creater.SetFontPackPath(path);
}

int32_t CTextSurfaceCache::GetTotalBytes() {
    thread::CCriticalLock lock(m_lock);
    return m_totalBytes;
}

size_t CTextSurfaceCache::GetEntryCount() {
    thread::CCriticalLock lock(m_lock);
    return m_entries.size();
}

int32_t CTextSurfaceCache::GetCharCellWidth(const CTextSurfaceProperty& property, const std::string& text) {
    thread::CCriticalLock lock(m_lock);
    return TextCharSurfaceWidth(property, text);
}

// Runs with m_lock held. Reaching either high limit starts it, and it goes on until both low ones
// are undercut: at 65536 small entries it removes 32769 and leaves 32767. The gap between the
// limits keeps a full cache from sorting all its entries again on each request.
void CTextSurfaceCache::Trim() {
    if ((m_totalBytes < m_highMark && m_entries.size() < m_mostEntries) || m_entries.empty()) return;
    std::vector<std::map<CTextSurfaceCacheProperty, SEntry>::iterator> byAge;
    byAge.reserve(m_entries.size());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) byAge.push_back(it);
    // Stamps are renewed on every hit, so ascending order puts the least recently used entry
    // first.
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a->second.stamp < b->second.stamp; });
    size_t taken = 0;
    // The first pass needs no check because an empty map has already returned above.
    do {
        m_totalBytes -= TextCacheSurfaceBytes(byAge[taken]->second.surface.Get());
        ++taken;
    } while ((m_totalBytes >= m_lowMark || byAge.size() - taken >= m_fewerEntries) && taken < byAge.size());
    // Erasing from a std::map leaves iterators to other elements valid, so the collected ones can
    // be used one after another.
    for (size_t i = 0; i < taken; ++i) m_entries.erase(byAge[i]);
}

// Called with m_lock held, since it may open the pack through the creator.
int32_t CTextSurfaceCache::PackSizeFor(const CTextSurfaceProperty& property) {
    if (!property.IsPackFont()) return 0;
    CExternalFontPack* pack = m_creater.EnsureFontPack();
    if (!pack) return 0;
    const int32_t size = property.GetSize();
    // No pack size serves a size whose samples do not fit 32 bits.
    if (int64_t{size} * kTextSampleFactor > INT32_MAX || int64_t{size} * kTextSampleFactor < INT32_MIN) return -1;
    // Sizes are compared in samples: a character of size 24 asks for 96 and accepts stored sizes
    // up to 384.
    const int32_t stored = pack->FindSize(property.GetFontType() - kFirstPackFontType, size * kTextSampleFactor,
                                          FontPackLargestDrawnSize(size * kTextSampleFactor));
    // A pack font without sizes (or only sizes far too large for this one)
    // has no scale to be drawn at.
    return stored == 0 ? -1 : stored;
}

// Both 0 and -1 from PackSizeFor fall back to the property's own size, so a pack font that cannot
// be drawn still reports a usable number.
int32_t CTextSurfaceCache::GetDrawnSize(const CTextSurfaceProperty& property) {
    thread::CCriticalLock lock(m_lock);
    const int32_t stored = PackSizeFor(property);
    return stored > 0 ? stored / kTextSampleFactor : property.GetSize();
}

// Draws at the pack's stored size, then stretches the whole surface, margins included, to the
// wanted one. For size 24 served by 128 stored samples, the character is drawn at size 32 and
// scaled by 96 / 128 = 0.75, so a surface 40 wide becomes 30. The caller holds m_lock.
common::CInterfacePtr<ISurface> CTextSurfaceCache::Render(const std::string& text,
                                                          const CTextSurfaceProperty& property) {
    const int32_t size = property.GetSize();
    const int32_t storedSize = PackSizeFor(property);
    if (storedSize < 0) return {};
    CTextSurfaceProperty drawn = property;
    if (storedSize != 0) drawn.SetSize(storedSize / kTextSampleFactor);
    common::CInterfacePtr<ISurface> rendered = m_creater.CreateCharSurface(drawn, text);
    if (!rendered.IsValid()) return {};
    if (storedSize == 0) return rendered;

    const float factor = static_cast<float>(size * kTextSampleFactor) / static_cast<float>(storedSize);
    const int32_t width = rendered->GetWidth();
    const int32_t height = rendered->GetHeight();
    const int32_t scaledWidth = common::FloatToInt(static_cast<float>(width) * factor);
    const int32_t scaledHeight = common::FloatToInt(static_cast<float>(height) * factor);
    // An exact match skips the stretch, and so needs neither factory nor graph here.
    if (scaledWidth == width && scaledHeight == height) return rendered;
    ISurfaceFactory* factory = m_factory.Get();
    IGraph* graph = m_graph.Get();
    // A surface that would shrink below one pixel either way counts as a failure.
    if (!factory || !graph || scaledWidth < 1 || scaledHeight < 1) return {};
    common::CInterfacePtr<ISurface> scaled(factory->CreateSurface(scaledWidth, scaledHeight, 32));
    if (!scaled.IsValid()) return {};
    graph->BilinearStretchPixel(scaled.Get(), 0.0f, 0.0f, static_cast<float>(scaledWidth),
                                static_cast<float>(scaledHeight), rendered.Get(), 0.0f, 0.0f,
                                static_cast<float>(width), static_cast<float>(height));
    return scaled;
}

// The lock is held through rendering, so two threads asking for the same character do not both
// draw it.
common::CInterfacePtr<ISurface> CTextSurfaceCache::GetSurface(const std::string& text,
                                                              const CTextSurfaceProperty& property) {
    thread::CCriticalLock lock(m_lock);
    // Trimming comes before the lookup, so the surface made below is not dropped by its own
    // request. The limits can therefore be passed until the next call.
    Trim();
    const CTextSurfaceCacheProperty key(property, text);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->second.stamp = TextCacheNextStamp(m_stamp);
        return found->second.surface;
    }
    common::CInterfacePtr<ISurface> surface = Render(text, property);
    // A failure leaves no entry, so the next request for the character tries again.
    if (!surface.IsValid()) return {};
    m_totalBytes += TextCacheSurfaceBytes(surface.Get());
    m_entries.emplace(key, SEntry{surface, TextCacheNextStamp(m_stamp)});
    return surface;
}

// ---- the module

bool CreateTextSurfaceManager() {
    // Drops earlier objects first, so a repeated call neither leaks them nor keeps their surfaces.
    // The new ones have no factory or graph until LoadFontPack runs.
    DestroyTextSurfaceManager();
    g_textSurfaceCache = new CTextSurfaceCache();
    g_dashCreater = new CDashTextSurfaceCreater();
    return true;
}

// Clearing the pointers makes a second call harmless and sends later requests down the
// empty-result paths.
void DestroyTextSurfaceManager() {
    delete g_dashCreater;
    g_dashCreater = nullptr;
    delete g_textSurfaceCache;
    g_textSurfaceCache = nullptr;
}

CTextSurfaceCache* GetTextSurfaceCache() { return g_textSurfaceCache; }

// Everything that can fail is fetched before anything is bound, so a false return leaves both
// objects as they were. Objects that do not exist are skipped, and the result is still true.
bool LoadFontPack() {
    if (!mainsystem::GetMainSystem()) return false;
    auto* ini = mainsystem::QueryService<IVant0Ini2>(kIID_IVant0Ini2);
    if (!ini) return false;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!graph.IsValid()) return false;
    const char* codeName = ini->GetCodeName();
    if (g_textSurfaceCache) {
        // A code name "Game.x" gives "GameFont.fnl"; a null one counts as empty.
        g_textSurfaceCache->SetFontPackPath(common::RemoveExtension(codeName ? codeName : "") + "Font.fnl");
        g_textSurfaceCache->Bind(factory, graph);
    }
    if (g_dashCreater) {
        g_dashCreater->SetSurfaceFactory(factory);
        g_dashCreater->SetGraph(graph);
    }
    return true;
}

common::CInterfacePtr<ISurface> CreateTextSurface(const std::string& text, const CTextSurfaceProperty& property) {
    return g_textSurfaceCache ? g_textSurfaceCache->GetSurface(text, property) : common::CInterfacePtr<ISurface>();
}

common::CInterfacePtr<ISurface> CreateDashSurface(int32_t width, int32_t height, const CTextSurfaceProperty& property) {
    // The one dash creator draws through shared buffers and masks, and text
    // sprites on the main thread and construction builds on their worker both
    // ask it.
    static thread::CCriticalSection dashLock;
    thread::CCriticalLock lock(dashLock);
    return g_dashCreater ? g_dashCreater->CreateDashSurface(width, height, property)
                         : common::CInterfacePtr<ISurface>();
}

int32_t GetDrawnTextSize(const CTextSurfaceProperty& property) {
    return g_textSurfaceCache ? g_textSurfaceCache->GetDrawnSize(property) : property.GetSize();
}

// The formula is the same with or without the cache, so text can be measured before the module
// exists.
bool GetCharCellWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t& width) {
    width = g_textSurfaceCache ? g_textSurfaceCache->GetCharCellWidth(property, text)
                               : TextCharSurfaceWidth(property, text);
    return true;
}

}  // namespace textsurface
