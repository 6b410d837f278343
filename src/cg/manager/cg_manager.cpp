#include "cg/manager/cg_manager.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "graphics/surface_factory.h"
#include "platform/fs/file_ops.h"
#include "platform/text/codepage.h"

namespace cgmanager {

namespace {

constexpr char kSavePrefix[] = "<save>";
constexpr size_t kSavePrefixLength = sizeof(kSavePrefix) - 1;

// Where a difference CG being decoded on this thread learns whether its own
// base loaded (a base's own base tells nobody).
thread_local bool* t_baseLoaded = nullptr;

// The placeholder of an asynchronous load: empty (0, null, false) until the
// worker has stored the loaded surface, then a window onto it. It goes from
// empty to loaded at most once.
class CThreadSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CThreadSurface(CCGManager* manager, std::string name) : m_manager(manager), m_name(std::move(name)) {}

    // The worker's job. The manager outlives it: Reset stops the worker
    // before anything of the manager goes.
    bool Load() {
        common::CInterfacePtr<ISurface> surface = m_manager->LoadCG(m_name);
        if (!surface.IsValid()) return false;
        m_loaded = std::move(surface);
        return true;
    }

    // The loaded surface is never replaced, so the pointer read under the
    // holder's lock stays good for as long as this object lives.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        ISurface* s = m_loaded.Get();
        return s ? s->GetPixelAddress(x, y) : nullptr;
    }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override {
        ISurface* s = m_loaded.Get();
        return s ? s->GetExtraPlaneAddress(x, y) : nullptr;
    }
    int32_t GetWidth() override { return Forward(&ISurface::GetWidth); }
    int32_t GetHeight() override { return Forward(&ISurface::GetHeight); }
    int32_t GetBitsPerPixel() override { return Forward(&ISurface::GetBitsPerPixel); }
    int32_t GetPitch() override { return Forward(&ISurface::GetPitch); }
    int32_t GetExtraPlanePitch() override { return Forward(&ISurface::GetExtraPlanePitch); }
    bool HasPixels() override { return Forward(&ISurface::HasPixels); }
    bool HasAlpha() override { return Forward(&ISurface::HasAlpha); }

private:
    template <class R>
    R Forward(R (ISurface::*query)()) {
        ISurface* s = m_loaded.Get();
        return s ? (s->*query)() : R{};
    }

    CCGManager* m_manager;
    std::string m_name;
    common::CInterfacePtr<ISurface> m_loaded;
};

using CThreadSurfaceJob = thread::CLockedWorkerThread<CThreadSurface, bool>;

std::unique_ptr<CCGManager>& InstalledCGManager() {
    static std::unique_ptr<CCGManager> manager;
    return manager;
}

}  // namespace

bool HasSavePrefix(const std::string& name) { return name.compare(0, kSavePrefixLength, kSavePrefix) == 0; }

CCGManager::CCGManager(uint32_t surfaceBudget) : m_surfaceBudget(surfaceBudget) {}

CCGManager::~CCGManager() { Reset(); }

bool CCGManager::Init(const common::CInterfacePtr<IQPKFile>& archive, bool debug) {
    Reset();
    const common::CInterfacePtr<IDecodeCG2> front = decodecg::GetDecodeCG();
    if (!front.IsValid()) return false;
    m_decoder.Assign(front.Get());
    m_debug = debug;
    m_archive = archive;
    if (!m_archive.IsValid()) usernotice::Error(messages::Text(messages::Id::CGArchiveReadFailed));
    m_cache = std::make_unique<CCGCache>(m_surfaceBudget, m_recordLimit);

    const auto indexFolder = [debug](CCGFolderIndex& index, void (filesystem::CFilePath::*locate)()) {
        index.SetEnabled(debug);
        if (!debug) return;
        filesystem::CFilePath path;
        (path.*locate)();
        path.AddSeparator();
        path.Append("CG");
        index.AddFolder(path.GetPath());
    };
    indexFolder(m_firstFolder, &filesystem::CFilePath::SetToDebugFirstFolder);
    indexFolder(m_lastFolder, &filesystem::CFilePath::SetToDebugLastFolder);

    m_saveFolder.clear();
    auto* paths = mainsystem::QueryService<IDodudPath>(kIID_IDodudPath);
    auto* ini = mainsystem::QueryService<IVant0Ini>(kIID_IVant0Ini);
    if (paths && ini) {
        const char* root = paths->GetUserDataFolder();
        const char* save = ini->GetSaveFolder();
        m_saveFolder = common::AddSeparator(root ? root : "") + common::AddSeparator(save ? save : "");
    }
    return true;
}

