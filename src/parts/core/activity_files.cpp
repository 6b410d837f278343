/*
 * Finds an activity template by name and returns its bytes, from a loose file or from the archive.
 * Open comes first: it stores the debug flag and the factory, and with neither set the lookups
 * find nothing. ReadFile stops at the first place that has the name, while Exists asks the same
 * places for a yes or no. Both build loose paths through the same helpers, so they agree on which
 * file a name means.
 */
#include "parts/core/activity_files.h"

#include <algorithm>

#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "parts/core/activity_texts.h"
#include "parts/core/parts_host.h"
#include "platform/fs/file_ops.h"

namespace partsengine {

namespace {

constexpr char kTemplateExtension[] = ".pact";
constexpr char kActivityFolder[] = "Activity";

// <game folder>\DebugData\<debug folder>\Activity
std::string ActivityDebugFolder(void (filesystem::CFilePath::*locate)()) {
    filesystem::CFilePath path;
    (path.*locate)();
    path.AddSeparator();
    path.Append(kActivityFolder);
    return path.GetPath();
}

// An extension in the name is replaced, so "menu" and "menu.txt" both give "menu.pact".
std::string TemplateFileName(const std::string& name) { return common::RemoveExtension(name) + kTemplateExtension; }

// A folder that carries the template's name is no match, so the search goes on to the next place.
bool IsTemplateFile(const std::string& path) {
    platform::fs::SFileStatus status;
    return platform::fs::GetFileStatus(path, status) && !status.isDirectory;
}

}  // namespace

bool CActivityFileManager::Open() {
    // Drops the factory of an earlier call, so a call that gets none does not keep the old one.
    m_factory.Reset();
    m_debug = partsengine::IsDebugMode();
    // Without the archive factory or the start-up settings there is no
    // archive to open: templates then come from the loose files alone.
    IQPKFactory* factory = qpkfactory::GetQPKFactory();
    if (!factory) return true;
    m_factory.Assign(factory);
    auto* ini = mainsystem::GetMainSystem() ? mainsystem::QueryService<IVant0Ini2>(kIID_IVant0Ini2) : nullptr;
    if (!ini) return true;
    const char* codeName = ini->GetCodeName();
    // A null code name becomes an empty one, as a std::string must not be built from null.
    const std::string archive = common::RemoveExtension(codeName ? codeName : "") + qpkfactory::kSuffixParts;
    // A game without templates has no archive.
    if (filesystem::FileExists(archive)) factory->Open(qpkfactory::kSlotParts, archive.c_str());
    return true;
}

// Null without a factory, so both callers test the result before they use it.
IQPKFile* CActivityFileManager::Archive() const {
    IQPKFactory* factory = m_factory.Get();
    return factory ? factory->GetArchive(qpkfactory::kSlotParts) : nullptr;
}

std::string CActivityFileManager::GetFirstDebugPath(const std::string& name) const {
    return common::JoinPathName(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugFirstFolder), TemplateFileName(name));
}

std::string CActivityFileManager::GetLastDebugPath(const std::string& name) const {
    return common::JoinPathName(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugLastFolder), TemplateFileName(name));
}

bool CActivityFileManager::FindInDebugFolder(const std::string& folder, const std::string& name,
                                             std::string& path) const {
    return filesystem::CheckNamedPath(TemplateFileName(name), filesystem::ENamedPathForm::Relative, path, folder) &&
           IsTemplateFile(path);
}

bool CActivityFileManager::FindPlain(const std::string& name, std::string& path) const {
    return filesystem::CheckNamedPath(name, filesystem::ENamedPathForm::Any, path) && IsTemplateFile(path);
}

bool CActivityFileManager::ReadFile(const std::string& name, std::vector<uint8_t>& out) {
    out.clear();
    std::string path;
    if (m_debug && FindInDebugFolder(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugFirstFolder), name, path))
        return filesystem::ReadFileAll(path, out);
    if (ReadFromArchive(name, out)) return true;
    if (m_debug) {
        // Both helpers write to the same path and the || stops at the first success, so path names
        // the file that matched.
        if (FindInDebugFolder(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugLastFolder), name, path) ||
            FindPlain(name, path))
            return filesystem::ReadFileAll(path, out);
    }
    WriteLogLine(common::Format(ActivityText(EActivityText::FileMissing), name));
    return false;
}

// The archive gets the name as given, without the change of extension made for the debug folders.
bool CActivityFileManager::ReadFromArchive(const std::string& name, std::vector<uint8_t>& out) {
    out.clear();
    IQPKFile* archive = Archive();
    if (!archive || !archive->Exists(name.c_str())) return false;
    const common::CInterfacePtr<IMemory> entry(archive->Load(name.c_str()));
    if (!entry.IsValid()) return false;
    const uint8_t* bytes = entry->GetBuffer();
    // A negative size counts as 0: the result is then empty and the call still succeeds. The bytes
    // are copied because the entry is held only until the return.
    out.assign(bytes, bytes + std::max(entry->GetSize(), 0));
    return true;
}

// True does not promise a read: a loose file that is there but unreadable counts here, and
// ReadFile fails on it.
bool CActivityFileManager::Exists(const std::string& name) {
    std::string path;
    if (m_debug &&
        (FindInDebugFolder(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugFirstFolder), name, path) ||
         FindInDebugFolder(ActivityDebugFolder(&filesystem::CFilePath::SetToDebugLastFolder), name, path) ||
         FindPlain(name, path)))
        return true;
    IQPKFile* archive = Archive();
    return archive && archive->Exists(name.c_str());
}

}  // namespace partsengine
