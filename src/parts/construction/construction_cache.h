// The construction service of the parts engine: builds step lists into
// surfaces, on the calling thread or on its one worker thread, and keeps the
// results keyed by whole lists so that parts built from equal lists share one
// surface. The parts engine owns one for its life.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/surface.h"
#include "foundation/thread.h"
#include "foundation/worker_queue.h"
#include "parts/core/construction_service.h"
#include "parts/sprites/construction_process.h"

namespace partsengine {

// The CGs a build's steps read, each loaded by the first step that names it
// and held until the build ends. A step's piece of a CG counts only the
// pixels it writes, but the whole picture is decoded unless the CG manager
// still holds it, and its budget lets go of pictures larger than a few
// screens: 4,095 one-pixel pieces going round eight pictures of 16 MiB
// decoded one at every step (60 s). Their decoded sizes together, known
// from their headers, are held to kMaxConstructionPictureBytes before any
// is loaded.
class CBuildPictures {
public:
    // Holds the step's CG when it reads one; false, with why, when its
    // picture would pass what the build's pictures may hold.
    bool Hold(const CConstructionProcess& step, std::string& why);
    int64_t HeldBytes() const { return m_bytes; }

private:
    common::NameMap<common::CInterfacePtr<ISurface>> m_held;
    int64_t m_bytes = 0;
};

class CConstructionSurfaceCache final : public IConstructionService {
public:
    CConstructionSurfaceCache();
    // Stops the worker first, so no job outlives the cache; queued jobs are
    // released unrun.
    ~CConstructionSurfaceCache() override;
    CConstructionSurfaceCache(const CConstructionSurfaceCache&) = delete;
    CConstructionSurfaceCache& operator=(const CConstructionSurfaceCache&) = delete;

    // Callable from the main thread and from the worker.
    common::CInterfacePtr<ISurface> ExecuteConstruction(const CConstructionProcessList& steps, bool& failed) override;
    // Called on the main thread; starts the worker when it is not running.
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const CConstructionProcessList& steps) override;
    bool IsBusy() const override;

    // A new reference to the surface of the first equal list; empty when none.
    common::CInterfacePtr<ISurface> Find(const CConstructionProcessList& steps);
    // Purges, then stores the surface under a copy of the list unless an
    // equal list is stored already (the first stored surface stays).
    void Insert(ISurface* surface, const CConstructionProcessList& steps);
    // Drops the entries whose surface only the cache holds.
    void PurgeUnused();
    // Entries stored now; for tests and the debugger.
    size_t GetEntryCount();
    // The worker, for tests that hold it busy.
    thread::CWorkerThreadQueue& GetWorker() { return m_worker; }

private:
    struct SEntry {
        std::unique_ptr<CConstructionProcessList> key;
        // The key's hash, so that a walk compares whole lists only where it
        // matches.
        uint64_t hash = 0;
        common::CInterfacePtr<ISurface> surface;
    };

    thread::CWorkerThreadQueue m_worker;
    thread::CCriticalSection m_lock;
    std::vector<SEntry> m_entries;
};

// A surface handed out at once for a build on the worker: it answers as an
// empty surface (0 x 0, null pixels) until the build has produced one, then
// for that surface.
class CConstructionThreadSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CConstructionThreadSurface(CConstructionSurfaceCache& cache, const CConstructionProcessList& steps);

    // The worker's job: builds the copy of the list through the cache.
    bool Build();

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override;
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetBitsPerPixel() override;
    int32_t GetPitch() override;
    int32_t GetExtraPlanePitch() override;
    bool HasPixels() override;
    bool HasAlpha() override;

private:
    // The built surface, with a reference of the caller's that keeps it alive
    // for one query; empty while building.
    common::CInterfacePtr<ISurface> Built() const { return m_built; }

    CConstructionSurfaceCache* m_cache;
    const CConstructionProcessList m_steps;
    common::CInterfacePtr<ISurface> m_built;
};

// Makes the parts engine build its construction service from this module.
void RegisterConstructionService();

}  // namespace partsengine
