#include "exdata/main_ex_file.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/main_ex_file_library.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/id_manager.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/fs/file_ops.h"
#include "vm/heap/vm_views.h"
#include "vm/obj_type.h"

namespace mainexfile {

namespace {

using ReaderHolder = common::CInterfacePtr<IEXReader>;

constexpr int32_t kMainListId = 0;
constexpr int32_t kFirstLoadedId = 2;
constexpr int32_t kMaxLoadedIds = 0x7ffffffe;

// A file the script laid in front of the main file, under the path it gave.
struct SAddedFile {
    std::string path;
    ReaderHolder reader;  // empty when the file did not load
};

struct SState {
    common::CInterfacePtr<IEXReaderList> mainList;
    std::unordered_map<int32_t, ReaderHolder> readers;
    // Ordered by id, so that a saved image lists its bindings in id order.
    std::multimap<int32_t, std::string> paths;
    std::unique_ptr<common::CIDManager> ids;
    // Most recent first.
    std::list<SAddedFile> binaryFiles;
    std::list<SAddedFile> textFiles;
};

std::unique_ptr<SState>& State() {
    static std::unique_ptr<SState> state;
    return state;
}

bool IsPlainFile(const std::string& path) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

// Scripts and save data name EX files by path. Whatever a save file says, it
// may only make the runtime read game data and save data: the one shared
// check of named paths decides, and the file is then read by the full path
// it gives.
bool CheckEXPath(const std::string& path, std::string& full) {
    // An empty name would stand for the game folder itself.
    if (!path.empty() && filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, full)) return true;
    const std::string shown = filesystem::PrintablePath(path);
    return usernotice::Error(common::Format(messages::Text(messages::Id::EXPathOutsideFolders), shown));
}

// A source for a file's bytes, sniffed as binary or text; empty when the
// file cannot be read or does not load.
ReaderHolder ReadEXFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) return {};
    return exfile::CreateEXReader(bytes.data(), bytes.size());
}

void Bind(SState& state, int32_t id, const ReaderHolder& reader, const std::string& path) {
    SetEXReader(id, reader);
    state.paths.emplace(id, path);
}

// Replaces an earlier add of the same path (bytes compared) with the new
// source, which goes to the front of the main list.
bool AddInFront(SState& state, std::list<SAddedFile>& files, const std::string& path, const ReaderHolder& reader) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path != path) continue;
        if (IEXReader* old = it->reader.Get()) state.mainList->Remove(old);
        files.erase(it);
        break;
    }
    files.push_front({path, reader});
    return state.mainList->AddFront(reader.Get());
}

// The adds of one kind a restore makes, worked out together. One at a time,
// each looked for its path among the files before it and went to the front
// of the main list, and a path added again took every entry of its earlier
// source out of the list, so a state of n paths cost their square (65,536
// paths naming one file, a state of 1 MB, took 156 s). The files change as
// each add changed them; the main list is set once, as the adds one at a
// time would have left it, except that the source the restore's names of one
// file share is listed once, where the last of them put it: listed for each
// name, a state spelling a game's file of V values n ways made the main
// list count n times V names and list them all to a script.
class CRestoredAdds {
public:
    CRestoredAdds(SState& state, std::list<SAddedFile>& files) : m_state(state), m_files(files) {
        // The first of a path, as a scan from the front finds it.
        for (auto it = files.begin(); it != files.end(); ++it) m_byPath.emplace(it->path, it);
    }
    CRestoredAdds(const CRestoredAdds&) = delete;
    CRestoredAdds& operator=(const CRestoredAdds&) = delete;
    ~CRestoredAdds() { Finish(); }

    // As AddInFront.
    bool Add(const std::string& path, const ReaderHolder& reader) {
        const int64_t add = m_adds++;
        if (const auto found = m_byPath.find(path); found != m_byPath.end()) {
            if (IEXReader* old = found->second->reader.Get()) m_lastRemoval[old] = add;
            m_files.erase(found->second);
            m_byPath.erase(found);
        }
        m_files.push_front({path, reader});
        m_byPath.emplace(path, m_files.begin());
        if (!reader.IsValid()) return false;
        m_added.push_back({reader, add});
        return true;
    }

private:
    struct SAdded {
        ReaderHolder reader;
        int64_t add;
    };

