// The flat file manager: finds FLAT files by name, reads them into shared
// flat data, attaches each flat's companion sound, keeps the flats in use in
// a cache, answers whether a flat exists and loads flats on its own worker
// thread. The parts engine owns the one manager; flat sprites load through
// it and the GUI controls ask it whether a flat of a picture's name exists.
//
// A flat is named by its key, the name without its extension. It is taken
// from the first place that yields a readable flat: in development mode the
// loose file DebugData\01_First\Flat\<key>.flat, then the entry <key> of the
// flat archive (<code name without extension>Flat.qpk, archive slot 3), then
// in development mode DebugData\02_Last\Flat\<key>.flat. Its companion sound
// is found in the same order: <key>.wav or <key>.ogg beside the loose files,
// the archive entry <key>／效果音. The pictures of the flats read from one
// file, the archive's or a loose flat's own, are charged to that file's
// ledger while they live; a flat whose picture would pass its budget, once
// the flats only the cache holds are let go, is refused with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/qpk/qpk_failures.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/thread.h"
#include "foundation/told_lines.h"
#include "foundation/worker_queue.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/core/flat_file_service.h"
#include "parts/flat/flat_data.h"

namespace partsengine {

// How many flats' part sizes a manager keeps apart from the flats.
inline constexpr size_t kMaxKeptFlatPartSizes = 4096;

// One asynchronous load, shared by whoever asked for it and the worker's
// job: the name, and once the job has run, its result. A job dropped unrun
// (the manager closed meanwhile) finishes it without a flat.
class CFlatLoadRequest {
public:
    explicit CFlatLoadRequest(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    bool IsDone() const;
    // The loaded flat once done; null before, and when the load failed.
    std::shared_ptr<const CFlatData> GetResult() const;
    void Finish(std::shared_ptr<const CFlatData> result);

private:
    const std::string m_name;
    mutable std::mutex m_lock;
    std::shared_ptr<const CFlatData> m_result;
    bool m_done = false;
};

class CFlatFileManager final : public IFlatFileService {
public:
    CFlatFileManager();
    ~CFlatFileManager() override;
    CFlatFileManager(const CFlatFileManager&) = delete;
    CFlatFileManager& operator=(const CFlatFileManager&) = delete;

    // Closes first; takes the archive factory and the development mode, and
    // opens the flat archive when its file exists. False only without the
    // archive factory, the main system or the start-up settings.
    bool Open() override;
    // Stops the worker (a running load finishes), drops the queued loads,
    // forgets the archive and empties the cache.
    void Close() override;

    // The flat of that name from the cache or freshly read; null when no
    // place yields a readable flat or its companion sound is empty. Safe on
    // the main thread and the worker at once: the cache is touched only under
    // its lock, and reading and parsing run outside it.
    // A flat read afresh whose pictures would hold more than `allowance`
    // together is refused before the picture past it is decoded, told by
    // `pastAllowance` and left for a later ask; a cached one is given as it
    // is.
    std::shared_ptr<const CFlatData> Load(const std::string& name, uint64_t allowance = UINT64_MAX,
                                          bool* pastAllowance = nullptr);
    // In development mode a loose file in either folder; otherwise, or when
    // there is none, the archive's answer. The cache is not asked.
    bool Exists(const std::string& name);
    // Queues the request's load on the worker, starting the worker when it
    // is not running; false only when it cannot start. The caller keeps the
    // request for as long as it wants the flat: one no one holds when its
    // turn comes is not loaded.
    bool LoadAsync(const std::shared_ptr<CFlatLoadRequest>& request);
    bool IsBusy() const override;
    bool GetFlatPartSize(const std::string& name, int32_t& width, int32_t& height) override;

    bool IsDevelopmentMode() const { return m_development; }

    // Writes a line about the flat of that name unless it was written since
    // the name last loaded. What the manager refuses a flat for is told so
    // too: a part or a script asks again at every frame for what it did not
    // get.
    void TellOnce(const std::string& name, const std::string& line);

    // Called with a flat's key just before each parse, outside the cache
    // lock, on the thread that loads. Set while no load runs.
    void SetBeforeParseHookForTest(std::function<void(const std::string& key)> hook) {
        m_beforeParse = std::move(hook);
    }

private:
    // What a flat is kept and told under.
    std::string CacheKey(const std::string& name) const;
    // Each adds the line of a refusal to refusals.
    // A read past its allowance is no refusal of the flat: it adds no line
    // and sets `pastAllowance`.
    struct SFlatAsk {
        uint64_t allowance = UINT64_MAX;
        bool pastAllowance = false;
    };
    std::shared_ptr<CFlatData> ReadFlat(const std::string& key, std::vector<std::string>& refusals, SFlatAsk& ask);
    std::shared_ptr<CFlatData> ReadLooseFlat(const std::string& folder, const std::string& key,
                                             std::vector<std::string>& refusals, SFlatAsk& ask);
    std::shared_ptr<CFlatData> ReadArchiveFlat(const std::string& key, std::vector<std::string>& refusals,
                                               SFlatAsk& ask);
    bool Parse(CFlatData& flat, const std::string& key, uint8_t* data, int64_t size, EFlatReadFault& fault,
               SFlatPictureCharge& pictures);
    // The ledger of a file the flats' pictures come from, shared while any
    // of them holds it: budgeted from its stored size when first asked.
    std::shared_ptr<cgmanager::CArchivePictureLedger> LedgerFor(const std::string& file, uint64_t storedBytes);
    // What the pictures of one file charge: its ledger, and the cache
    // letting go of the flats only it holds to make room.
    SFlatPictureCharge PictureCharge(const std::string& file, uint64_t storedBytes);
    // Takes the flats only the cache holds out of it; they go when the
    // caller lets the list go, outside the lock.
    std::vector<std::shared_ptr<const CFlatData>> TakeCachedOnly();
    // The companion sound, where there is one; false when one was found but
    // is empty or unreadable.
    bool FindCompanionSound(const std::string& key, common::CInterfacePtr<IMemory>& sound);
    IQPKFile* Archive() const;

    // Written by Open and Close only, while the worker is stopped.
    bool m_development = false;
    std::string m_firstFolder;
    std::string m_lastFolder;
    std::string m_archiveName;
    std::function<void(const std::string&)> m_beforeParse;

    common::CInterfacePtr<IQPKFactory> m_factory;
    thread::CCriticalSection m_cacheLock;
    common::NameMap<std::shared_ptr<const CFlatData>> m_cache;
    // Part sizes of flats read outside development mode, under their cache
    // keys, kept while the flats come and go; under the cache lock.
    common::NameMap<std::pair<int32_t, int32_t>> m_partSizes;
    std::mutex m_ledgerLock;
    std::unordered_map<std::string, std::weak_ptr<cgmanager::CArchivePictureLedger>> m_ledgers;
    thread::CWorkerThreadQueue m_queue;
    // Archive flats their own bytes refused; forgotten by Close.
    qpkfactory::CFailedEntries m_failed;
    // By cache key; forgotten by Close.
    common::CToldLines m_told;
};

// Registers the manager as the parts engine's flat file service; called at
// start, before the engine is built.
void RegisterFlatFileService();

}  // namespace partsengine
