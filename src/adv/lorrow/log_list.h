// The log viewer's text: lines of code-page text, never none, and the widest
// line in bytes since the last clear (the horizontal scroll range). The
// script adds to it for as long as the game runs, a line at every frame if
// it likes, and each line is an object of its own (about 56 bytes for a
// line feed of the script's), so the text keeps a bounded charge: past it
// the oldest whole lines go, and the oldest characters of a last line that
// alone passes it, until three quarters are left; the first time, a log
// line says so. What the window shows still ends with the newest text.
#pragma once

#include <algorithm>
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
    // What the text may hold: each line's bytes and kLineCharge for the line
    // itself. A long session's messages are a few megabytes.
    static constexpr size_t kMaxCharge = size_t(64) << 20;
    static constexpr size_t kLineCharge = 64;
    // Other limits serve tests; a limit is at least 16 lines' charge.
    explicit CLogList(size_t limit = kMaxCharge) : m_limit(std::max(limit, 16 * kLineCharge)) { Clear(); }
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
    // The charge of the lines kept now, at most the limit.
    size_t GetCharge() const { return m_charge; }
    // A place of a line: a byte offset where a character starts and the
    // narrow cells before it (a double-byte character takes two).
    struct SPlace {
        size_t offset = 0;
        size_t column = 0;
    };
    // The last remembered place of the line at or before the column (the
    // line's start when none is): a view scrolled far to the right starts
    // its walk there, not at the line's start.
    SPlace PlaceBefore(size_t line, size_t column) const;
    // Every line followed by "\r\n", the last one too.
    std::string MakeSaveText() const;

private:
    void AppendPiece(const std::string& piece);
    // Past the limit, lets the oldest text go down to three quarters of it.
    void Trim();

    // Remembers the last line's places as it grows: scans its new bytes up
    // to the last whole character.
    void ScanLastLine();

    struct SLinePlace {
        size_t line;
        SPlace place;
    };

    std::vector<std::unique_ptr<CLogLine>> m_lines;
    size_t m_widest = 0;
    // Every kPlaceSpacing cells of every line, in line and column order;
    // only lines that long have any.
    std::vector<SLinePlace> m_places;
    // How far the last line is scanned: a lead byte at its end waits for
    // the byte that completes it.
    SPlace m_scanned;
    size_t m_limit;
    size_t m_charge = 0;
    bool m_trimTold = false;
};

}  // namespace lorrow
