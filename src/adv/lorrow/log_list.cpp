#include "adv/lorrow/log_list.h"

#include <algorithm>
#include <utility>

#include "foundation/strings.h"

namespace lorrow {

namespace {

// Cells between two remembered places of a line.
constexpr size_t kPlaceSpacing = 256;

}  // namespace

CLogList::~CLogList() = default;

void CLogList::Clear() {
    m_lines.clear();
    m_lines.push_back(std::make_unique<CLogLine>());
    m_widest = 0;
    m_places.clear();
    m_scanned = SPlace();
}

void CLogList::AppendPiece(const std::string& piece) {
    std::string& line = m_lines.back()->text;
    line += piece;
    m_widest = std::max(m_widest, line.size());
    ScanLastLine();
}

void CLogList::ScanLastLine() {
    const std::string& line = m_lines.back()->text;
    const size_t index = m_lines.size() - 1;
    while (m_scanned.offset < line.size()) {
        const bool wide = common::IsLeadByte(static_cast<unsigned char>(line[m_scanned.offset]));
        // A lead byte at the end takes the next piece's first byte with it.
        if (wide && m_scanned.offset + 1 >= line.size()) break;
        const size_t before = m_scanned.column;
        m_scanned.offset += wide ? 2 : 1;
        m_scanned.column += wide ? 2 : 1;
        if (m_scanned.column / kPlaceSpacing != before / kPlaceSpacing) m_places.push_back({index, m_scanned});
    }
}

CLogList::SPlace CLogList::PlaceBefore(size_t line, size_t column) const {
    // The first place past the line and column, then one back.
    const auto after = std::upper_bound(m_places.begin(), m_places.end(), std::pair(line, column),
                                        [](const std::pair<size_t, size_t>& at, const SLinePlace& p) {
                                            return at.first != p.line ? at.first < p.line
                                                                      : at.second < p.place.column;
                                        });
    if (after == m_places.begin()) return SPlace();
    const SLinePlace& found = *(after - 1);
    return found.line == line ? found.place : SPlace();
}

void CLogList::AddText(const std::string& text) {
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (common::IsLeadByte(c)) {
            // A lead byte at the very end stands alone.
            piece.append(text, i, std::min<size_t>(2, text.size() - i));
            ++i;
            continue;
        }
        if (c == '\n') {
            AppendPiece(piece);
            piece.clear();
            m_lines.push_back(std::make_unique<CLogLine>());
            m_scanned = SPlace();
            continue;
        }
        piece.push_back(static_cast<char>(c));
    }
    AppendPiece(piece);
}

std::string CLogList::MakeSaveText() const {
    std::string text;
    for (const auto& line : m_lines) {
        text += line->text;
        text += "\r\n";
    }
    return text;
}

}  // namespace lorrow
