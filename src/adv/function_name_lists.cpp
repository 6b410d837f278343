/*
 * Answers from a small cache which functions a scenario file holds, and reads and scans the file
 * only when no kept status matches. The list is ordered by use: a hit moves to the front and
 * eviction takes from the back, while m_cost stays the sum of the kept costs. Names are shared
 * pointers to constant lists, so a caller's list outlives its eviction.
 */
#include "adv/function_name_lists.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "adv/function_syntax.h"
#include "foundation/filesystem.h"

namespace advengine {

namespace {

// What a file of no functions, or none at all, gives.
const CFunctionNameLists::Names& NoNames() {
    static const CFunctionNameLists::Names none = std::make_shared<const std::vector<std::string>>();
    return none;
}

size_t NamesCost(const std::vector<std::string>& names) {
    size_t cost = sizeof(std::vector<std::string>);
    for (const std::string& name : names) cost += sizeof(std::string) + name.size();
    return cost;
}

}  // namespace

void CFunctionNameLists::Forget(std::list<SKept>::iterator kept) {
    m_cost -= kept->cost;
    m_kept.erase(kept);
}

CFunctionNameLists::Names CFunctionNameLists::Find(const std::string& path) {
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(path, status) || status.isDirectory)
        return NoNames();
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const SKept& k) {
        return k.status.device == status.device && k.status.inode == status.inode;
    });
    if (kept != m_kept.end()) {
        if (platform::fs::SameFileVersion(kept->status, status)) {
            m_kept.splice(m_kept.begin(), m_kept, kept);
            return kept->names;
        }
        // Dropped before the new read, so a failed read leaves no stale names behind.
        Forget(kept);
    }

    ++m_filesRead;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) return NoNames();
    SKept read;
    read.status = status;
    auto names = std::make_shared<const std::vector<std::string>>(CFunctionSyntax::ListFunctionNamesInText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    read.cost = NamesCost(*names);
    read.names = std::move(names);
    // A file that changed between its status and its read is read again at
    // the next ask rather than kept under a status it no longer has.
    if (static_cast<int64_t>(bytes.size()) != status.size || read.cost > m_maxCost)
        return read.names;
    // Makes room before the insert, so at most 16 lists remain after it. An emptied cache always
    // has room, since read.cost alone was checked against m_maxCost above.
    while (!m_kept.empty() &&
           (m_kept.size() >= kKeptFunctionNameLists || m_cost + read.cost > m_maxCost))
        Forget(std::prev(m_kept.end()));
    m_cost += read.cost;
    m_kept.push_front(std::move(read));
    return m_kept.front().names;
}

}  // namespace advengine
