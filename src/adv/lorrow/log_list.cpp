#include "adv/lorrow/log_list.h"

#include <algorithm>

#include "foundation/strings.h"

namespace lorrow {

CLogList::~CLogList() = default;

void CLogList::Clear() {
    m_lines.clear();
    m_lines.push_back(std::make_unique<CLogLine>());
    m_widest = 0;
}

void CLogList::AppendPiece(const std::string& piece) {
    std::string& line = m_lines.back()->text;
    line += piece;
    m_widest = std::max(m_widest, line.size());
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