void CCGManager::Reset() {
    m_queue.Stop();
    m_queue.Clear();
    m_cache.reset();
    {
        thread::CCriticalLock lock(m_saveLock);
        m_savePictures.clear();
    }
    m_failed.Clear();
    m_told.Clear();
    {
        thread::CCriticalLock lock(m_unsizedLock);
        m_unsizedJPEGs.Clear();
    }
    m_decoder.Reset();
    m_archive.Reset();
    thread::CCriticalLock lock(m_ledgerLock);
    m_ledgers.clear();
}

bool CCGManager::MapSavePath(const std::string& name, std::string& path) const {
    if (!HasSavePrefix(name) || m_saveFolder.empty()) return false;
    return filesystem::CheckNamedPath(name.substr(kSavePrefixLength), filesystem::ENamedPathForm::Relative, path,
                                      m_saveFolder);
}

namespace {

// A key kept beside the names, tagged: no name begins with a NUL byte, so
// such a key (a copy's, a caller's failure) is never a picture's name, and
// the tags tell the kinds apart.
std::string TaggedKey(char tag, const std::string& name) { return std::string(1, '\0') + tag + name; }

// The tag of an archive picture's key: its listed form.
constexpr char kArchiveKeyTag = 'q';
// The tag of a save picture's record key: its name and file version.
constexpr char kSaveRecordKeyTag = 's';

}  // namespace

std::string CCGManager::PictureKey(const std::string& name) const {
    if (HasSavePrefix(name) || m_firstFolder.Contains(name)) return name;
    IQPKFile* archive = m_archive.Get();
    if (archive && archive->Exists(name.c_str()))
        return TaggedKey(kArchiveKeyTag, qpkfactory::NormalizeEntryName(name));
    return name;
}

common::CInterfacePtr<ISurface> CCGManager::LoadCG(const std::string& name) {
    const std::string key = PictureKey(name);
    common::CInterfacePtr<ISurface> surface = LoadCGAtDepth(name, key, 0);
    if (surface.IsValid()) m_told.Forget(key);
    return surface;
}

bool CCGManager::IsFirstLoadFailure(const std::string& name, ECGFailure what) {
    return m_told.First(PictureKey(name), std::string(1, char(what)));
}

common::CInterfacePtr<ISurface> CCGManager::LoadBaseCG(const std::string& name, int depth) {
    bool* const loaded = std::exchange(t_baseLoaded, nullptr);
    common::CInterfacePtr<ISurface> surface = LoadCGAtDepth(name, PictureKey(name), depth);
    t_baseLoaded = loaded;
    if (loaded) *loaded = surface.IsValid();
    return surface;
}

common::CInterfacePtr<ISurface> CCGManager::LoadCGAtDepth(const std::string& name, const std::string& key, int depth) {
    CCGCache* cache = Cache();
    IDecodeCG* decoder = m_decoder.Get();
    if (!cache || !decoder) return {};
    if (HasSavePrefix(name)) return LoadSaveCG(name);
    if (common::CInterfacePtr<ISurface> hit = cache->FindLiveSurface(key); hit.IsValid()) return hit;
    SCGLoaded loaded = m_firstFolder.LoadCG(name, decoder);
    if (!loaded.surface.IsValid()) loaded = LoadFromArchive(name, key, depth);
    if (!loaded.surface.IsValid()) loaded = m_lastFolder.LoadCG(name, decoder);
    return StoreInCaches(key, loaded);
}

