/*
 * Keeps the activities by name, builds them from text or template files, and saves and restores
 * them all. The entries are owned by a list in order of adding, and a name index points into it,
 * so adding and erasing must change both. A new activity is built in a local object and moved into
 * the table only once its build has succeeded, so a failed one leaves no entry. Save and Load go
 * through the same fields in the same order, and Load reads each template file again to bring the
 * components back.
 */
#include "parts/core/activity_table.h"

#include <algorithm>

#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/named_path.h"
#include "parts/core/activity_files.h"
#include "parts/core/activity_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_scene.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// Does nothing when the activity has no root or the root has left the scene. The name is tested
// first because the number of an unregistered name is 0, which would otherwise be looked up in the
// scene.
void NameRoot(const CActivityData& data, CGUIScene& scene, const std::string& debugName) {
    if (!data.IsNameRegistered(RootComponentName())) return;
    if (const std::shared_ptr<CGUIComponent> root = scene.FindComponent(data.GetComponentNumber(RootComponentName())))
        root->SetDebugName(debugName);
}

}  // namespace

// The entry lives in its own heap object, so the pointer stays good while other activities are
// added or erased. It ends when this one is erased or the table is cleared.
SActivityEntry* CActivityTable::Find(const std::string& name) {
    const auto at = m_byName.find(name);
    return at == m_byName.end() ? nullptr : &at->second->entry;
}

const SActivityEntry* CActivityTable::Find(const std::string& name) const {
    const auto at = m_byName.find(name);
    return at == m_byName.end() ? nullptr : &at->second->entry;
}

bool CActivityTable::Erase(const std::string& name) {
    const auto found = m_byName.find(name);
    if (found == m_byName.end()) return false;
    const SNamedEntry* named = found->second;
    // The index entry goes first, so the index never points at a freed object. The pointer taken
    // above then finds the owner in the list, and the others keep their order.
    m_byName.erase(found);
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                 [named](const auto& entry) { return entry.get() == named; }));
    return true;
}

// Only the table is emptied: unlike Remove, this does not take the components out of the scene.
void CActivityTable::Clear() {
    m_byName.clear();
    m_entries.clear();
}

// The name must be free, which each caller checks. For a taken name emplace would keep the old
// index entry, and the new activity would sit in the list where Find can't reach it.
void CActivityTable::Add(const std::string& name, std::string fileName, CActivityData data) {
    auto named = std::make_unique<SNamedEntry>();
    named->name = name;
    named->entry.fileName = std::move(fileName);
    named->entry.data = std::move(data);
    m_byName.emplace(name, named.get());
    m_entries.push_back(std::move(named));
}

bool CActivityTable::IsNameFree(const std::string& name) const {
    if (!Find(name)) return true;
    WriteLogLine(common::Format(ActivityText(EActivityText::NameTaken), name));
    return false;
}

// A taken name fails without the log line that the two loads write through IsNameFree.
bool CActivityTable::Create(const std::string& name) {
    if (Find(name)) return false;
    Add(name, std::string(), CActivityData());
    return true;
}

bool CActivityTable::LoadFromText(const std::string& name, const std::string& text, CGUIScene* scene,
                                  bool createAll) {
    if (!scene || !IsNameFree(name)) return false;
    CActivityData data;
    if (!data.Load(std::vector<uint8_t>(text.begin(), text.end()), scene, createAll)) return false;
    NameRoot(data, *scene, ActivityText(EActivityText::FromTextName));
    Add(name, std::string(), std::move(data));
    return true;
}

bool CActivityTable::LoadFromFile(const std::string& name, const std::string& file, CGUIScene* scene,
                                  bool createAll) {
    if (!scene || !IsNameFree(name)) return false;
    // The file is read before anything is built, so an unreadable one leaves the scene untouched.
    std::vector<uint8_t> bytes;
    if (!m_files || !m_files->ReadFile(file, bytes)) return false;
    CActivityData data;
    if (!data.Load(bytes, scene, createAll, file)) return false;
    NameRoot(data, *scene, file);
    Add(name, file, std::move(data));
    return true;
}

bool CActivityTable::SaveToFile(const std::string& name, const std::string& path, const CGUIScene* scene) {
    SActivityEntry* entry = Find(name);
    if (!entry || !m_files || !m_files->IsDebugMode()) return false;
    std::string text;
    if (!entry->data.WriteText(text, scene)) return false;
    std::string full;
    if (!filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, full)) return false;
    if (!filesystem::WriteFileWhole(full, text.data(), text.size())) return false;
    // Changed only after the write has succeeded, so a failed save keeps the old template name.
    // From here on a saved state names the new file, in the form the caller gave.
    entry->fileName = path;
    return true;
}

bool CActivityTable::Remove(const std::string& name, CGUIScene* scene, std::vector<int32_t>& tags) {
    SActivityEntry* entry = Find(name);
    if (!entry) return false;
    // Must come before Erase, which frees the entry and with it the names and numbers needed to
    // find the components.
    entry->data.ReleaseComponents(scene, tags);
    return Erase(name);
}

bool CActivityTable::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(int32_t(m_entries.size()));
    for (const auto& named : m_entries) {
        // Marks where this record begins, so the charge covers its bytes alone: from 100 to 340 it
        // is 240.
        const size_t start = maker.GetSize();
        maker.WriteString(named->name);
        maker.WriteString(named->entry.fileName);
        if (!named->entry.data.SaveState(maker)) return false;
        // The template as a load will read it: only a save that counts
        // what its load makes reads it (an activity made empty or from text
        // has none, and no load of it succeeds).
        std::vector<uint8_t> bytes;
        if (IsStateCharging() && m_files && !named->entry.fileName.empty() &&
            m_files->ReadFile(named->entry.fileName, bytes))
            (void)ChargeState(ActivityEntryCharge(int64_t(maker.GetSize() - start), int64_t(bytes.size()),
                                                  named->entry.data.ReloadCharge(bytes)));
    }
    return true;
}

bool CActivityTable::Load(fileimage::CFileImageAnalyser& reader, CGUIScene* scene) {
    // The old entries go before anything is read, and a failure further down keeps those loaded so
    // far, so after false the table may be empty or partly filled.
    Clear();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // A count of 0 or less gives an empty table and success.
    for (int32_t i = 0; i < count; ++i) {
        const size_t start = reader.GetRemaining();
        CStateRecordRoom room(reader, [](int64_t, int64_t bytes) { return ActivityEntryCharge(bytes, 0, 0); });
        std::string name;
        std::string file;
        // A name that comes twice fails the whole load, which also keeps Add's rule that the name
        // is free.
        if (!reader.ReadString(name) || !reader.ReadString(file) || Find(name)) return false;
        CActivityData data;
        // The saved state must be in place before ReloadCharge and Reload, which go by the names
        // it holds.
        if (!data.LoadState(reader)) return false;
        std::vector<uint8_t> bytes;
        if (!m_files || !m_files->ReadFile(file, bytes)) return false;
        // Every entry reads its template again and may make its components.
        if (!ChargeState(ActivityEntryCharge(int64_t(start - reader.GetRemaining()), int64_t(bytes.size()),
                                             data.ReloadCharge(bytes))))
            return false;
        if (!data.Reload(bytes, scene)) return false;
        Add(name, file, std::move(data));
    }
    return true;
}

}  // namespace partsengine
