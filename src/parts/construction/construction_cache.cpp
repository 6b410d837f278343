/*
 * Builds surfaces by running lists of drawing steps and shares the results between equal lists. A
 * build first looks for a stored surface, then takes each step through a handler table indexed by
 * command code, with the step's bounds, work and pictures checked before its handler runs, and
 * stores what came out. A build can also be queued on a worker, in which case the caller at once
 * gets a surface that forwards its queries to the result. The main thread and the worker share the
 * stored entries under one lock, which is not held while steps run.
 */
#include "parts/construction/construction_cache.h"

#include <algorithm>
#include <array>

#include "cg/manager/cg_manager.h"
#include "parts/construction/construction_handlers.h"
#include "parts/construction/rasteriser.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

namespace {

// Index = code; the shape commands come from their own tables.
const std::array<ConstructionHandler, kConstructionCommandCount>& HandlerTable() {
    // Filled once, on first use; the language makes that initialisation wait for one thread when
    // the main thread and the worker arrive together. A code that neither this list nor the shape
    // tables fill stays null.
    static const auto table = [] {
        std::array<ConstructionHandler, kConstructionCommandCount> handlers{};
        handlers[0] = ExecuteCreateSurface;
        handlers[1] = ExecuteCreatePixelOnlySurface;
        handlers[2] = ExecuteCreateCGSurface;
        handlers[3] = ExecuteFill;
        handlers[4] = ExecuteBlendFill;
        handlers[5] = ExecuteAlphaFill;
        handlers[6] = ExecuteFillWithAlpha;
        handlers[7] = ExecuteTextBlend;
        handlers[8] = ExecuteTextCopy;
        handlers[9] = ExecuteGradation;
        handlers[11] = ExecuteCGPartialBlend;
        handlers[12] = ExecuteCGPartialCopy;
        handlers[13] = ExecuteCGPartialScaledBlend;
        handlers[14] = ExecuteCGPartialScaledCopy;
        handlers[15] = ExecuteGrayscaleFilter;
        handlers[16] = ExecuteAddFilter;
        handlers[17] = ExecuteMultiplyFilter;
        handlers[19] = ExecuteCGPartialAlphaBlend;
        handlers[20] = ExecuteCGPartialScaledAlphaBlend;
        handlers[21] = ExecuteCGPartialAlphaPaint;
        handlers[22] = ExecuteCGPartialScaledAlphaPaint;
        handlers[23] = ExecuteTextAlphaBlend;
        handlers[24] = ExecuteTextAlphaPaint;
        handlers[25] = ExecuteAlphaGradationVertical;
        handlers[26] = ExecuteAlphaGradationHorizontal;
        handlers[27] = ExecuteHorizontalBlur;
        handlers[28] = ExecuteVerticalBlur;
        handlers[29] = ExecuteCGBlend;
        handlers[128] = ExecuteCGTileBlend;
        handlers[129] = ExecuteCGTileCopy;
        handlers[130] = ExecuteCGTileAlphaBlend;
        handlers[131] = ExecuteCGTileAlphaPaint;
        handlers[132] = ExecuteInvertFilter;
        for (int32_t code = 0; code < kConstructionCommandCount; ++code)
            if (const ConstructionHandler shape = GetShapeHandler(code)) handlers[size_t(code)] = shape;
        rasteriser::RegisterShapeRasteriser();
        return handlers;
    }();
    return table;
}

// These two must agree with entries 0 and 1 of the handler table.
constexpr int32_t kCreateSurfaceCode = 0;
constexpr int32_t kCreatePixelOnlySurfaceCode = 1;

// Refuses, before it runs, a step no list may hold, one that would take the
// build past its work budget or one whose CG would take its pictures past
// theirs; `work` gathers what the steps cost.
bool FitsTheBuild(const CConstructionProcess& step, int32_t index, const CSpriteSurface& target, int64_t& work,
                  SConstructionStorage& made, CBuildPictures& pictures) {
    std::string why;
    // A surface step past the bounds is refused by its handler, which gives
    // its own failure text too.
    const bool surface = step.command == kCreateSurfaceCode || step.command == kCreatePixelOnlySurfaceCode;
    // Surface steps skip only the bounds test. Their work is still added and they count towards
    // the step limit like the others.
    if (surface || ConstructionStepFits(step, &why)) {
        // Priced with the target's size before the step runs, so this has to come ahead of the
        // handler, which may change that size.
        const int64_t cost = ConstructionStepWork(step, target.GetWidth(), target.GetHeight(), &made);
        work += cost;
        // The index starts at 0, so an index equal to the limit is already one step too many.
        if (index >= kMaxConstructionSteps)
            why = common::Format("more than %d steps", kMaxConstructionSteps);
        else if (work > kMaxConstructionWork)
            why = common::Format("the build's work past %lld", static_cast<long long>(kMaxConstructionWork));
        else if (pictures.Hold(step, why))
            return true;
    }
    WriteLogString(common::Format("construction: step %d (command %d) refused: %s", index + 1, step.command,
                                  why.c_str()));
    return false;
}

}  // namespace