// Neither cached nor described: read again once the file changed, the same
// bytes giving the surface they gave while it is held, and a file that did
// not decode failing at once until it changes. Kept under the path the name
// reaches: a save may spell one file in as many ways as it has room for.
common::CInterfacePtr<ISurface> CCGManager::LoadSaveCG(const std::string& name) {
    std::string path;
    platform::fs::SFileStatus version;
    if (!MapSavePath(name, path) || !platform::fs::GetFileStatus(path, version) || version.isDirectory) return {};
    {
        thread::CCriticalLock lock(m_saveLock);
        const auto found = m_savePictures.find(path);
        if (found != m_savePictures.end() && platform::fs::SameFileVersion(found->second.version, version))
            return found->second.surface;
    }
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes) || bytes.empty()) return {};
    {
        thread::CCriticalLock lock(m_saveLock);
        const auto found = m_savePictures.find(path);
        if (found != m_savePictures.end() && found->second.surface.IsValid() && found->second.bytes == bytes) {
            found->second.version = version;
            return found->second.surface;
        }
    }
    common::CInterfacePtr<ISurface> surface(m_decoder->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
    if (!surface.IsValid()) {
        WriteLogLine(common::Format(
            platform::text::Utf8ToCodePageLossy("CG【%s】は読み込めないため、ファイルが変わるまで読み直しません"),
            name.c_str()));
        thread::CCriticalLock lock(m_saveLock);
        m_savePictures[path] = SSavePicture{version, {}, {}};
        return {};
    }
    thread::CCriticalLock lock(m_saveLock);
    // Pictures nothing else holds any more go: only the map's reference is
    // left. Failures stay, one a file.
    for (auto it = m_savePictures.begin(); it != m_savePictures.end();) {
        ISurface* held = it->second.surface.Get();
        if (!held) {
            ++it;
            continue;
        }
        held->AddRef();
        it = held->Release() == 1 ? m_savePictures.erase(it) : std::next(it);
    }
    m_savePictures[path] = SSavePicture{version, std::move(bytes), surface};
    return surface;
}

