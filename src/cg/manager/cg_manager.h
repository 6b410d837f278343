// The one place where the runtime looks for pictures by name. A CG is taken
// from the first place that has it: the save folder (names beginning
// "<save>", and then only there), the surface cache, the first debug CG folder
// (DebugData\01_First\CG), the CG archive, the last debug CG folder
// (DebugData\02_Last\CG); the debug folders in debug mode only. Pictures load
// on the calling thread or on the manager's one worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cg/manager/cg_archive_budget.h"
#include "cg/manager/cg_cache.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_description.h"
#include "cg/manager/cg_info.h"
#include "foundation/interface.h"
#include "foundation/keyed_hash.h"
#include "foundation/kept_for_file.h"
#include "foundation/qpk/qpk_failures.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/surface.h"
#include "foundation/thread.h"
#include "foundation/told_lines.h"
#include "foundation/worker_queue.h"
#include "platform/fs/file_ops.h"

namespace cgmanager {

inline constexpr uint32_t kCGSurfaceBudget = 0x4000000;  // 64 MiB of pixels
inline constexpr uint32_t kCGRecordLimit = 128;
// How many loose JPEGs found without a size are remembered.
inline constexpr size_t kUnsizedJPEGsKept = 32;

// The copies that showing a CG with margins makes of its picture: the pixels
// padded to whole fours inside the margins, or the whole canvas with the
// margins transparent. Each depends on the CG alone.
enum class ECGCopy : char { Aligned = 'a', Canvas = 'c' };

// What a caller tells of a name that gave no picture.
enum class ECGFailure : char { NotRead = 'r', NotFound = 'f' };

// Makes a copy of the decoded picture; empty when it cannot.
using CGCopyMaker = std::function<common::CInterfacePtr<ISurface>()>;

class CCGManager final : private ICGBaseSource {
public:
    // The cache's budget for the surfaces nothing else holds.
    explicit CCGManager(uint32_t surfaceBudget = kCGSurfaceBudget);
    virtual ~CCGManager();
    CCGManager(const CCGManager&) = delete;
    CCGManager& operator=(const CCGManager&) = delete;

    // Takes the decoder front (false without one), the archive (a notice when
    // it is empty, and the manager goes on without), builds the debug folder
    // indexes in debug mode and the save folder from the main system's paths
    // and start-up settings.
    bool Init(const common::CInterfacePtr<IQPKFile>& archive, bool debug);
    // Stops the worker (a running load finishes), drops queued loads, the
    // cache, the decoder and the archive.
    void Reset();

    common::CInterfacePtr<ISurface> LoadCG(const std::string& name);
    // A surface that reads as empty until the worker has loaded it; empty
    // when the load cannot be started.
    common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name);
    common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name);
    // The copy of that kind of the name's decoded picture, width x height:
    // the one the cache holds, shared by every caller, else one `make` makes,
    // charged first to the archive file the picture came from (empty, with a
    // line naming both, when it does not fit) and cached as the picture is:
    // made for each caller, a thousand parts showing one picture held a
    // thousand copies. The copy keeps the picture alive, and both stay
    // found while anything holds the copy: a picture with its copy larger
    // than the cache's budget was decoded, and its copy made, for each part
    // that showed it, and refused from the fourth on. Callers write to it
    // only through a copy of their own, as to the picture.
    common::CInterfacePtr<ISurface> LoadCGCopy(const std::string& name, ECGCopy kind, ISurface* decoded,
                                               int32_t width, int32_t height, const CGCopyMaker& make);
    bool IsExist(const std::string& name);
    // The displayed size (scaled for a cut-out CG); both untouched and false
    // without a record.
    bool GetCGSize(const std::string& name, int32_t& width, int32_t& height);
    // Whether an asynchronous load is queued or running.
    bool IsAnyLoadPending() const;
    // True the first time a caller tells of the name not loading (or not
    // being found), and again only after it loaded since: a part asking for
    // a missing picture at every frame wrote its line at every frame.
    bool IsFirstLoadFailure(const std::string& name, ECGFailure what = ECGFailure::NotRead);

    // The full path a "<save>" name stands for; false for any other name and
    // for one that would leave the save folder.
    bool MapSavePath(const std::string& name, std::string& path) const;
    const std::string& GetSaveFolder() const { return m_saveFolder; }
    // How many times a loose JPEG's markers were walked for its size.
    size_t GetJPEGWalks();

