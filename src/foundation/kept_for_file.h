// What a few files gave, each kept for its file as it stands: under the
// file's device and number, which every spelling of a path that finds it
// shares, with the status a file written again or replaced changes. Asks a
// script may repeat every frame (a size, a failing open) read and parse the
// file once this way rather than at every ask. Holds no lock: its owner's
// serves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/fs/file_ops.h"

namespace filesystem {

template <typename Value>
class CKeptForFile {
public:
    explicit CKeptForFile(size_t most) : m_most(most) {}

    // What was kept for the file, while it stands as it did; null otherwise.
    const Value* Find(const platform::fs::SFileStatus& status) const {
        const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                       [&](const SKept& k) { return platform::fs::SameFileVersion(k.status, status); });
        return kept == m_kept.end() ? nullptr : &kept->value;
    }
    // Replaces what the file had, the oldest file forgotten past the bound.
    void Keep(const platform::fs::SFileStatus& status, Value value) {
        std::erase_if(m_kept, [&](const SKept& k) {
            return k.status.device == status.device && k.status.inode == status.inode;
        });
        if (m_kept.size() >= m_most) m_kept.erase(m_kept.begin());
        m_kept.push_back(SKept{status, std::move(value)});
    }
    void Clear() { m_kept.clear(); }
    size_t Size() const { return m_kept.size(); }

private:
    struct SKept {
        platform::fs::SFileStatus status;
        Value value;
    };

    size_t m_most;
    std::vector<SKept> m_kept;  // oldest first
};

}  // namespace filesystem