SCGLoaded CCGManager::LoadFromArchive(const std::string& name, const std::string& key, int depth) {
    SCGLoaded out;
    IQPKFile* archive = m_archive.Get();
    if (!archive || !archive->Exists(name.c_str())) return out;
    const std::string file = archive->GetEntryFile(name.c_str());
    if (m_failed.NameFailed(key, file)) return out;
    const common::CInterfacePtr<IMemory> member(archive->Load(name.c_str()));
    if (!member.IsValid()) return out;
    IDecodeCG* decoder = m_decoder.Get();
    const ECGKind kind = DescriptionKind(member->GetBuffer(), size_t(member->GetSize()));
    // The bytes' identity, for a picture they alone decide, or they and the
    // archive base a difference CG names (its name and archive file: a
    // later archive replacing the base is read; a base of the save folder,
    // which the game writes again, or of a debug folder is not for it).
    const auto memberSize = size_t(std::max(member->GetSize(), 0));
    std::string bytes;
    std::string identity = file;
    if (kind == kCGKindDifference && !m_debug) {
        const common::CInterfacePtr<ICGInfo> head = ReadDCFInfo(member->GetBuffer(), memberSize);
        if (head.IsValid() && !HasSavePrefix(head->GetName()))
            identity = file + '\0' + head->GetName() + '\0' + archive->GetEntryFile(head->GetName());
    }
    if (kind == kCGKindPlain || kind == kCGKindPadded || identity != file) {
        bytes = qpkfactory::CFailedEntries::BytesKey(identity, member->GetBuffer(), memberSize);
        if (m_failed.BytesFailed(key, identity, bytes)) return out;
    }
    int32_t width = 0, height = 0;
    bool sized = false;
    if (kind == kCGKindPlain) {
        sized = ReadPictureSize(decoder, member->GetBuffer(), size_t(member->GetSize()), width, height);
        // A picture too large to be made is refused from its header, with
        // its name; the decoders refuse it too, where no name is known.
        if (sized && !decodecg::IsPictureSizeAllowed(width, height)) {
            WriteLogLine(common::Format(
                platform::text::Utf8ToCodePageLossy("CG【%s】の画像が大きすぎるため（%d x %d、上限 %d 画素）、読み込みません"),
                name.c_str(), width, height, int32_t(decodecg::kMaxPicturePixels)));
            m_failed.Remember(key, file, bytes);
            return out;
        }
        if (const int32_t scans = decodecg::CountPictureScans(member->GetBuffer(), member->GetSize());
            scans > decodecg::kMaxJPEGScans) {
            WriteLogLine(common::Format(
                platform::text::Utf8ToCodePageLossy("CG【%s】のスキャンが多すぎるため（%d、上限 %d）、読み込みません"),
                name.c_str(), scans, decodecg::kMaxJPEGScans));
            m_failed.Remember(key, file, bytes);
            return out;
        }
    } else {
        sized = DescribedPictureSize(member.Get(), decoder, width, height);
    }
    // What the picture will hold is charged to its archive file before it is
    // decoded (a base a description names is a picture of its own).
    const std::shared_ptr<CArchivePictureLedger> ledger = LedgerFor(name);
    const uint64_t charge = sized ? DecodedPictureBytes(width, height) : DecodedPictureBytesUnknown();
    if (!TakePictureCharge(name, key, *ledger, charge)) return out;
    std::string refusal;
    switch (kind) {
    case kCGKindDifference: {
        const common::CInterfacePtr<IDecompressor> zlib = quibb::CreateZlibDecompressor();
        bool baseLoaded = false;
        bool* const outer = std::exchange(t_baseLoaded, &baseLoaded);
        DecodeDCF(member.Get(), zlib.Get(), decoder, *this, depth, out, &refusal);
        t_baseLoaded = outer;
        // What failed before its base loaded may load once the base does.
        if (!baseLoaded) bytes.clear();
        break;
    }
    case kCGKindPadded: DecodePCF(member.Get(), decoder, out, &refusal); break;
    case kCGKindCutOut: {
        const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        DecodeCCR(member.Get(), factory.Get(), decoder, *this, depth, out, &refusal);
        break;
    }
    case kCGKindPlain:
        out.surface.Attach(decoder->Decode(member->GetBuffer(), member->GetSize()));
        if (out.surface.IsValid()) out.info = MakePlainInfo(out.surface.Get(), name);
        break;
    }
    if (!refusal.empty()) TellOnce(key, common::Format(platform::text::Utf8ToCodePageLossy("CG【%s】"), name.c_str()) + refusal);
    if (!out.surface.IsValid()) {
        ledger->Give(charge);
        if (!bytes.empty()) {
            if (refusal.empty())
                WriteLogLine(common::Format(
                    platform::text::Utf8ToCodePageLossy("CG【%s】はQPK文件【%s】のデータから読み込めないため、同じデータは読み直しません"),
                    name.c_str(), filesystem::PrintablePath(file).c_str()));
            m_failed.Remember(key, identity, bytes);
        }
        return {};
    }
    out.surface = ChargedSurface(out.surface, ledger, charge);
    return out;
}

std::shared_ptr<CArchivePictureLedger> CCGManager::LedgerFor(const std::string& name) {
    const std::string file = m_archive.IsValid() ? m_archive->GetEntryFile(name.c_str()) : std::string();
    thread::CCriticalLock lock(m_ledgerLock);
    std::shared_ptr<CArchivePictureLedger>& ledger = m_ledgers[file];
    if (!ledger) {
        const uint64_t stored = file.empty() ? 0 : filesystem::GetFileSize(filesystem::MakeFullPath(file));
        ledger = std::make_shared<CArchivePictureLedger>(file, ArchivePictureBudget(stored));
    }
    return ledger;
}

