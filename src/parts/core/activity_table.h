// The activities of one scene by name, each with the template file it came
// from, and the activity record of the scene's GUI state image. Entries are
// kept in the order they were added: listings and saves follow it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/keyed_hash.h"
#include "parts/core/activity_data.h"

namespace partsengine {

class CActivityFileManager;

struct SActivityEntry {
    // Empty for an activity made empty or from text.
    std::string fileName;
    CActivityData data;
};

class CActivityTable {
public:
    explicit CActivityTable(CActivityFileManager* files) : m_files(files) {}
    virtual ~CActivityTable() = default;
    CActivityTable(const CActivityTable&) = delete;
    CActivityTable& operator=(const CActivityTable&) = delete;

    // An empty activity; false when the name is taken.
    bool Create(const std::string& name);
    // Each builds a new activity (a null scene fails); a taken name is
    // logged.
    bool LoadFromText(const std::string& name, const std::string& text, CGUIScene* scene, bool createAll);
    bool LoadFromFile(const std::string& name, const std::string& file, CGUIScene* scene, bool createAll);
    // Debug mode only: the activity's template text, written whole to the
    // path, which becomes its file name.
    bool SaveToFile(const std::string& name, const std::string& path, const CGUIScene* scene);

    SActivityEntry* Find(const std::string& name);
    const SActivityEntry* Find(const std::string& name) const;
    bool Erase(const std::string& name);
    // The activity's components leave the scene (their first user values go
    // to tags) and its entry goes; false without one.
    bool Remove(const std::string& name, CGUIScene* scene, std::vector<int32_t>& tags);
    void Clear();
    size_t GetCount() const { return m_entries.size(); }
    const std::string& GetNameAt(size_t index) const { return m_entries[index]->name; }

    // The activity record of a scene image. A load empties the table first,
    // then reads every template again and reloads it over the restored
    // components; the first failure ends it (what was read stays).
    bool Save(fileimage::CFileImageMaker& maker) const;
    bool Load(fileimage::CFileImageAnalyser& reader, CGUIScene* scene);

private:
    struct SNamedEntry {
        std::string name;
        SActivityEntry entry;
    };
    bool IsNameFree(const std::string& name) const;
    void Add(const std::string& name, std::string fileName, CActivityData data);

    CActivityFileManager* m_files;
    std::vector<std::unique_ptr<SNamedEntry>> m_entries;
    // A saved image lists any number of entries, each looked up before it
    // is added: a scan of the list for each made the load quadratic.
    common::NameMap<SNamedEntry*> m_byName;
};

}  // namespace partsengine