    // Whether an entry made at `add` (-1 for one the list held before) was
    // taken out by a later add.
    bool RemovedAfter(IEXReader* reader, int64_t add) const {
        const auto found = m_lastRemoval.find(reader);
        return found != m_lastRemoval.end() && found->second > add;
    }

    void Finish() {
        if (m_added.empty() && m_lastRemoval.empty()) return;
        std::vector<ReaderHolder> entries;
        entries.reserve(m_added.size());
        std::unordered_set<IEXReader*> listed;
        for (auto it = m_added.rbegin(); it != m_added.rend(); ++it)
            if (!RemovedAfter(it->reader.Get(), it->add) && listed.insert(it->reader.Get()).second)
                entries.push_back(it->reader);
        for (ReaderHolder& before : m_state.mainList->GetEntries())
            if (!RemovedAfter(before.Get(), -1)) entries.push_back(std::move(before));
        m_state.mainList->SetEntries(std::move(entries));
    }

    SState& m_state;
    std::list<SAddedFile>& m_files;
    common::NameMap<std::list<SAddedFile>::iterator> m_byPath;
    std::unordered_map<IEXReader*, int64_t> m_lastRemoval;
    std::vector<SAdded> m_added;
    int64_t m_adds = 0;
};

std::vector<uint8_t> MakeStateImage(const SState& state) {
    fileimage::CFileImageMaker image;
    for (const std::list<SAddedFile>* files : {&state.binaryFiles, &state.textFiles}) {
        image.WriteInt32(static_cast<int32_t>(files->size()));
        // Oldest first, so that adding them again in image order rebuilds the
        // same front-to-back order.
        for (auto it = files->rbegin(); it != files->rend(); ++it) image.WriteString(it->path);
    }
    image.WriteInt32(static_cast<int32_t>(state.paths.size()));
    for (const auto& [id, path] : state.paths) {
        image.WriteInt32(id);
        image.WriteString(path);
    }
    return image.GetVector();
}

// Each name costs tens of microseconds of path checks and file look-ups
// to restore, and a save packs a name repeated about 200 to 1: a state of a
// 1 MB save could name millions (16,384 names of one path took 0.5 s).
// The names an image states, counted without restoring any, up to the
// first past the bound or where the image ends.
int64_t StatedNames(const std::vector<uint8_t>& image) {
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    int64_t total = 0;
    for (int list = 0; list < 3; ++list) {
        int32_t count = 0;
        if (!reader.ReadInt32(count)) return total;
        if (count <= 0) continue;
        total += count;
        if (total > kMaxStateNames) return total;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            std::string path;
            if ((list == 2 && !reader.ReadInt32(id)) || !reader.ReadString(path)) return total;
        }
    }
    return total;
}

bool HoldsInts(vant3vm::IVMArray* array) {
    return array != nullptr && array->GetElementTypeCode() == vant3vm::kTypeInt;
}

// The readers a state's restore has made, by the file they read. A state
// may name one file many times, and each name read and parsed it whole (100
// bindings of one 58 KB file, a 5.7 KB state, took 1.26 s, and a save may
// hold thousands): a restore reads each file once, its names sharing the
// reader, which nothing writes to.
using RestoredReaders = common::NameMap<ReaderHolder>;

// One key for every name of a file. Games name their files in any case,
// which the file layer resolves, so a save may spell one file in as many
// ways as its letters allow (16,384 for 14 letters), each of which read and
// parsed the file again (1 ms each for a game's text of 30 KB).
std::string FileKey(const std::string& file) {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(file, status)) return file;
    // No path begins with a 0 byte.
    return std::string(1, '\0') + std::to_string(status.device) + ':' + std::to_string(status.inode);
}

ReaderHolder RestoredReader(RestoredReaders& restored, const std::string& file,
                            ReaderHolder (*read)(const std::string&)) {
    const std::string key = FileKey(file);
    const auto found = restored.find(key);
    if (found != restored.end()) return found->second;
    ReaderHolder reader = read(file);
    if (reader.IsValid()) restored.emplace(key, reader);
    return reader;
}

ReaderHolder ReadBinaryEXFile(const std::string& file) { return exfile::CreateBinaryEXReaderFromFile(file); }
ReaderHolder ReadTextEXFile(const std::string& file) { return exfile::CreateEXReaderFromFile(file); }

