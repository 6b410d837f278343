// The function names of the scenario texts a script asked about, each kept
// for its file as it stands. A script may ask every frame (a menu of a
// text's scenes), and each ask read and scanned the whole file: a megabyte
// of small functions cost tens of milliseconds an ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/file_ops.h"

namespace advengine {

// How many files' names are kept, and what they may cost together (each
// name counted at its bytes and a string's own size); a file whose names
// cost more alone is read at every ask, as before.
inline constexpr size_t kKeptFunctionNameLists = 16;
inline constexpr size_t kMaxFunctionNameListsCost = 32u << 20;

class CFunctionNameLists {
public:
    using Names = std::shared_ptr<const std::vector<std::string>>;

    explicit CFunctionNameLists(size_t maxCost = kMaxFunctionNameListsCost) : m_maxCost(maxCost) {}

    // The names of the functions of the file (an internal path), in file
    // order, as CFunctionSyntax::ListFunctionNames gives them; never null.
    Names Find(const std::string& path);
    // How many times a file was read.
    size_t GetFilesRead() const { return m_filesRead; }
    size_t GetCost() const { return m_cost; }

private:
    // Kept under what the path finds (the file's device and number, so
    // every spelling of one file shares it) with the file's status, which
    // a file written again changes.
    struct SKept {
        platform::fs::SFileStatus status;
        Names names;
        size_t cost = 0;
    };

    void Forget(std::list<SKept>::iterator kept);

    std::list<SKept> m_kept;  // most recently asked first
    size_t m_maxCost;
    size_t m_cost = 0;
    size_t m_filesRead = 0;
};

}  // namespace advengine