bool CCGManager::TakePictureCharge(const std::string& name, const std::string& key, CArchivePictureLedger& ledger,
                                   uint64_t bytes) {
    const auto dropCachedOnly = [this, &ledger] {
        if (CCGCache* cache = Cache())
            cache->DropSurfacesHeldOnlyHere([&ledger](ISurface* surface) { return IsChargedTo(surface, &ledger); });
    };
    if (ledger.TakeMakingRoom(bytes, dropCachedOnly)) return true;
    TellOnce(key, common::Format(messages::Text(messages::Id::CGArchivePicturesTooLarge), name.c_str(),
                                 filesystem::PrintablePath(ledger.GetArchive()).c_str(),
                                 static_cast<unsigned long long>((ledger.GetHeld() + bytes) / 1024),
                                 static_cast<unsigned long long>(ledger.GetBudget() / 1024)));
    return false;
}

void CCGManager::TellOnce(const std::string& key, const std::string& line) {
    // One line a key, whatever it says: a refusal's figures change from ask
    // to ask.
    if (m_told.First(key, std::string())) WriteLogLine(line);
}

void CCGManager::ForgetTold(const std::string& key) { m_told.Forget(key); }

common::CInterfacePtr<ISurface> CCGManager::StoreInCaches(const std::string& key, const SCGLoaded& loaded) {
    CCGCache* cache = Cache();
    if (!loaded.surface.IsValid() || !cache) return {};
    ForgetTold(key);
    if (loaded.info.IsValid()) cache->AddInfo(key, loaded.info);
    // Another thread may have stored the key meanwhile: both callers then
    // share the first surface.
    return cache->AddSurface(key, loaded.surface);
}

common::CInterfacePtr<ISurface> CCGManager::LoadCGCopy(const std::string& name, ECGCopy kind, ISurface* decoded,
                                                       int32_t width, int32_t height, const CGCopyMaker& make) {
    CCGCache* cache = Cache();
    // A save picture is read again whenever its file changes: no copy is
    // kept under its name.
    if (!cache || HasSavePrefix(name)) return make();
    const std::string key = TaggedKey(char(kind), PictureKey(name));
    if (common::CInterfacePtr<ISurface> hit = cache->FindLiveSurface(key); hit.IsValid()) return hit;
    // A picture from a folder is not charged, nor then its copies.
    const std::shared_ptr<CArchivePictureLedger> ledger = LedgerOf(decoded);
    const uint64_t charge = DecodedPictureBytes(width, height);
    if (ledger && !TakePictureCharge(name, key, *ledger, charge)) return {};
    common::CInterfacePtr<ISurface> copy = make();
    if (!copy.IsValid()) {
        if (ledger) ledger->Give(charge);
        return {};
    }
    if (ledger) copy = ChargedSurface(copy, ledger, charge, decoded);
    ForgetTold(key);
    // Another thread may have stored the key meanwhile: both callers then
    // share the first copy.
    return cache->AddSurface(key, copy);
}

common::CInterfacePtr<ISurface> CCGManager::LoadCGAsync(const std::string& name) {
    if (!Cache() || !m_decoder.IsValid()) return {};
    if (!m_queue.IsRunning() && !m_queue.Start()) return {};
    common::CInterfacePtr<ISurface> surface(new CThreadSurface(this, name));
    // A surface let go of before its turn is not decoded: a part given one
    // picture after another, or removed while its picture waits, decoded
    // every picture it was ever given.
    m_queue.Post(new CThreadSurfaceJob(static_cast<CThreadSurface*>(surface.Get()), &CThreadSurface::Load,
                                       thread::ELastHolder::Skip));
    return surface;
}