// The source of a binary (its .ex beside the path) or a text file to add in
// front of the main list; read through `restored` when given. False when
// the path may not be read.
bool ReadMainFile(const std::string& path, bool binary, RestoredReaders* restored, ReaderHolder& reader) {
    std::string full;
    if (!CheckEXPath(path, full)) return false;
    std::string file = full;
    if (binary && (!CheckEXPath(common::RemoveExtension(path) + ".ex", file) || !IsPlainFile(file))) return false;
    ReaderHolder (*const read)(const std::string&) = binary ? &ReadBinaryEXFile : &ReadTextEXFile;
    reader = restored ? RestoredReader(*restored, file, read) : read(file);
    return true;
}

// Adds a binary or a text file in front of the main list, in place of any
// entry of its path.
bool AddMainFile(SState& state, const std::string& path, bool binary) {
    ReaderHolder reader;
    return ReadMainFile(path, binary, nullptr, reader) &&
           AddInFront(state, binary ? state.binaryFiles : state.textFiles, path, reader);
}

// The added files of one kind: each one still present is added again.
bool RestoreAddedFiles(SState& state, fileimage::CFileImageAnalyser& image, bool binary) {
    RestoredReaders restored;
    CRestoredAdds adds(state, binary ? state.binaryFiles : state.textFiles);
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string path;
        if (!image.ReadString(path)) return false;
        // Before the file is even looked at: a save file must not learn
        // whether something outside the game's folders exists.
        std::string full;
        if (!CheckEXPath(path, full)) return false;
        if (!IsPlainFile(full)) continue;
        ReaderHolder reader;
        if (!ReadMainFile(path, binary, &restored, reader) || !adds.Add(path, reader)) return false;
    }
    return true;
}

bool RestoreBindings(SState& state, fileimage::CFileImageAnalyser& image) {
    RestoredReaders restored;
    int32_t count = 0;
    if (!image.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        std::string path;
        if (!image.ReadInt32(id) || !image.ReadString(path)) return false;
        std::string full;
        if (!CheckEXPath(path, full)) return false;
        const ReaderHolder reader = RestoredReader(restored, full, &ReadEXFile);
        if (!reader.IsValid()) return false;
        Bind(state, id, reader, path);
    }
    return true;
}

}  // namespace

bool CreateMainEXFile() {
    DestroyMainEXFile();
    auto state = std::make_unique<SState>();
    state->mainList = exfile::CreateEXReaderList();
    state->ids = std::make_unique<common::CIDManager>(kFirstLoadedId, kMaxLoadedIds);
    State() = std::move(state);
    RegisterMainEXFileLibrary();
    return true;
}

void DestroyMainEXFile() {
    std::unique_ptr<SState> state = std::move(State());
    if (!state) return;
    state->textFiles.clear();
    state->binaryFiles.clear();
    state->paths.clear();
    state->readers.clear();
    state->ids.reset();
    state->mainList.Reset();
}

common::CInterfacePtr<IEXReaderList> GetMainEXFile() {
    const auto& state = State();
    return state ? state->mainList : common::CInterfacePtr<IEXReaderList>();
}

std::string MainEXFileName(const std::string& codeName) { return common::RemoveExtension(codeName) + "EX.ex"; }

bool LoadMainEXFile(IMainSystem* mainSystem) {
    SState* state = State().get();
    if (!state || !mainSystem) return false;
    auto* ini = static_cast<IVant0Ini2*>(mainSystem->QueryInterface(kIID_IVant0Ini2));
    if (!ini) return false;
    auto* debugMode = static_cast<IDebugMode*>(mainSystem->QueryInterface(kIID_IDebugMode));
    const bool debug = debugMode && debugMode->IsDebugMode();
    IEXReaderList* list = state->mainList.Get();

    const char* codeName = ini->GetCodeName();
    const std::string mainFile = filesystem::MakeFullPath(MainEXFileName(codeName ? codeName : ""));
    if (!list->AddBack(exfile::CreateBinaryEXReaderFromFile(mainFile).Get())) return false;

    if (debug) {
        // Sources tried in turn: the first debug folder, the main file, the
        // last debug folder.
        filesystem::CFilePath first;
        first.SetToDebugFirstFolder();
        first.AddSeparator();
        first.Append("EX");
        if (!list->AddFront(exfile::CreateEXReaderFromFolder(first.GetPath()).Get())) return false;
        filesystem::CFilePath last;
        last.SetToDebugLastFolder();
        last.AddSeparator();
        last.Append("EX");
        if (!list->AddBack(exfile::CreateEXReaderFromFolder(last.GetPath()).Get())) return false;
    }
    SetEXReader(kMainListId, ReaderHolder(list, common::kAddRef));
    return true;
}

