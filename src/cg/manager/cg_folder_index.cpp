/*
 * Maps base names to the paths of loose picture files and loads a picture, or just its first
 * bytes, by name. AddFolder feeds AddFile, which fills the map; the lookups afterwards only read
 * it. Failures come back as empty results.
 */
#include <algorithm>
#include <vector>

#include "cg/manager/cg_cache.h"
#include "foundation/filesystem.h"
#include "foundation/folder_first_files.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/strings.h"

namespace cgmanager {

void CCGFolderIndex::AddFolder(const std::string& folder) {
    // Each folder's files before its sub-folders'; links to folders are not
    // followed (a link back up would never end), and the walk keeps to the
    // tree walks' depth and entry caps, files counted too.
    for (const std::string& file : filesystem::ListFilesFolderFirst(folder)) AddFile(file);
}

void CCGFolderIndex::AddFile(const std::string& path) {
    std::string key = common::RemoveExtension(common::GetFileName(path));
    // Together with AddFolder's order, this lets a file in the folder itself win over one of the
    // same base name in a sub-folder, whatever their extensions.
    if (m_paths.count(key) != 0) {
        WriteLogString(common::Format(messages::Text(messages::Id::CGDebugFolderDuplicate), key));
        return;
    }
    m_paths.emplace(std::move(key), path);
}

bool CCGFolderIndex::Contains(const std::string& name) const {
    return m_enabled && m_paths.count(common::RemoveExtension(name)) != 0;
}

std::string CCGFolderIndex::FindPath(const std::string& name) const {
    const auto it = m_paths.find(common::RemoveExtension(name));
    return it == m_paths.end() ? std::string() : it->second;
}

SCGLoaded CCGFolderIndex::LoadCG(const std::string& name, IDecodeCG* decoder) const {
    SCGLoaded out;
    // FindPath ignores the enabled flag, so it is tested here; a disabled index gives an empty
    // path and thus an empty result.
    const std::string path = m_enabled ? FindPath(name) : std::string();
    std::vector<uint8_t> bytes;
    if (path.empty() || !decoder || !filesystem::ReadFileAll(path, bytes) || bytes.empty()) return out;
    out.surface.Attach(decoder->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
    // The record is made from the decoded surface, so a failed decode leaves both parts empty.
    if (out.surface.IsValid()) out.info = MakePlainInfo(out.surface.Get(), name);
    return out;
}

common::CInterfacePtr<IMemory> CCGFolderIndex::ReadHead(const std::string& name) const {
    const std::string path = m_enabled ? FindPath(name) : std::string();
    return path.empty() ? common::CInterfacePtr<IMemory>() : ReadFileHead(path);
}

common::CInterfacePtr<IMemory> ReadFileHead(const std::string& path) {
    filesystem::CFile file;
    if (!file.Open(path)) return {};
    // A 300-byte file gives a 300-byte block, a larger one is cut at kCGHeadBytes.
    const uint32_t n = std::min(file.GetSize(), kCGHeadBytes);
    if (n == 0) return {};
    common::CInterfacePtr<IMemory> block(new common::CIMemory());
    // A failed read drops the block, so callers do not get one that is partly filled.
    if (!block->Allocate(static_cast<int>(n)) || !file.Read(block->GetBuffer(), n)) return {};
    return block;
}

}  // namespace cgmanager
