// The log viewer's text: lines of code-page text, never none, and the widest
// line in bytes since the last clear (the horizontal scroll range).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lorrow {

class CLogLine {
public:
    explicit CLogLine(std::string text_ = std::string()) : text(std::move(text_)) {}
    virtual ~CLogLine() = default;
    std::string text;
};

class CLogList {
public:
    CLogList() { Clear(); }
    virtual ~CLogList();

    // Appends the text to the last line; a line feed (dropped) starts a new
    // line. A double-byte character is taken whole, so its second byte is
    // never a line feed; carriage returns stay as text.
    void AddText(const std::string& text);
    // One empty line, widest 0.
    void Clear();

    size_t GetLineCount() const { return m_lines.size(); }
    const std::string& GetLine(size_t index) const { return m_lines[index]->text; }
    size_t GetWidest() const { return m_widest; }
    // Every line followed by "\r\n", the last one too.
    std::string MakeSaveText() const;

private:
    void AppendPiece(const std::string& piece);

    std::vector<std::unique_ptr<CLogLine>> m_lines;
    size_t m_widest = 0;
};

}  // namespace lorrow
