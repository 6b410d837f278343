// Where each function of the scenario texts a debug-mode load looks through
// lies, worked out once a file and again when the file changes (the
// developer edits them while the game runs). A load then reads only the
// lines of its function: reading and scanning a file up to the function at
// every load made loading each function of a file in turn cost the file's
// length squared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "adv/function_syntax.h"
#include "foundation/keyed_hash.h"
#include "platform/fs/file_ops.h"

namespace advengine {

// What the places kept of all files may cost, counted for each function at
// its name and 96 bytes (about a hundred bytes for each ten of text). A file
// whose places would pass it empties the store first; one that passes it
// alone is not kept, and its loads read it whole as before.
inline constexpr size_t kMaxScenarioIndexCost = 64u << 20;

class CScenarioTextIndex {
public:
    // The named function of the file (an internal path) into the syntax, as
    // CFunctionSyntax::ParseFile finds it; false, the syntax cleared, when
    // the file cannot be read or defines no such function.
    bool ParseFunction(const std::string& path, const std::string& name, CFunctionSyntax& syntax);
    void Clear();
    // How many files' places are kept, and what they cost.
    size_t GetFileCount() const { return m_files.size(); }
    size_t GetCost() const { return m_cost; }

private:
    struct SFile {
        // The file as it was when its places were found.
        platform::fs::SFileStatus status;
        common::NameMap<SFunctionPlace> functions;
        size_t cost = 0;
    };
    using FileMap = common::NameMap<SFile>;

    void Forget(FileMap::iterator file);

    FileMap m_files;
    size_t m_cost = 0;
};

}  // namespace advengine
