// The 3D definition files of all models as one EX source. Each model folder
// may hold one definition file; the reader keys it by the folder's path
// (lowered), so that "chara01.モーション添加数据.walk" names the value
// "モーション添加数据.walk" of the definition file of the folder chara01.
//
// Lookups come from the main thread and the 3D worker thread at once; they
// read the file map under its shared lock. Reloads and additions, which the
// main thread makes, take it exclusively. A tree handed out by Find belongs
// to its file's source: it stays valid until that key's file is replaced or
// reloaded.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "exdata/ex_interfaces.h"

namespace exfile {
struct SEXLoadBudget;
}

namespace varrowengine {

class CVarrowEXReader final : public common::SuicideRefCounter<IEXReader> {
public:
    // folder: the root of the loose definition files (a backslash is added
    // when missing); empty for a reader of archive members and added texts.
    explicit CVarrowEXReader(const std::string& folder);

    // Without a folder: nothing, true. The first time: scans the folder.
    // Later: reloads every loose file (a failure is shown per file and makes
    // the result false), then scans again for files that appeared. A file
    // that fails is taken out, so that the scan (this one or a later one,
    // once the file is mended) reads it afresh. Archive members and added
    // texts have no file to read again: they stay as they are.
    bool Reload() override;
    // path without a dot: the top-level tree names of that key's file in
    // place of what the array held. path "key.rest": that file's own list
    // of rest, appended.
    bool GetTreeNames(vant3vm::IVMArray* array, const char* path) override;
    bool GetValueNames(vant3vm::IVMArray* array, const char* path) override;

    // A name is "key" or "key.rest": the key alone is its file's whole tree.
    int GetType(const char* name) override;
    bool Exists(const char* name) override;
    int GetInt(const char* name, int defaultValue) override;
    float GetFloat(const char* name, float defaultValue) override;
    void GetString(IString* out, const char* name, const char* defaultValue) override;
    // The files are the sub-trees; there are no plain values.
    int GetTreeCount() override;
    int GetValueCount() override;
    bool GetTreeName(IString* out, int n) override;
    bool GetValueName(IString* out, int n) override;
    IEXTreeReader* Find(const char* name) override;
    IEXTableReader* GetTable(const char* name) override;
    IEXArrayReader* GetArray(const char* name) override;

    // Creates or replaces the key's file from EX text; false, changing
    // nothing, when the text does not parse.
    bool AddFromText(const std::string& key, const std::string& text);
    // Adds a compiled EX image under a key not present yet; false when the
    // key exists or the image does not load. With a budget, the image is
    // also held to what is left of it (see exfile::SEXLoadBudget).
    bool AddFromMemory(const std::string& key, const void* data, size_t size,
                       exfile::SEXLoadBudget* budget = nullptr);
    // Every definition file below the folder whose key is not present yet;
    // the first file of a folder that parses wins.
    void ScanFolder();

    bool HasKey(const std::string& key) const;
    const std::string& GetFolder() const { return m_folder; }

protected:
    ~CVarrowEXReader() override;

private:
    // Calls ask(file, rest) under the shared lock with the file of the
    // name's key and the rest of the name after the key's dot (empty when
    // there is none); missing() without a file or a name.
    template <class Ask, class Missing>
    auto Resolve(const char* name, Ask ask, Missing missing) const -> decltype(missing());
    // The key's file, or null; the caller holds the lock.
    IEXReader* FindFileLocked(const std::string& lowerKey) const;

    const std::string m_folder;
    mutable std::shared_mutex m_lock;
    struct SFile {
        common::CInterfacePtr<IEXReader> reader;
        // Read from a loose file, which a reload reads again.
        bool loose = false;
    };

    // Keys lowered; the map's order is the order of the sub-tree names.
    std::map<std::string, SFile> m_files;
    // The keys by position, for a walk by position: made at the first name
    // asked for after the files changed (the changes mark it stale under the
    // exclusive lock), so that asking for every name walks the map once.
    // Readers under the shared lock make it under its own lock.
    mutable std::mutex m_orderLock;
    mutable std::vector<const std::string*> m_order;
    mutable bool m_orderStale = true;
};

}  // namespace varrowengine
