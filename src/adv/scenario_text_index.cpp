/*
 * Loads a single function of a scenario file by seeking to its bytes when the file's places are
 * kept, and by reading and listing the whole file otherwise. ParseFunction checks the file's
 * status first, drops an entry that no longer matches it, then takes one of those two paths.
 * m_cost stays the sum of the kept files' costs, so entries leave only through Forget or Clear.
 */
#include "adv/scenario_text_index.h"

#include <string_view>
#include <utility>
#include <vector>

#include "foundation/filesystem.h"

namespace advengine {

namespace {

constexpr size_t kPlaceCost = 96;

// The piece holds the function's place from its line's start on.
bool ParsePiece(const std::string& path, std::string_view piece, const SFunctionPlace& place,
                const std::string& name, CFunctionSyntax& syntax) {
    // The place counts from the file's start and the piece from lineStart: with lineStart 200 and
    // start 204, parsing begins at byte 4.
    return syntax.ParseFilePiece(path, piece, place.start - place.lineStart, place.line, name);
}

// The size is compared again on the opened file, since the offsets hold only for the version that
// was listed.
bool ReadPiece(const std::string& path, int64_t size, const SFunctionPlace& place, std::string& piece) {
    filesystem::CFile file;
    piece.assign(place.end - place.lineStart, '\0');
    return file.Open(path) && static_cast<int64_t>(file.GetSize()) == size &&
           file.Seek(static_cast<uint32_t>(place.lineStart)) &&
           file.Read(piece.data(), static_cast<uint32_t>(piece.size()));
}

}  // namespace

void CScenarioTextIndex::Clear() {
    m_files.clear();
    m_cost = 0;
}

void CScenarioTextIndex::Forget(FileMap::iterator file) {
    m_cost -= file->second.cost;
    m_files.erase(file);
}

bool CScenarioTextIndex::ParseFunction(const std::string& path, const std::string& name, CFunctionSyntax& syntax) {
    syntax.Clear();
    platform::fs::SFileStatus status;
    const bool exists = platform::fs::GetFileStatus(path, status) && !status.isDirectory;
    auto kept = m_files.find(path);
    if (kept != m_files.end() && (!exists || !platform::fs::SameFileVersion(status, kept->second.status))) {
        // Forget erases the entry and so invalidates the iterator, which is why it is set to the
        // end afterwards.
        Forget(kept);
        kept = m_files.end();
    }
    if (!exists) return false;

    if (kept != m_files.end()) {
        const auto found = kept->second.functions.find(name);
        // An unchanged file that lacks the name is answered without being read.
        if (found == kept->second.functions.end()) return false;
        std::string piece;
        if (ReadPiece(path, kept->second.status.size, found->second, piece))
            return ParsePiece(path, piece, found->second, name, syntax);
        // Changed under its unchanged status, or gone: found afresh next time.
        Forget(kept);
        return false;
    }

    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(path, bytes)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SFile file;
    file.status = status;
    for (auto& [function, place] : CFunctionSyntax::ListFunctionPlaces(text)) {
        // The name's length is taken before the name is moved into the map; a 10-byte name costs
        // 106.
        file.cost += kPlaceCost + function.size();
        file.functions.emplace(std::move(function), place);
    }
    const auto found = file.functions.find(name);
    // Parsing comes before the store below, because `found` points into the map that is moved
    // there.
    const bool parsed =
        found != file.functions.end() &&
        ParsePiece(path, text.substr(found->second.lineStart, found->second.end - found->second.lineStart),
                   found->second, name, syntax);
    // A file that changed between its status and its read is read again at
    // the next load rather than kept under a status it no longer has.
    if (static_cast<int64_t>(bytes.size()) == status.size && file.cost <= kMaxScenarioIndexCost) {
        if (m_cost + file.cost > kMaxScenarioIndexCost) Clear();
        m_cost += file.cost;
        m_files.emplace(path, std::move(file));
    }
    return parsed;
}

}  // namespace advengine