void SetEXReader(int32_t id, const common::CInterfacePtr<IEXReader>& reader) {
    RemoveEXReader(id);
    SState* state = State().get();
    if (state && reader.IsValid()) state->readers.emplace(id, reader);
}

void RemoveEXReader(int32_t id) {
    SState* state = State().get();
    if (!state) return;
    // Taken out of the map before it is released: whatever its release sets
    // off finds the binding gone.
    ReaderHolder old;
    if (auto it = state->readers.find(id); it != state->readers.end()) {
        old = std::move(it->second);
        state->readers.erase(it);
    }
    state->paths.erase(id);
}

IEXReader* FindEXReader(int32_t id) {
    SState* state = State().get();
    if (!state) return nullptr;
    const auto it = state->readers.find(id);
    return it == state->readers.end() ? nullptr : it->second.Get();
}

int32_t CreateEXReaderId() {
    SState* state = State().get();
    if (!state) return -1;
    // Ids bound by other modules or restored from save data are not the
    // allocator's: skip them rather than silently take their binding over.
    int32_t id = state->ids->CreateID();
    while (id >= 0 && state->readers.count(id) != 0) id = state->ids->CreateID();
    return id;
}

int32_t LoadEXFile(const std::string& path) {
    SState* state = State().get();
    std::string full;
    if (!state || !CheckEXPath(path, full)) return -1;
    const ReaderHolder reader = ReadEXFile(full);
    if (!reader.IsValid()) return -1;
    const int32_t id = CreateEXReaderId();
    if (id < 0) return -1;
    Bind(*state, id, reader, path);
    return id;
}

bool AddMainBinaryFile(const std::string& path) {
    SState* state = State().get();
    return state && AddMainFile(*state, path, true);
}

bool AddMainTextFile(const std::string& path) {
    SState* state = State().get();
    return state && AddMainFile(*state, path, false);
}

bool SaveState(vant3vm::IVMArray* array) {
    const SState* state = State().get();
    if (!state || !HoldsInts(array)) return false;
    const size_t names = state->binaryFiles.size() + state->textFiles.size() + state->paths.size();
    if (names > size_t(kMaxStateNames)) {
        WriteLogLine("main EX file state: " + std::to_string(names) + " added files and bindings, more than the " +
                     std::to_string(kMaxStateNames) + " a state may name; not saved");
        return false;
    }
    const std::vector<uint8_t> image = MakeStateImage(*state);
    // Always one element more than whole words, so the image ends in at
    // least one zero byte.
    const uint64_t count = image.size() / 4 + 1;
    if (count > static_cast<uint64_t>(INT32_MAX) || !array->Alloc(static_cast<int32_t>(count))) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t word[4] = {0, 0, 0, 0};
        const uint64_t start = i * 4;
        const uint64_t take = image.size() - start < 4 ? image.size() - start : 4;
        if (take > 0) std::memcpy(word, image.data() + start, static_cast<size_t>(take));
        const uint32_t value = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                               uint32_t(word[3]) << 24;
        if (!array->SetInt(static_cast<int32_t>(i), static_cast<int32_t>(value))) return false;
    }
    return true;
}

bool LoadState(vant3vm::IVMArray* array) {
    SState* state = State().get();
    if (!state || !HoldsInts(array)) return false;
    const int32_t count = array->GetCount();
    std::vector<uint8_t> image;
    image.reserve(static_cast<size_t>(count > 0 ? count : 0) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* element = array->GetIntPointer(i);
        if (!element) return false;
        const uint32_t word = static_cast<uint32_t>(*element);
        for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<uint8_t>(word >> shift));
    }
    if (StatedNames(image) > kMaxStateNames) {
        WriteLogLine("main EX file state: names more than the " + std::to_string(kMaxStateNames) +
                     " added files and bindings a state may name; not restored");
        return false;
    }
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    return RestoreAddedFiles(*state, reader, true) && RestoreAddedFiles(*state, reader, false) &&
           RestoreBindings(*state, reader);
}

}  // namespace mainexfile