bool CCGManager::IsAnyLoadPending() const { return m_queue.IsBusy(); }

std::string CCGManager::RecordKey(const std::string& name) const {
    std::string path;
    platform::fs::SFileStatus version;
    if (!HasSavePrefix(name) || !MapSavePath(name, path) || !platform::fs::GetFileStatus(path, version) ||
        version.isDirectory)
        return PictureKey(name);
    // The game writes its save pictures again: a record is kept for the file
    // as it stands, and the records of versions gone age out of the cache.
    std::string key = TaggedKey(kSaveRecordKeyTag, name);
    key.push_back('\0');
    for (const uint64_t part : {version.device, version.inode, static_cast<uint64_t>(version.size),
                                static_cast<uint64_t>(version.modifiedNs), static_cast<uint64_t>(version.changedNs)})
        key.append(reinterpret_cast<const char*>(&part), sizeof(part));
    return key;
}

common::CInterfacePtr<ICGInfo> CCGManager::GetCGInfo(const std::string& name) {
    CCGCache* cache = Cache();
    if (!cache) return {};
    const std::string key = RecordKey(name);
    if (common::CInterfacePtr<ICGInfo> hit = cache->FindInfo(key); hit.IsValid()) return hit;
    const common::CInterfacePtr<ICGInfo> record = ReadCGInfo(name);
    if (!record.IsValid()) return {};
    return cache->AddInfo(key, record);
}

common::CInterfacePtr<IMemory> CCGManager::ReadCGHead(const std::string& name) {
    if (HasSavePrefix(name)) {
        std::string path;
        if (MapSavePath(name, path))
            if (common::CInterfacePtr<IMemory> head = ReadFileHead(path); head.IsValid()) return head;
    }
    if (common::CInterfacePtr<IMemory> head = m_firstFolder.ReadHead(name); head.IsValid()) return head;
    if (IQPKFile* archive = m_archive.Get()) {
        common::CInterfacePtr<IMemory> head(archive->LoadEx(name.c_str(), kCGHeadBytes));
        if (head.IsValid() && head->GetSize() > 0) return head;
    }
    return m_lastFolder.ReadHead(name);
}

common::CInterfacePtr<ICGInfo> CCGManager::ReadCGInfo(const std::string& name) {
    const common::CInterfacePtr<IMemory> head = ReadCGHead(name);
    if (!head.IsValid()) return {};
    const uint8_t* bytes = head->GetBuffer();
    const auto size = size_t(head->GetSize());
    switch (DescriptionKind(bytes, size)) {
    case kCGKindDifference: return ReadDCFInfo(bytes, size);
    case kCGKindPadded: return ReadPCFInfo(bytes, size);
    case kCGKindCutOut: return ReadCCRInfo(bytes, size);
    case kCGKindPlain: break;
    }
    IDecodeCG* decoder = m_decoder.Get();
    if (!decoder) return {};
    int32_t width = 0, height = 0;
    const bool sized = decoder->GetFormat(bytes, int32_t(size)) == JPEG
                           ? ReadJPEGSize(name, width, height)
                           : decoder->GetSize(bytes, int32_t(size), &width, &height);
    if (!sized) return {};
    return common::CInterfacePtr<ICGInfo>(new CCGInfo(width, height, 32, name));
}

