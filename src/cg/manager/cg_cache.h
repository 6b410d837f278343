// What the CG manager keeps between loads: the surfaces it decoded and the
// records it read, most recently used first (surfaces within a byte budget,
// records within an entry count), and the indexes of the loose pictures in
// the two debug CG folders.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_description.h"
#include "cg/manager/cg_info.h"
#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/surface.h"
#include "foundation/thread.h"

namespace cgmanager {

template <class T>
struct SCGCacheEntry {
    std::string name;
    common::CInterfacePtr<T> object;
};

// One kind's entries, most recently used first, and where each name's entry
// lies (a list's entries never move, so the keys are views of their names).
// Looked up through a walk of the list, a loop of thousands of small
// pictures cost the square of their count to load and again to show.
template <class T>
struct SCGCacheList {
    std::list<SCGCacheEntry<T>> entries;
    common::NameViewMap<typename std::list<SCGCacheEntry<T>>::iterator> byName;
};

// Used from the main thread and the manager's worker; one lock guards both
// lists for the whole of every operation. Names compare exactly.
class CCGCache {
public:
    CCGCache(uint32_t surfaceBudget, uint32_t recordLimit);
    virtual ~CCGCache();
    CCGCache(const CCGCache&) = delete;
    CCGCache& operator=(const CCGCache&) = delete;

    // The surface already cached under the name when there is one (the given
    // one is then not stored), else the given one (which replaces one the
    // budget pushed out).
    common::CInterfacePtr<ISurface> AddSurface(const std::string& name, const common::CInterfacePtr<ISurface>& surface);
    common::CInterfacePtr<ISurface> FindSurface(const std::string& name);
    // FindSurface, or else the surface of that name the budget pushed out
    // while something else still held it (it comes back to the front): a
    // picture shown by parts is not decoded again, nor a shared copy made
    // again, for the next part that asks. Two pictures larger than half the
    // budget shown together were decoded at each ask (200 ms each), and a
    // copy larger than half of it made for each part that showed it.
    common::CInterfacePtr<ISurface> FindLiveSurface(const std::string& name);
    common::CInterfacePtr<ICGInfo> AddInfo(const std::string& name, const common::CInterfacePtr<ICGInfo>& record);
    common::CInterfacePtr<ICGInfo> FindInfo(const std::string& name);

    uint32_t GetSurfaceBytes();
    // Lets go of the surfaces `which` picks that nothing but the cache holds
    // (no other holder can appear meanwhile: the cache's lock is held),
    // those pushed out of the budget among them.
    void DropSurfacesHeldOnlyHere(const std::function<bool(ISurface*)>& which);

    // What a surface counts against the budget.
    static uint32_t ByteCharge(ISurface* surface);

private:
    // Keeps the oldest entry findable while another holder has it, else lets
    // it go.
    void PushOutOldestSurface();
    // Lets go of the pushed-out surfaces nobody else holds any more.
    void SweepPushedOut();

    thread::CCriticalSection m_lock;
    SCGCacheList<ISurface> m_surfaces;
    // Pushed out of the budget while held elsewhere: they cost the cache
    // nothing while so held. Swept when their count doubles since the last
    // sweep, so a push-out costs a constant share of a sweep and what was
    // let go meanwhile is at most what was live at the last one.
    common::NameMap<common::CInterfacePtr<ISurface>> m_pushedOut;
    size_t m_pushedOutAfterSweep = 0;
    SCGCacheList<ICGInfo> m_records;
    uint32_t m_surfaceBytes = 0;
    uint32_t m_surfaceBudget;
    uint32_t m_recordLimit;
};

// The loose pictures under one debug CG folder, by base name (no folder, no
// extension, case kept). Filled once while the manager starts, read by both
// of its threads afterwards.
class CCGFolderIndex {
public:
    CCGFolderIndex() = default;
    virtual ~CCGFolderIndex() = default;

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Every file below the folder: a folder's own files before those of its
    // sub-folders, each level sorted by name.
    void AddFolder(const std::string& folder);
    // The first file of a base name wins; every later one is logged.
    void AddFile(const std::string& path);

    bool Contains(const std::string& name) const;
    // Regardless of the enabled flag; empty when absent.
    std::string FindPath(const std::string& name) const;
    // The decoded picture and its plain record; both empty when absent.
    SCGLoaded LoadCG(const std::string& name, IDecodeCG* decoder) const;
    // At most the first kCGHeadBytes bytes of the file; empty when absent.
    common::CInterfacePtr<IMemory> ReadHead(const std::string& name) const;

private:
    bool m_enabled = false;
    common::NameMap<std::string> m_paths;
};

// Descriptions are read from this many leading bytes at most.
inline constexpr uint32_t kCGHeadBytes = 1024;

// The first bytes of a file (at most kCGHeadBytes); empty when it cannot be
// opened or read, or is empty.
common::CInterfacePtr<IMemory> ReadFileHead(const std::string& path);

}  // namespace cgmanager
