/*
 * Joins many definition files into one tree whose top level is the files' keys. Files enter from
 * text, from memory or from a folder scan; queries by name go through Resolve, which cuts the key
 * off the dotted name and passes the rest to that file's reader. Lookups hold m_lock shared,
 * changes to m_files hold it exclusively, and new files are parsed before it is taken. A change
 * also marks the list of names by number stale, and GetTreeName rebuilds it when next asked.
 */
#include "scene3d/data/varrow_ex_reader.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "exdata/define_tree.h"
#include "exdata/ex_create.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "foundation/vm_array_view.h"
#include "scene3d/data/resource_texts.h"

namespace varrowengine {

namespace {

bool IsDefinitionFileName(const std::string& path) {
    const std::string extension = common::GetLowerExtension(path);
    return extension == "txtex" || extension == "txt";
}

}  // namespace

// The separator at the end lets ScanFolder cut m_folder.size() characters off a path to get the
// relative part. An empty folder stays empty, which ScanFolder and Reload take as nothing to read.
CVarrowEXReader::CVarrowEXReader(const std::string& folder)
    : m_folder(folder.empty() ? std::string() : common::AddSeparator(folder)) {}

CVarrowEXReader::~CVarrowEXReader() = default;

// The caller holds m_lock, shared or exclusive, and passes the key in lower case, as m_files
// stores it.
IEXReader* CVarrowEXReader::FindFileLocked(const std::string& lowerKey) const {
    const auto it = m_files.find(lowerKey);
    return it == m_files.end() ? nullptr : it->second.reader.Get();
}

template <class Ask, class Missing>
auto CVarrowEXReader::Resolve(const char* name, Ask ask, Missing missing) const -> decltype(missing()) {
    if (!name) return missing();
    // The first dot splits: "Chara.Body.Size" gives the key "chara" and the rest "Body.Size", its
    // case kept. Without a dot the rest is empty and means the file itself.
    const char* dot = std::strchr(name, '.');
    const std::string key = common::ToLowerAscii(dot ? std::string(name, dot) : std::string(name));
    const char* rest = dot ? dot + 1 : "";
    // Held until ask returns, so the file cannot be replaced or dropped while it is being queried.
    // For the same reason ask must not call anything that takes m_lock exclusively.
    std::shared_lock lock(m_lock);
    IEXReader* file = FindFileLocked(key);
    if (!file) return missing();
    return ask(file, rest);
}

// Takes m_lock itself, so it must not be called with the lock held.
bool CVarrowEXReader::HasKey(const std::string& key) const {
    std::shared_lock lock(m_lock);
    return FindFileLocked(common::ToLowerAscii(key)) != nullptr;
}

// ---- filling

bool CVarrowEXReader::AddFromText(const std::string& key, const std::string& text) {
    // A text that does not parse leaves an entry already under the key as it was.
    common::CInterfacePtr<IEXReader> file = exfile::CreateTextEXReader(text.data(), text.size());
    if (!file.IsValid()) return false;
    SFile replaced;
    {
        std::unique_lock lock(m_lock);
        SFile& slot = m_files[common::ToLowerAscii(key)];
        replaced = std::move(slot);
        // Not loose, so Reload passes over it.
        slot = SFile{std::move(file), false};
        m_orderStale = true;
    }
    // The replaced source goes after the lock is left.
    return true;
}

bool CVarrowEXReader::AddFromMemory(const std::string& key, const void* data, size_t size,
                                    exfile::SEXLoadBudget* budget) {
    // A key already held is refused before parsing, and so before the budget is handed on.
    if (HasKey(key)) return false;
    common::CInterfacePtr<IEXReader> file =
        budget ? exfile::CreateBinaryEXReader(data, size, *budget) : exfile::CreateBinaryEXReader(data, size);
    if (!file.IsValid()) return false;
    std::unique_lock lock(m_lock);
    m_orderStale = true;
    // Another thread may have added the key since the check above; try_emplace then keeps that
    // file and the result is false.
    return m_files.try_emplace(common::ToLowerAscii(key), SFile{std::move(file), false}).second;
}

void CVarrowEXReader::ScanFolder() {
    if (m_folder.empty()) return;
    for (const std::string& path : filesystem::ListFilesRecursive(m_folder)) {
        if (!IsDefinitionFileName(path) || path.size() <= m_folder.size()) continue;
        // The key comes from the file's folder, not its name, so definition files in one folder
        // share a key and the first that parses takes it.
        const std::string key = common::ToLowerAscii(common::GetParentFolder(path.substr(m_folder.size())));
        if (HasKey(key)) continue;
        // Parsed outside the lock: lookups go on meanwhile.
        common::CInterfacePtr<IEXReader> file = exfile::CreateEXReaderFromFile(path);
        if (!file.IsValid()) continue;
        std::unique_lock lock(m_lock);
        m_orderStale = true;
        // Keeps a file that was added under this key during the parse. The true marks the entry as
        // loose, to be read again by Reload.
        m_files.try_emplace(key, SFile{std::move(file), true});
    }
}

// Reads the loose files again in place. One that fails is removed, and the scan at the end may
// fill its key from the folder again, but the result is still false.
bool CVarrowEXReader::Reload() {
    if (m_folder.empty()) return true;
    std::vector<std::string> failed;
    std::vector<SFile> dropped;
    {
        // Exclusive during the reloads too, because they change readers that lookups would
        // otherwise be using.
        std::unique_lock lock(m_lock);
        for (auto it = m_files.begin(); it != m_files.end();) {
            SFile& file = it->second;
            if (!file.loose || !file.reader.IsValid() || file.reader->Reload()) {
                ++it;
                continue;
            }
            failed.push_back(it->first);
            // Moved out so that the reader is let go when the function returns, not under the
            // lock.
            dropped.push_back(std::move(file));
            it = m_files.erase(it);
            m_orderStale = true;
        }
    }
    // Shown after the lock is left: a message box must not hold up the
    // worker's lookups.
    for (const std::string& key : failed)
        usernotice::Error(common::Format(ResourceText(EResourceText::DefinitionReloadFailed), key.c_str()));
    ScanFolder();
    return failed.empty();
}

// ---- names

bool CVarrowEXReader::GetTreeNames(vant3vm::IVMArray* array, const char* path) {
    if (!array || !path) return false;
    if (!std::strchr(path, '.')) {
        // A path without a dot names a file, whose top-level trees are listed by number. If a name
        // fails part way, the array keeps its new size and the names set so far.
        return Resolve(
            path,
            [array](IEXReader* file, const char*) {
                const int count = file->GetTreeCount();
                if (!array->Resize(count)) return false;
                for (int i = 0; i < count; ++i) {
                    common::CStringWrapper name;
                    if (!file->GetTreeName(&name, i) || !array->SetString(i, name.GetString())) return false;
                }
                return true;
            },
            [] { return false; });
    }
    return Resolve(
        path, [array](IEXReader* file, const char* rest) { return file->GetTreeNames(array, rest); },
        [] { return false; });
}

bool CVarrowEXReader::GetValueNames(vant3vm::IVMArray* array, const char* path) {
    // The top level holds files and no values, so a path without a dot has no value names to give.
    if (!array || !path || !std::strchr(path, '.')) return false;
    return Resolve(
        path, [array](IEXReader* file, const char* rest) { return file->GetValueNames(array, rest); },
        [] { return false; });
}

// ---- the tree

int CVarrowEXReader::GetType(const char* name) {
    return Resolve(
        name,
        [](IEXReader* file, const char* rest) {
            if (*rest == '\0') return 6;
            // A tree inside a file is reported as 7, the file itself as 6.
            const int type = file->GetType(rest);
            return type == 6 ? 7 : type;
        },
        [] { return 0; });
}

bool CVarrowEXReader::Exists(const char* name) {
    return Resolve(
        name, [](IEXReader* file, const char* rest) { return *rest == '\0' || file->Exists(rest); },
        [] { return false; });
}

int CVarrowEXReader::GetInt(const char* name, int defaultValue) {
    return Resolve(
        name, [defaultValue](IEXReader* file, const char* rest) { return file->GetInt(rest, defaultValue); },
        [defaultValue] { return defaultValue; });
}

float CVarrowEXReader::GetFloat(const char* name, float defaultValue) {
    return Resolve(
        name, [defaultValue](IEXReader* file, const char* rest) { return file->GetFloat(rest, defaultValue); },
        [defaultValue] { return defaultValue; });
}

// A null name or an unknown key also writes the default, so out does not keep its old text then.
void CVarrowEXReader::GetString(IString* out, const char* name, const char* defaultValue) {
    if (!out) return;
    Resolve(
        name, [&](IEXReader* file, const char* rest) { file->GetString(out, rest, defaultValue); },
        [&] { out->SetString(defaultValue); });
}

int CVarrowEXReader::GetTreeCount() {
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_files.size());
}

