// The process-wide cache of character surfaces, keyed by the text property
// and the character, bounded by the bytes of its pixels and trimmed oldest
// first; and the text-surface module around it (the dash creator, the
// bindings made at start-up, the font pack's path).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cg/text/char_renderer.h"
#include "cg/graph/graph.h"
#include "cg/text/text_property.h"
#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/thread.h"
#include "graphics/surface_factory.h"

namespace textsurface {

inline constexpr int32_t kTextCacheHighMark = 0x1000000;  // 16 MiB of pixels
inline constexpr int32_t kTextCacheLowMark = 0x800000;    // 8 MiB
// Entries are bounded apart from their pixels: a character of size 1 is a
// pixel or two, and its entry (key, surface and node, about 170 bytes)
// weighs more than its pixels, so that 16 MiB of them held some 700 MB. A
// real game's glyphs, a few KB each, reach the pixel marks long before.
inline constexpr size_t kTextCacheMostEntries = 65536;
inline constexpr size_t kTextCacheFewerEntries = 32768;

class CTextSurfaceCacheProperty {
public:
    CTextSurfaceCacheProperty(const CTextSurfaceProperty& property, std::string text)
        : m_property(property), m_text(std::move(text)) {}
    CTextSurfaceCacheProperty(const CTextSurfaceCacheProperty&) = default;
    CTextSurfaceCacheProperty& operator=(const CTextSurfaceCacheProperty&) = default;
    virtual ~CTextSurfaceCacheProperty() = default;

    // The property's order, then the texts as byte strings.
    bool operator<(const CTextSurfaceCacheProperty& other) const;

private:
    CTextSurfaceProperty m_property;
    std::string m_text;
};

class CTextSurfaceCache {
public:
    // Other marks serve tests that would otherwise render megabytes.
    explicit CTextSurfaceCache(int32_t highMark = kTextCacheHighMark, int32_t lowMark = kTextCacheLowMark,
                               size_t mostEntries = kTextCacheMostEntries,
                               size_t fewerEntries = kTextCacheFewerEntries);
    CTextSurfaceCache(const CTextSurfaceCache&) = delete;
    CTextSurfaceCache& operator=(const CTextSurfaceCache&) = delete;
    ~CTextSurfaceCache();

    // The character's shared surface, rendered on a miss; empty when it
    // cannot be made (nothing is stored then). Callers never write into it.
    common::CInterfacePtr<ISurface> GetSurface(const std::string& text, const CTextSurfaceProperty& property);
    // The surface width of the text's first character: cell width plus the
    // margins on both sides. No font or pack is looked at.
    int32_t GetCharCellWidth(const CTextSurfaceProperty& property, const std::string& text);

    // The pixel size a character of the property is drawn at before it is
    // scaled to its own: the pack's stored size that serves it where a pack
    // font does (a small size may be drawn from one four times as large, or
    // from 256 samples), the property's size otherwise.
    int32_t GetDrawnSize(const CTextSurfaceProperty& property);

    void Bind(const common::CInterfacePtr<ISurfaceFactory>& factory, const common::CInterfacePtr<IGraph>& graph);
    // Where the font pack is; it opens when a pack character first needs it.
    void SetFontPackPath(const std::string& path);

    int32_t GetTotalBytes();
    size_t GetEntryCount();
    CTextSurfaceCreater& GetCreaterForTest() { return m_creater; }

private:
    struct SEntry {
        common::CInterfacePtr<ISurface> surface;
        int32_t stamp = 0;
    };

    void Trim();
    // The pack's size in samples that serves the property: 0 where no pack
    // draws it (not a pack font, or no pack), -1 where the pack cannot.
    int32_t PackSizeFor(const CTextSurfaceProperty& property);
    common::CInterfacePtr<ISurface> Render(const std::string& text, const CTextSurfaceProperty& property);

    std::map<CTextSurfaceCacheProperty, SEntry> m_entries;
    int32_t m_totalBytes = 0;
    int32_t m_highMark;
    int32_t m_lowMark;
    size_t m_mostEntries;
    size_t m_fewerEntries;
    CTextSurfaceCreater m_creater;
    int32_t m_stamp = 0;
    thread::CCriticalSection m_lock;
    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
};

// The module (Boot's factory step): a new empty cache and dash creator.
bool CreateTextSurfaceManager();
// Teardown: the cache and the dash creator go; surfaces handed out live on.
void DestroyTextSurfaceManager();
// Module start-up: binds both creators to the surface factory and the
// software graph and sets the pack's path (the code name without its
// extension, then "Font.fnl"). False without the main system, its start-up
// settings, the factory or the graph.
bool LoadFontPack();

// Through the cache; empty before the module exists.
common::CInterfacePtr<ISurface> CreateTextSurface(const std::string& text, const CTextSurfaceProperty& property);
// A new dash surface every call, not cached.
common::CInterfacePtr<ISurface> CreateDashSurface(int32_t width, int32_t height, const CTextSurfaceProperty& property);
// Through the cache (see CTextSurfaceCache::GetDrawnSize); the property's
// size before the module exists.
int32_t GetDrawnTextSize(const CTextSurfaceProperty& property);
// Always true.
bool GetCharCellWidth(const CTextSurfaceProperty& property, const std::string& text, int32_t& width);

// The module's cache; null outside the module's life.
CTextSurfaceCache* GetTextSurfaceCache();

}  // namespace textsurface