bool CBuildPictures::Hold(const CConstructionProcess& step, std::string& why) {
    // A CG name left on a command that does not read one is ignored, and a name already held is
    // not charged again.
    const auto fields = GetConstructionCommandFields(step.command);
    if (step.cgName.empty() || std::find(fields.begin(), fields.end(), EStepField::CGName) == fields.end() ||
        m_held.contains(step.cgName)) {
        return true;
    }
    const int64_t bytes = ShownCGCharge(step.cgName);
    // Compared by subtraction so that the sum cannot overflow. With a limit of 100 and 70 held, a
    // picture of 30 still fits and one of 31 is refused.
    if (bytes > kMaxConstructionPictureBytes - m_bytes) {
        why = common::Format("CG %s takes the build's pictures past %lld bytes", step.cgName.c_str(),
                             static_cast<long long>(kMaxConstructionPictureBytes));
        return false;
    }
    m_bytes += bytes;
    // Kept empty when it does not load: the step's own load fails and the
    // build stops there.
    m_held.emplace(step.cgName, cgmanager::LoadCG(step.cgName));
    return true;
}

ConstructionHandler GetConstructionHandler(int32_t code) {
    if (code < 0 || code > kLastConstructionCommand) return nullptr;
    return HandlerTable()[static_cast<size_t>(code)];
}

CConstructionSurfaceCache::CConstructionSurfaceCache() {
    // The sprite surfaces' shape operations draw through it from now on.
    rasteriser::RegisterShapeRasteriser();
}

CConstructionSurfaceCache::~CConstructionSurfaceCache() {
    m_worker.Stop();
    m_worker.Clear();
    // Taken only after the worker has stopped. A running job needs this lock in Find and Insert,
    // so holding it while waiting for the worker could leave both waiting.
    thread::CCriticalLock lock(m_lock);
    m_entries.clear();
}

common::CInterfacePtr<ISurface> CConstructionSurfaceCache::ExecuteConstruction(const CConstructionProcessList& steps,
                                                                               bool& failed) {
    failed = false;
    // An empty list gives an empty surface but is no failure, unlike a list whose steps leave no
    // surface.
    if (steps.IsEmpty()) return {};
    if (common::CInterfacePtr<ISurface> cached = Find(steps); cached.IsValid()) return cached;

    common::CInterfacePtr<ISurface> built;
    {
        CSpriteSurface target;
        int64_t work = 0;
        SConstructionStorage made;
        // Lives as long as the step loop, so a picture that several steps read stays loaded
        // between them; the block's end lets them go before the result is stored.
        CBuildPictures pictures;
        for (int32_t i = 0; i < steps.GetCount() && !failed; ++i) {
            const CConstructionProcess& step = steps.Get(i);
            const ConstructionHandler handler = GetConstructionHandler(step.command);
            // A command without a handler is passed over and the build goes on. It adds no work,
            // yet it keeps its place in the index that the step limit looks at.
            if (!handler) continue;
            // The order matters: the handler runs only when the checks have passed, and the first
            // refusal or failure ends the loop.
            if (!FitsTheBuild(step, i, target, work, made, pictures) || !handler(target, step)) failed = true;
        }
        // Takes a reference before the block ends and the target is destroyed.
        built = target.GetSurface();
    }
    if (!built.IsValid()) {
        failed = true;
        return {};
    }
    // Both threads may miss in Find and build the same list at once. Insert keeps the one stored
    // first, and the other caller still gets the surface it built itself.
    Insert(built.Get(), steps);
    return built;
}

common::CInterfacePtr<ISurface> CConstructionSurfaceCache::CreateConstructionThreadSurface(
    const CConstructionProcessList& steps) {
    // The worker starts with the first threaded request. When it cannot start, the caller gets an
    // empty pointer and nothing is queued.
    if (!m_worker.IsRunning() && !m_worker.Start()) return {};
    common::CInterfacePtr<CConstructionThreadSurface> surface(new CConstructionThreadSurface(*this, steps));
    // A surface its sprite let go of before its turn is not built.
    m_worker.Post(new thread::CLockedWorkerThread<CConstructionThreadSurface, bool>(
        surface.Get(), &CConstructionThreadSurface::Build, thread::ELastHolder::Skip));
    // Detach passes the local pointer's reference on to the returned one, so the count does not
    // change.
    return common::CInterfacePtr<ISurface>(surface.Detach());
}

