/*
 * Collects streamed code-page text into lines and keeps both its memory charge and an index of
 * places inside long lines in step with it. AddText cuts the input into pieces, AppendPiece joins
 * each to the last line, ScanLastLine extends the index over the new bytes, and Trim then lets the
 * oldest text go when the charge passes the limit. They share the rule that a last line always
 * exists and that m_scanned describes that line alone, so whatever starts, shortens or replaces it
 * must reset m_scanned.
 */
#include "adv/lorrow/log_list.h"

#include <algorithm>
#include <utility>

#include "foundation/logline.h"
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
    m_charge = kLineCharge;
}

void CLogList::AppendPiece(const std::string& piece) {
    std::string& line = m_lines.back()->text;
    line += piece;
    m_charge += piece.size();
    m_widest = std::max(m_widest, line.size());
    ScanLastLine();
}

void CLogList::Trim() {
    if (m_charge <= m_limit) return;
    // Going down to three quarters, not just to the limit, leaves room so that the next appends
    // need no trim: a limit of 1024 gives a target of 768.
    const size_t target = m_limit / 4 * 3;
    // Whole lines first, the oldest first; the last one is being written.
    size_t dropped = 0;
    while (dropped + 1 < m_lines.size() && m_charge > target) {
        m_charge -= m_lines[dropped]->text.size() + kLineCharge;
        ++dropped;
    }
    if (dropped > 0) {
        m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(dropped));
        // The places are sorted by line, so those of dropped lines form the front; the rest are
        // renumbered because every kept line moved down by dropped.
        const auto kept = std::find_if(m_places.begin(), m_places.end(),
                                       [&](const SLinePlace& p) { return p.line >= dropped; });
        m_places.erase(m_places.begin(), kept);
        for (SLinePlace& p : m_places) p.line -= dropped;
    }
    if (m_charge > target) {
        // A last line that alone passes the target loses its oldest whole
        // characters, and its places are found afresh from its new start.
        std::string& line = m_lines.back()->text;
        const size_t cut = m_charge - target;
        size_t at = 0;
        // Steps by whole characters, so at may pass cut by one byte rather than leave half a
        // double-byte character at the front.
        while (at < cut && at < line.size())
            at += common::IsLeadByte(static_cast<unsigned char>(line[at])) && at + 1 < line.size() ? 2 : 1;
        line.erase(0, at);
        if (line.capacity() / 2 > line.size()) line.shrink_to_fit();
        m_charge -= at;
        const size_t last = m_lines.size() - 1;
        const auto first = std::find_if(m_places.begin(), m_places.end(),
                                        [&](const SLinePlace& p) { return p.line == last; });
        m_places.erase(first, m_places.end());
        m_scanned = SPlace();
        ScanLastLine();
    }
    if (m_trimTold) return;
    m_trimTold = true;
    WriteLogLine("log viewer: the script's text keeps at most " + std::to_string(m_limit) +
                 " bytes; its oldest lines are let go as it grows");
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
        // A place is kept when a character crosses a multiple of 256 cells; a wide one going from
        // 255 to 257 is remembered at 257.
        if (m_scanned.column / kPlaceSpacing != before / kPlaceSpacing) m_places.push_back({index, m_scanned});
    }
}

CLogList::SPlace CLogList::PlaceBefore(size_t line, size_t column) const {
    // The first place past the line and column, then one back.
    const auto after = std::upper_bound(m_places.begin(), m_places.end(), std::pair(line, column),
                                        [](const std::pair<size_t, size_t>& at, const SLinePlace& p) {
                                            // Orders by line, then column; a place exactly at the
                                            // asked column is not past it and so is the one
                                            // returned.
                                            return at.first != p.line ? at.first < p.line
                                                                      : at.second < p.place.column;
                                        });
    if (after == m_places.begin()) return SPlace();
    const SLinePlace& found = *(after - 1);
    // The place before may belong to an earlier line, and then the walk starts at offset 0.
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
            m_charge += kLineCharge;
            // Trimming at each line feed too keeps one huge text of many lines from growing far
            // past the limit before it is cut.
            Trim();
            continue;
        }
        piece.push_back(static_cast<char>(c));
    }
    AppendPiece(piece);
    Trim();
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
