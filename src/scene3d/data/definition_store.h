// The 3D definition data of all models: the definition files of the loose
// folder (debug mode) and the compiled members of the 3D archive in one
// reader, and an overlay of definition texts that the script sets at run
// time. Its reader list is the MainEXFile library's reader id 1.
//
// The overlay stands in front of the main reader: a key it holds replaces
// that key's file for every lookup through the list, and until the script
// replaces a definition the overlay is empty and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "exdata/ex_create.h"
#include "exdata/ex_interfaces.h"
#include "scene3d/data/varrow_ex_reader.h"

class IQPKFile;

namespace varrowengine {

// The MainEXFile id under which the store publishes its list.
inline constexpr int32_t kDefinitionReaderId = 1;

class CDefinitionStore {
public:
    // folder empty: the archive's members only, and no overlay. Otherwise the
    // loose files first (they win over the archive's members of the same
    // key), then the archive's. Binds the list as reader id 1 on the main
    // thread. archiveBytes: the archive file's size, which bounds what its
    // compiled members make together (exfile::EXLoadBudgetFor; 0: as one
    // image): a member of a hundred bytes may make a million objects, and
    // the store keeps every member it reads.
    CDefinitionStore(IQPKFile* archive, const std::string& folder, uint64_t archiveBytes = 0);
    ~CDefinitionStore();
    CDefinitionStore(const CDefinitionStore&) = delete;
    CDefinitionStore& operator=(const CDefinitionStore&) = delete;

    // For every definition entry the archive lists ("<folder>\<name>.txtex"
    // or ".txt", stored as that name with ".ex" appended) whose folder key
    // the main reader lacks, loads the compiled member; the first member that
    // would pass the archive's bound ends it, reported once a store.
    void LoadArchiveDefinitions(IQPKFile* archive);
    // Nothing when the archive lacks the member; a member that exists but
    // cannot be read is reported; one that does not load is dropped.
    void LoadArchiveMember(IQPKFile* archive, const std::string& key, const std::string& memberName);
    // Puts the text in the overlay under the key and returns the key's tree
    // as the list now answers it; null when the text does not parse or there
    // is no overlay (release mode).
    IEXTreeReader* AddDefinitionText(const std::string& key, const std::string& text);

    IEXReaderList* GetReaderList() const { return m_list.Get(); }
    CVarrowEXReader* GetMainReader() const { return m_main.Get(); }
    CVarrowEXReader* GetOverlayReader() const { return m_overlay.Get(); }
    // The definition tree of a model (its folder key), or null.
    IEXTreeReader* FindTree(const std::string& key) const;

private:
    common::CInterfacePtr<IEXReaderList> m_list;
    common::CInterfacePtr<CVarrowEXReader> m_main;
    common::CInterfacePtr<CVarrowEXReader> m_overlay;
    const uint64_t m_archiveBytes;
    exfile::SEXLoadBudget m_budget;
    bool m_budgetTold = false;
};

}  // namespace varrowengine