bool CConstructionSurfaceCache::IsBusy() const { return m_worker.IsBusy(); }

common::CInterfacePtr<ISurface> CConstructionSurfaceCache::Find(const CConstructionProcessList& steps) {
    const uint64_t hash = steps.Hash();
    thread::CCriticalLock lock(m_lock);
    for (const SEntry& entry : m_entries) {
        // Equal hashes do not prove equal lists, so the whole lists are compared as well. The
        // returned reference is counted while the lock is held, which keeps PurgeUnused from
        // dropping the surface in between.
        if (entry.hash == hash && entry.key->Equals(steps)) return entry.surface;
    }
    return {};
}

void CConstructionSurfaceCache::Insert(ISurface* surface, const CConstructionProcessList& steps) {
    PurgeUnused();
    if (!surface) return;
    const uint64_t hash = steps.Hash();
    // The copy is made before the lock is taken, so that the other thread's
    // walk does not wait for it.
    auto key = std::make_unique<CConstructionProcessList>(steps);
    thread::CCriticalLock lock(m_lock);
    // Looked up again because the lock was free during the build, and the other thread may have
    // stored an equal list since.
    for (const SEntry& entry : m_entries) {
        if (entry.hash == hash && entry.key->Equals(steps)) return;
    }
    // The cache adds a reference of its own beside the caller's, and PurgeUnused relies on that
    // when it counts.
    m_entries.push_back(SEntry{std::move(key), hash, common::CInterfacePtr<ISurface>(surface, common::kAddRef)});
}

void CConstructionSurfaceCache::PurgeUnused() {
    thread::CCriticalLock lock(m_lock);
    for (size_t i = 0; i < m_entries.size();) {
        ISurface* surface = m_entries[i].surface.Get();
        // The cache's reference and the probe's: nobody else holds it, and
        // nobody can take it from here but Find, which waits for the lock.
        const int32_t count = surface->AddRef();
        surface->Release();
        // A surface that one sprite still uses counts 3 here and stays.
        if (count == 2) {
            // Erasing moves the next entry into place i, so i advances only when nothing was
            // erased.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

size_t CConstructionSurfaceCache::GetEntryCount() {
    thread::CCriticalLock lock(m_lock);
    return m_entries.size();
}

// The list is copied because the build runs later, when the caller's list may have changed or
// gone. The cache is held by plain pointer, which works because its destructor stops the worker
// first.
CConstructionThreadSurface::CConstructionThreadSurface(CConstructionSurfaceCache& cache,
                                                       const CConstructionProcessList& steps)
    : m_cache(&cache), m_steps(steps) {}

bool CConstructionThreadSurface::Build() {
    bool failed = false;
    common::CInterfacePtr<ISurface> built = m_cache->ExecuteConstruction(m_steps, failed);
    // Only a missing surface counts as failure here. It leaves m_built empty, so the queries go on
    // answering as for an empty surface.
    if (!built.IsValid()) return false;
    m_built.MoveAssign(built);
    return true;
}

uint8_t* CConstructionThreadSurface::GetPixelAddress(int32_t x, int32_t y) {
    // Built() is asked once and kept in a local, so the validity test and the call reach the same
    // surface, held alive until the return. The other queries do the same.
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetPixelAddress(x, y) : nullptr;
}

uint8_t* CConstructionThreadSurface::GetExtraPlaneAddress(int32_t x, int32_t y) {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetExtraPlaneAddress(x, y) : nullptr;
}

int32_t CConstructionThreadSurface::GetWidth() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetWidth() : 0;
}

int32_t CConstructionThreadSurface::GetHeight() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetHeight() : 0;
}

int32_t CConstructionThreadSurface::GetBitsPerPixel() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetBitsPerPixel() : 0;
}

int32_t CConstructionThreadSurface::GetPitch() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetPitch() : 0;
}

int32_t CConstructionThreadSurface::GetExtraPlanePitch() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() ? built->GetExtraPlanePitch() : 0;
}

bool CConstructionThreadSurface::HasPixels() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() && built->HasPixels();
}

bool CConstructionThreadSurface::HasAlpha() {
    const common::CInterfacePtr<ISurface> built = Built();
    return built.IsValid() && built->HasAlpha();
}

// Only hands over the maker. The cache itself is created when the maker is called, and each call
// makes a separate one with its own worker and entries.
void RegisterConstructionService() {
    SetConstructionServiceMaker(
        []() -> std::unique_ptr<IConstructionService> { return std::make_unique<CConstructionSurfaceCache>(); });
}

}  // namespace partsengine