int CVarrowEXReader::GetValueCount() { return 0; }

bool CVarrowEXReader::GetTreeName(IString* out, int n) {
    std::shared_lock lock(m_lock);
    if (!out || n < 0 || static_cast<size_t>(n) >= m_files.size()) return false;
    // Several threads can be here with the shared side of m_lock, so rebuilding the list needs a
    // lock of its own, taken after m_lock.
    std::lock_guard orderLock(m_orderLock);
    // m_order points at the keys inside m_files, so whoever changes the map must set m_orderStale
    // before leaving the exclusive lock, or an erased key could still be read. Asking for every
    // number in turn walks the map once while nothing changes.
    if (m_orderStale) {
        m_order.clear();
        m_order.reserve(m_files.size());
        for (const auto& [key, file] : m_files) m_order.push_back(&key);
        exfile::CountOrdinalVisits(m_files.size());
        m_orderStale = false;
    }
    out->SetString(m_order[static_cast<size_t>(n)]->c_str());
    return true;
}

bool CVarrowEXReader::GetValueName(IString*, int) { return false; }

// A bare key gives the file's own reader as the tree; a null name or an unknown key gives null.
IEXTreeReader* CVarrowEXReader::Find(const char* name) {
    return Resolve(
        name,
        [](IEXReader* file, const char* rest) -> IEXTreeReader* {
            return *rest == '\0' ? static_cast<IEXTreeReader*>(file) : file->Find(rest);
        },
        []() -> IEXTreeReader* { return nullptr; });
}

IEXTableReader* CVarrowEXReader::GetTable(const char* name) {
    return Resolve(
        name, [](IEXReader* file, const char* rest) { return file->GetTable(rest); },
        []() -> IEXTableReader* { return nullptr; });
}

IEXArrayReader* CVarrowEXReader::GetArray(const char* name) {
    return Resolve(
        name, [](IEXReader* file, const char* rest) { return file->GetArray(rest); },
        []() -> IEXArrayReader* { return nullptr; });
}

}  // namespace varrowengine