private:
    common::CInterfacePtr<ISurface> LoadBaseCG(const std::string& name, int depth) override;
    common::CInterfacePtr<ICGInfo> GetBaseCGInfo(const std::string& name) override { return GetCGInfo(name); }

    // What a picture is kept, refused and told under: an archive picture by
    // the entry the archive finds, which it finds whatever the case of the
    // name's letters, with '/' for a backslash and with any extension, so
    // that a saved state spelling one picture in thousands of ways neither
    // decodes it for each nor fills its archive's ledger with copies of it;
    // any other by the name as given (the debug folders' indexes tell their
    // files apart by case).
    std::string PictureKey(const std::string& name) const;
    // The key a picture's record is cached under.
    std::string RecordKey(const std::string& name) const;
    common::CInterfacePtr<ISurface> LoadCGAtDepth(const std::string& name, const std::string& key, int depth);
    common::CInterfacePtr<ISurface> LoadSaveCG(const std::string& name);
    SCGLoaded LoadFromArchive(const std::string& name, const std::string& key, int depth);
    common::CInterfacePtr<ISurface> StoreInCaches(const std::string& key, const SCGLoaded& loaded);
    // The ledger of the archive file holding the entry, made at its first
    // picture with the file's budget.
    std::shared_ptr<CArchivePictureLedger> LedgerFor(const std::string& name);
    // Takes the bytes from the ledger, first letting go of the pictures of
    // that archive only the cache holds when they do not fit; false, with a
    // line naming the picture and the archive, when they still do not.
    // `key` is what the refusal is told for (see TellOnce).
    bool TakePictureCharge(const std::string& name, const std::string& key, CArchivePictureLedger& ledger,
                           uint64_t bytes);
    // Writes the line unless one was written for the key (a name, or a
    // copy's key) since it last loaded: a refused picture asked for at every
    // frame wrote a line at every frame, the log growing while the game
    // runs. What is refused is still asked again, each refusal being cheap.
    void TellOnce(const std::string& key, const std::string& line);
    // A key loaded: its next refusal is told again.
    void ForgetTold(const std::string& key);
    common::CInterfacePtr<IMemory> ReadCGHead(const std::string& name);
    common::CInterfacePtr<ICGInfo> ReadCGInfo(const std::string& name);
    bool ReadJPEGSize(const std::string& name, int32_t& width, int32_t& height);
    // Written only while no load runs (Init, Reset); read by both threads.
    CCGCache* Cache() const { return m_cache.get(); }

    std::string m_saveFolder;
    const uint32_t m_surfaceBudget;
    uint32_t m_recordLimit = kCGRecordLimit;
    bool m_debug = false;
    thread::CWorkerThreadQueue m_queue;
    common::CInterfacePtr<IQPKFile> m_archive;
    common::CInterfacePtr<IDecodeCG> m_decoder;
    std::unique_ptr<CCGCache> m_cache;
    CCGFolderIndex m_firstFolder;
    CCGFolderIndex m_lastFolder;
    // A "<save>" picture is read afresh whenever its file changed (the game
    // writes those files again), but bytes read before give the picture
    // they gave, kept while anything holds it: a saved state naming one
    // picture from many parts or loop frames read and decoded it for each
    // (10,000 frames of one 21 KB picture of 2048 x 2048 would make 160 GB).
    // A file that did not decode is kept without bytes or surface, and
    // fails at once until it changes.
    struct SSavePicture {
        platform::fs::SFileStatus version;
        std::vector<uint8_t> bytes;
        common::CInterfacePtr<ISurface> surface;
    };
    // By archive file. A picture keeps its ledger for as long as it lives,
    // past a Reset.
    thread::CCriticalSection m_ledgerLock;
    std::unordered_map<std::string, std::shared_ptr<CArchivePictureLedger>> m_ledgers;
    thread::CCriticalSection m_saveLock;
    common::NameMap<SSavePicture> m_savePictures;
    // Plain and padded pictures of the archive that failed from their own
    // bytes, and difference CGs that failed once their archive base loaded
    // (with the base's name and file); not a picture refused for its
    // archive's room, nor a cut-out, whose source may load later.
    qpkfactory::CFailedEntries m_failed;
    // The keys TellOnce wrote a line for, and the failures callers told of
    // for the names that did not load.
    common::CToldLines m_told;
    // Loose JPEGs (of a debug folder or the save folder) whose walk over a
    // megabyte of markers found no frame header, each for its file as it
    // stands (under its device and number, which every spelling of its name
    // finds), the last kUnsizedJPEGsKept: a size asked of one every frame
    // walked it at every ask (4 ms an ask). How many walks were made.
    thread::CCriticalSection m_unsizedLock;
    filesystem::CKeptForFile<bool> m_unsizedJPEGs{kUnsizedJPEGsKept};
    size_t m_jpegWalks = 0;
};

// A name with the save prefix: its first six bytes are exactly "<save>".
bool HasSavePrefix(const std::string& name);

// The process-wide manager: created by Boot's factory step, started by the
// module initialisation, used on the main thread.
bool CreateCGManager(uint32_t surfaceBudget = kCGSurfaceBudget);
void DestroyCGManager();
// Null before creation and after teardown.
CCGManager* GetCGManager();

common::CInterfacePtr<ISurface> LoadCG(const std::string& name);
common::CInterfacePtr<ISurface> LoadCGAsync(const std::string& name);
common::CInterfacePtr<ICGInfo> GetCGInfo(const std::string& name);
// Made by `make` alone without a manager.
common::CInterfacePtr<ISurface> LoadCGCopy(const std::string& name, ECGCopy kind, ISurface* decoded, int32_t width,
                                           int32_t height, const CGCopyMaker& make);
// The displayed width and height; 0 without a record.
int32_t GetCGWidth(const std::string& name);
int32_t GetCGHeight(const std::string& name);
// Whether the manager has an asynchronous load queued or running.
bool IsAnyLoadPending();
// The manager's answer; true without a manager.
bool IsFirstLoadFailure(const std::string& name, ECGFailure what = ECGFailure::NotRead);

}  // namespace cgmanager