bool CCGManager::ReadJPEGSize(const std::string& name, int32_t& width, int32_t& height) {
    // The archive is not walked: an archive-only JPEG is described once loaded.
    std::string path;
    if (HasSavePrefix(name)) {
        if (!MapSavePath(name, path)) return false;
    } else if (m_firstFolder.Contains(name)) {
        path = m_firstFolder.FindPath(name);
    } else if (m_lastFolder.Contains(name)) {
        path = m_lastFolder.FindPath(name);
    } else {
        return false;
    }
    platform::fs::SFileStatus version;
    if (!platform::fs::GetFileStatus(path, version) || version.isDirectory) return false;
    {
        thread::CCriticalLock lock(m_unsizedLock);
        if (m_unsizedJPEGs.Find(version)) return false;
        ++m_jpegWalks;
    }
    filesystem::CFile file;
    if (!file.Open(path)) return false;
    const auto read = [&file](uint32_t at, uint8_t* out, uint32_t count) { return file.Seek(at) && file.Read(out, count); };
    if (WalkJPEGMarkers(file.GetSize(), read, width, height)) return true;
    // A file written again between its status and its read is walked again
    // at the next ask rather than kept under a status it lost.
    if (static_cast<int64_t>(file.GetSize()) != version.size) return false;
    thread::CCriticalLock lock(m_unsizedLock);
    m_unsizedJPEGs.Keep(version, true);
    return false;
}

size_t CCGManager::GetJPEGWalks() {
    thread::CCriticalLock lock(m_unsizedLock);
    return m_jpegWalks;
}

bool CCGManager::IsExist(const std::string& name) {
    if (HasSavePrefix(name)) {
        std::string path;
        platform::fs::SFileStatus status;
        return MapSavePath(name, path) && platform::fs::GetFileStatus(path, status) && !status.isDirectory;
    }
    if (m_firstFolder.Contains(name)) return true;
    if (IQPKFile* archive = m_archive.Get(); archive && archive->Exists(name.c_str())) return true;
    return m_lastFolder.Contains(name);
}

bool CCGManager::GetCGSize(const std::string& name, int32_t& width, int32_t& height) {
    const common::CInterfacePtr<ICGInfo> record = GetCGInfo(name);
    if (!record.IsValid()) return false;
    // Computed wide: a hostile record's product must not overflow.
    width = static_cast<int32_t>(int64_t{record->GetWidth()} * record->GetScaleX() / 100);
    height = static_cast<int32_t>(int64_t{record->GetScaleY()} * record->GetHeight() / 100);
    return true;
}

// ---- the process-wide manager

bool CreateCGManager(uint32_t surfaceBudget) {
    InstalledCGManager().reset();
    InstalledCGManager() = std::make_unique<CCGManager>(surfaceBudget);
    return true;
}

void DestroyCGManager() { InstalledCGManager().reset(); }

CCGManager* GetCGManager() { return InstalledCGManager().get(); }

common::CInterfacePtr<ISurface> LoadCG(const std::string& name) {
    CCGManager* manager = GetCGManager();
    return manager ? manager->LoadCG(name) : common::CInterfacePtr<ISurface>();
}

common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name) {
    CCGManager* manager = GetCGManager();
    return manager ? manager->LoadCGAsync(name) : common::CInterfacePtr<ISurface>();
}

common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name) {
    CCGManager* manager = GetCGManager();
    return manager ? manager->GetCGInfo(name) : common::CInterfacePtr<ICGInfo>();
}

common::CInterfacePtr<ISurface> LoadCGCopy(const std::string& name, ECGCopy kind, ISurface* decoded, int32_t width,
                                           int32_t height, const CGCopyMaker& make) {
    CCGManager* manager = GetCGManager();
    return manager ? manager->LoadCGCopy(name, kind, decoded, width, height, make) : make();
}

int32_t GetCGWidth(const std::string& name) {
    int32_t width = 0, height = 0;
    if (CCGManager* manager = GetCGManager()) manager->GetCGSize(name, width, height);
    return width;
}

int32_t GetCGHeight(const std::string& name) {
    int32_t width = 0, height = 0;
    if (CCGManager* manager = GetCGManager()) manager->GetCGSize(name, width, height);
    return height;
}

bool IsAnyLoadPending() {
    CCGManager* manager = GetCGManager();
    return manager && manager->IsAnyLoadPending();
}

bool IsFirstLoadFailure(const std::string& name, ECGFailure what) {
    CCGManager* manager = GetCGManager();
    return !manager || manager->IsFirstLoadFailure(name, what);
}

}  // namespace cgmanager
