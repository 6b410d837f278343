#include "parts/flat/flat_file_manager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/debug_info.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_texts.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"

namespace partsengine {

namespace {

constexpr char kFlatExtension[] = ".flat";
constexpr const char* kCompanionExtensions[] = {".wav", ".ogg"};

// The job of one asynchronous load. It holds the manager, which outlives
// it (Close stops the worker and drops the queued jobs before anything of
// the manager goes), and the request only while its asker does: a request
// let go of before its turn is not loaded, where a sprite given one flat
// after another, or released while its flat waited, read and decoded every
// flat it was ever given.
class CFlatLoadJob final : public common::SuicideRefCounter<IWorkerThread> {
public:
    CFlatLoadJob(CFlatFileManager* manager, const std::shared_ptr<CFlatLoadRequest>& request)
        : m_manager(manager), m_request(request) {}
    ~CFlatLoadJob() override {
        if (m_ran) return;
        if (const std::shared_ptr<CFlatLoadRequest> request = m_request.lock()) request->Finish(nullptr);
    }

    void Run() override {
        m_ran = true;
        const std::shared_ptr<CFlatLoadRequest> request = m_request.lock();
        if (request) request->Finish(m_manager->Load(request->GetName()));
    }

private:
    CFlatFileManager* m_manager;
    std::weak_ptr<CFlatLoadRequest> m_request;
    bool m_ran = false;
};

// <game folder>\DebugData\<debug folder>\Flat
std::string FlatDebugFolder(void (filesystem::CFilePath::*locate)()) {
    filesystem::CFilePath path;
    (path.*locate)();
    path.AddSeparator();
    path.Append("Flat");
    return path.GetPath();
}

// The name comes from scripts and data: it is taken below the folder only
// (no root, drive or ".."), and must name a file, not a folder.
bool FindLooseFile(const std::string& folder, const std::string& name, std::string& path) {
    platform::fs::SFileStatus status;
    return filesystem::CheckNamedPath(name, filesystem::ENamedPathForm::Relative, path, folder) &&
           platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

bool IsRefusedForItsCost(EFlatReadFault fault) {
    return fault == EFlatReadFault::InflatedSize || fault == EFlatReadFault::Records || fault == EFlatReadFault::Rate ||
           fault == EFlatReadFault::Pictures;
}

// The line naming a flat that was not read and why.
std::string UnreadableFlatLine(const std::string& where, EFlatReadFault fault, int32_t fps,
                               const SFlatPictureCharge& pictures) {
    const std::string printable = filesystem::PrintablePath(where);
    if (fault == EFlatReadFault::Pictures)
        return common::Format(messages::Text(messages::Id::PartsFlatPicturesTooLarge), printable.c_str(),
                              pictures.refusedPicture.c_str(),
                              filesystem::PrintablePath(pictures.ledger->GetArchive()).c_str(),
                              static_cast<unsigned long long>(pictures.refusedTotal / 1024),
                              static_cast<unsigned long long>(pictures.budget / 1024));
    if (fault == EFlatReadFault::InflatedSize)
        return common::Format(FlatText(EFlatText::FlatInflatesTooFar), printable, int32_t(kMaxFlatInflatedBytes >> 20));
    if (fault == EFlatReadFault::Records)
        return common::Format(FlatText(EFlatText::FlatRecordsTooMany), printable, int32_t(kMaxFlatObjectBytes >> 20));
    if (fault == EFlatReadFault::Rate)
        return common::Format(FlatText(EFlatText::FlatRateTooHigh), printable, fps, kMaxFlatFps);
    return common::Format(FlatText(EFlatText::FlatReadFailed), printable);
}

}  // namespace

// ---- load request

bool CFlatLoadRequest::IsDone() const {
    std::lock_guard lock(m_lock);
    return m_done;
}

std::shared_ptr<const CFlatData> CFlatLoadRequest::GetResult() const {
    std::lock_guard lock(m_lock);
    return m_result;
}

void CFlatLoadRequest::Finish(std::shared_ptr<const CFlatData> result) {
    std::lock_guard lock(m_lock);
    m_result = std::move(result);
    m_done = true;
}

// ---- manager

CFlatFileManager::CFlatFileManager() = default;

CFlatFileManager::~CFlatFileManager() { Close(); }

bool CFlatFileManager::Open() {
    Close();
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    if (!factory || !mainsystem::GetMainSystem()) return false;
    auto* debugMode = mainsystem::QueryService<IDebugMode>(kIID_IDebugMode);
    m_development = debugMode && debugMode->IsDebugMode();
    // Without the start-up settings the loose folders still serve flats in
    // development mode.
    m_firstFolder = FlatDebugFolder(&filesystem::CFilePath::SetToDebugFirstFolder);
    m_lastFolder = FlatDebugFolder(&filesystem::CFilePath::SetToDebugLastFolder);
    auto* ini = mainsystem::QueryService<IVant0Ini2>(kIID_IVant0Ini2);
    if (!ini) return false;
    m_factory.Assign(factory);
    const char* codeName = ini->GetCodeName();
    m_archiveName = common::RemoveExtension(codeName ? codeName : "") + qpkfactory::kSuffixFlat;
    // A game without flats has no archive; its failure to open is logged by
    // the archive itself.
    if (filesystem::FileExists(m_archiveName)) factory->Open(qpkfactory::kSlotFlat, m_archiveName.c_str());
    return true;
}

void CFlatFileManager::Close() {
    m_queue.Stop();
    m_queue.Clear();
    m_factory.Reset();
    m_failed.Clear();
    m_told.Clear();
    // The flats go after the lock is left.
    common::NameMap<std::shared_ptr<const CFlatData>> cache;
    {
        thread::CCriticalLock lock(m_cacheLock);
        cache.swap(m_cache);
        m_partSizes.clear();
    }
}

IQPKFile* CFlatFileManager::Archive() const {
    IQPKFactory* factory = m_factory.Get();
    return factory ? factory->GetArchive(qpkfactory::kSlotFlat) : nullptr;
}

std::vector<std::shared_ptr<const CFlatData>> CFlatFileManager::TakeCachedOnly() {
    std::vector<std::shared_ptr<const CFlatData>> taken;
    thread::CCriticalLock lock(m_cacheLock);
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->second.use_count() == 1) {
            taken.push_back(std::move(it->second));
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

std::string CFlatFileManager::CacheKey(const std::string& name) const {
    const std::string key = common::RemoveExtension(name);
    // Kept under the name with its letters lowered and its '/' turned: the
    // archive and the file system find a flat whatever the case and the
    // separators, and a saved state naming one flat in as many spellings
    // read and parsed it again for each. Outside development mode only the
    // archive is read, which also drops what follows a name's last dot
    // ("a.1" and "a.2" find "a"): there a flat is kept under the entries
    // the archive finds for it and for its companion sound.
    if (m_development) return platform::fs::FoldCase(qpkfactory::ToBackslashes(key));
    return qpkfactory::NormalizeEntryName(key) + '\0' +
           qpkfactory::NormalizeEntryName(key + FlatText(EFlatText::CompanionSoundSuffix));
}

void CFlatFileManager::TellOnce(const std::string& name, const std::string& line) {
    if (m_told.First(CacheKey(name), line)) WriteLogLine(line);
}

std::shared_ptr<const CFlatData> CFlatFileManager::Load(const std::string& name, uint64_t allowance,
                                                        bool* pastAllowance) {
    if (pastAllowance) *pastAllowance = false;
    const std::string key = common::RemoveExtension(name);
    const std::string cacheKey = CacheKey(name);
    // Flats only the cache holds go now, after the lock is left.
    std::vector<std::shared_ptr<const CFlatData>> dropped = TakeCachedOnly();
    {
        thread::CCriticalLock lock(m_cacheLock);
        if (const auto it = m_cache.find(cacheKey); it != m_cache.end()) return it->second;
    }
    dropped.clear();

    // The companion first: a flat read whole and then dropped for an empty
    // one was read again at every ask.
    common::CInterfacePtr<IMemory> sound;
    if (!FindCompanionSound(key, sound)) return nullptr;
    std::vector<std::string> refusals;
    SFlatAsk ask;
    ask.allowance = allowance;
    std::shared_ptr<CFlatData> flat = ReadFlat(key, refusals, ask);
    if (pastAllowance) *pastAllowance = ask.pastAllowance;
    for (const std::string& line : refusals)
        if (m_told.First(cacheKey, line)) WriteLogLine(line);
    if (!flat || (sound.IsValid() && !flat->AddSound(std::string(), std::move(sound)))) return nullptr;
    if (refusals.empty()) m_told.Forget(cacheKey);

    // Another thread may have stored the key meanwhile: the first stored wins.
    thread::CCriticalLock lock(m_cacheLock);
    return m_cache.emplace(cacheKey, std::move(flat)).first->second;
}

std::shared_ptr<CFlatData> CFlatFileManager::ReadFlat(const std::string& key, std::vector<std::string>& refusals,
                                                      SFlatAsk& ask) {
    if (m_development)
        if (std::shared_ptr<CFlatData> flat = ReadLooseFlat(m_firstFolder, key, refusals, ask)) return flat;
    if (ask.pastAllowance) return nullptr;
    if (std::shared_ptr<CFlatData> flat = ReadArchiveFlat(key, refusals, ask)) return flat;
    if (m_development && !ask.pastAllowance) return ReadLooseFlat(m_lastFolder, key, refusals, ask);
    return nullptr;
}

std::shared_ptr<CFlatData> CFlatFileManager::ReadLooseFlat(const std::string& folder, const std::string& key,
                                                           std::vector<std::string>& refusals, SFlatAsk& ask) {
    std::string path;
    if (folder.empty() || !FindLooseFile(folder, key + kFlatExtension, path)) return nullptr;
    std::vector<uint8_t> bytes;
    auto flat = std::make_shared<CFlatData>();
    EFlatReadFault fault = EFlatReadFault::Broken;
    SFlatPictureCharge pictures;
    if (filesystem::ReadFileAll(path, bytes)) {
        pictures = PictureCharge(path, bytes.size());
        pictures.allowance = ask.allowance;
        if (Parse(*flat, key, bytes.data(), int64_t(bytes.size()), fault, pictures)) return flat;
        ask.pastAllowance = fault == EFlatReadFault::Allowance;
        if (ask.pastAllowance) return nullptr;
    }
    // Otherwise a broken loose flat would vanish silently behind the
    // archive's copy.
    refusals.push_back(UnreadableFlatLine(path, fault, flat->Fps, pictures));
    return nullptr;
}

// A flat its own bytes refuse fails at once from them, or by its name, until
// the manager is opened again: one whose last picture does not decode was
// read whole (four pictures at the limit, 1.4 s) for every part naming it.
// One refused for its file's room is read again, as room may be made.
std::shared_ptr<CFlatData> CFlatFileManager::ReadArchiveFlat(const std::string& key,
                                                             std::vector<std::string>& refusals, SFlatAsk& ask) {
    IQPKFile* archive = Archive();
    if (!archive) return nullptr;
    const std::string entryFile = archive->GetEntryFile(key.c_str());
    if (m_failed.NameFailed(key, entryFile)) return nullptr;
    const common::CInterfacePtr<IMemory> entry(archive->Load(key.c_str()));
    auto flat = std::make_shared<CFlatData>();
    EFlatReadFault fault = EFlatReadFault::Broken;
    SFlatPictureCharge pictures;
    if (entry.IsValid()) {
        const std::string bytes = qpkfactory::CFailedEntries::BytesKey(
            entryFile, entry->GetBuffer(), size_t(std::max(entry->GetSize(), 0)));
        if (m_failed.BytesFailed(key, entryFile, bytes)) return nullptr;
        // Every name of the archive charges the file it lies in, so that
        // names over one flat count each reading of it while it is held.
        const std::string file = entryFile.empty() ? m_archiveName : entryFile;
        pictures = PictureCharge(file, filesystem::GetFileSize(filesystem::MakeFullPath(file)));
        pictures.allowance = ask.allowance;
        if (Parse(*flat, key, entry->GetBuffer(), entry->GetSize(), fault, pictures)) return flat;
        ask.pastAllowance = fault == EFlatReadFault::Allowance;
        if (ask.pastAllowance) return nullptr;
        if (fault != EFlatReadFault::Pictures) m_failed.Remember(key, entryFile, bytes);
    }
    // A flat refused for what it would cost is named in every mode: the
    // game goes on without it, and the log says why.
    if (IsRefusedForItsCost(fault) || (m_development && (entry.IsValid() || archive->Exists(key.c_str()))))
        refusals.push_back(UnreadableFlatLine(m_archiveName + "\\" + key, fault, flat->Fps, pictures));
    return nullptr;
}

bool CFlatFileManager::Parse(CFlatData& flat, const std::string& key, uint8_t* data, int64_t size,
                             EFlatReadFault& fault, SFlatPictureCharge& pictures) {
    if (m_beforeParse) m_beforeParse(key);
    return ReadFlatFile(flat, data, size, &fault, &pictures);
}

std::shared_ptr<cgmanager::CArchivePictureLedger> CFlatFileManager::LedgerFor(const std::string& file,
                                                                            uint64_t storedBytes) {
    std::lock_guard lock(m_ledgerLock);
    std::weak_ptr<cgmanager::CArchivePictureLedger>& known = m_ledgers[file];
    std::shared_ptr<cgmanager::CArchivePictureLedger> ledger = known.lock();
    if (!ledger) {
        // Forgotten while no picture holds it: a file changed since is
        // budgeted anew, and the map keeps no more names than files read.
        ledger = std::make_shared<cgmanager::CArchivePictureLedger>(file, cgmanager::ArchivePictureBudget(storedBytes));
        known = ledger;
    }
    return ledger;
}

SFlatPictureCharge CFlatFileManager::PictureCharge(const std::string& file, uint64_t storedBytes) {
    SFlatPictureCharge pictures;
    pictures.ledger = LedgerFor(file, storedBytes);
    pictures.makeRoom = [this] { TakeCachedOnly(); };
    return pictures;
}

bool CFlatFileManager::FindCompanionSound(const std::string& key, common::CInterfacePtr<IMemory>& sound) {
    bool found = false;
    const auto findLoose = [&](const std::string& folder) {
        for (const char* extension : kCompanionExtensions) {
            std::string path;
            if (!FindLooseFile(folder, key + extension, path)) continue;
            sound = filesystem::ReadFileToMemory(path);
            found = true;
            return;
        }
    };
    if (m_development) findLoose(m_firstFolder);
    if (!found) {
        const std::string entry = key + FlatText(EFlatText::CompanionSoundSuffix);
        if (IQPKFile* archive = Archive(); archive && archive->Exists(entry.c_str())) {
            sound.Attach(archive->Load(entry.c_str()));
            found = true;
        }
    }
    if (!found && m_development) findLoose(m_lastFolder);
    if (!found) return true;
    // A companion that is there but holds nothing fails the load.
    return sound.IsValid() && sound->GetSize() > 0;
}

bool CFlatFileManager::Exists(const std::string& name) {
    if (m_development) {
        const std::string fileName = common::RemoveExtension(name) + kFlatExtension;
        std::string path;
        for (const std::string* folder : {&m_firstFolder, &m_lastFolder})
            if (!folder->empty() && FindLooseFile(*folder, fileName, path)) return true;
    }
    IQPKFile* archive = Archive();
    return archive && archive->Exists(name.c_str());
}

bool CFlatFileManager::LoadAsync(const std::shared_ptr<CFlatLoadRequest>& request) {
    if (!request) return false;
    if (!m_queue.IsRunning() && !m_queue.Start()) return false;
    m_queue.Post(new CFlatLoadJob(this, request));
    return true;
}

bool CFlatFileManager::IsBusy() const { return m_queue.IsBusy(); }

// A control asks for the size of the flat it names at each layout, and a flat
// no part holds leaves the cache at the next load: each ask read the flat and
// decoded its pictures again (0.9 s for four large ones). Outside development
// mode the archive stands while the manager is open, so the size read once
// is kept; in development mode loose files change under the developer's
// hand, and each ask reads the flat as a load does.
bool CFlatFileManager::GetFlatPartSize(const std::string& name, int32_t& width, int32_t& height) {
    const std::string cacheKey = CacheKey(name);
    if (!m_development) {
        thread::CCriticalLock lock(m_cacheLock);
        if (const auto it = m_partSizes.find(cacheKey); it != m_partSizes.end()) {
            width = it->second.first;
            height = it->second.second;
            return true;
        }
    }
    const std::shared_ptr<const CFlatData> flat = Load(name);
    if (!flat) return false;
    width = flat->PartWidth;
    height = flat->PartHeight;
    if (!m_development) {
        thread::CCriticalLock lock(m_cacheLock);
        // A few dozen bytes a flat; names are many only in a hostile state.
        if (m_partSizes.size() >= kMaxKeptFlatPartSizes) m_partSizes.clear();
        m_partSizes.emplace(cacheKey, std::make_pair(width, height));
    }
    return true;
}

void RegisterFlatFileService() {
    SetFlatFileServiceMaker([]() -> std::unique_ptr<IFlatFileService> { return std::make_unique<CFlatFileManager>(); });
}

}  // namespace partsengine
