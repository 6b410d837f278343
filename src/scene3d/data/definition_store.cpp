/*
 * Fills one main reader from the loose folder, then from the archive, and publishes the list that
 * searches it. The order settles which definition wins: the archive pass skips a key the main
 * reader already has, and the overlay, at the front of the list, is asked before both. One budget
 * runs through the archive members the store loads, so what they use adds up from call to call.
 */
#include "scene3d/data/definition_store.h"

#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/strings.h"
#include "scene3d/data/resource_texts.h"
#include "scene3d/error_report.h"

namespace varrowengine {

namespace {

constexpr char kCompiledMemberSuffix[] = ".ex";

}  // namespace

CDefinitionStore::CDefinitionStore(IQPKFile* archive, const std::string& folder, uint64_t archiveBytes)
    : m_list(exfile::CreateEXReaderList()),
      m_main(new CVarrowEXReader(folder)),
      m_archiveBytes(archiveBytes),
      m_budget(exfile::EXLoadBudgetFor(archiveBytes)) {
    if (!folder.empty()) {
        m_main->Reload();
        m_overlay.Attach(new CVarrowEXReader(std::string()));
        m_list->AddFront(m_overlay.Get());
    }
    m_list->AddBack(m_main.Get());
    LoadArchiveDefinitions(archive);
    // The published pointer takes a count of its own (kAddRef), since m_list keeps the one it
    // holds.
    mainexfile::SetEXReader(kDefinitionReaderId, common::CInterfacePtr<IEXReader>(m_list.Get(), common::kAddRef));
}

CDefinitionStore::~CDefinitionStore() {
    m_overlay.Reset();
    m_main.Reset();
    m_list.Reset();
}

void CDefinitionStore::LoadArchiveDefinitions(IQPKFile* archive) {
    if (!archive) return;
    const int count = archive->GetEntryCount();
    for (int n = 0; n < count; ++n) {
        common::CStringWrapper entry;
        archive->GetEntryName(&entry, n);
        const std::string name = entry.GetString();
        const std::string extension = common::GetLowerExtension(name);
        if (extension != "txtex" && extension != "txt") continue;
        // The key comes from the entry's folder, not its file name, so once the main reader has
        // it, further definition entries of that folder are skipped.
        const std::string key = common::GetParentFolder(name);
        if (m_main->HasKey(key)) continue;
        LoadArchiveMember(archive, key, name + kCompiledMemberSuffix);
        if (m_budget.passed) break;
    }
}

void CDefinitionStore::LoadArchiveMember(IQPKFile* archive, const std::string& key, const std::string& memberName) {
    // Cleared first, so that afterwards the flag speaks of this member alone; a missing member
    // leaves it false and the caller's loop goes on.
    m_budget.passed = false;
    if (!archive || !archive->Exists(memberName.c_str())) return;
    const common::CInterfacePtr<IMemory> member(archive->Load(memberName.c_str()));
    if (!member.IsValid()) {
        ReportError(common::Format(ResourceText(EResourceText::DefinitionMemberReadFailed), memberName.c_str()));
        return;
    }
    // Silent for a member that loaded, for one that failed for a reason other than the budget, and
    // for a later one past the bound.
    if (m_main->AddFromMemory(key, member->GetBuffer(), static_cast<size_t>(member->GetSize()), &m_budget) ||
        !m_budget.passed || m_budgetTold)
        return;
    m_budgetTold = true;
    ReportError(common::Format(ResourceText(EResourceText::DefinitionsPastTheArchivesBound), memberName.c_str(),
                               static_cast<unsigned long long>(m_archiveBytes)));
}

IEXTreeReader* CDefinitionStore::AddDefinitionText(const std::string& key, const std::string& text) {
    if (!m_overlay.IsValid() || !m_overlay->AddFromText(key, text)) return nullptr;
    return m_list->Find(key.c_str());
}

IEXTreeReader* CDefinitionStore::FindTree(const std::string& key) const { return m_list->Find(key.c_str()); }

}  // namespace varrowengine
