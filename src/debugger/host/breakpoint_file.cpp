#include "debugger/host/breakpoint_file.h"

#include <algorithm>

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"

namespace zelkanalysis {

std::string BreakPointFilePath() {
    filesystem::CFilePath path(common::RemoveSeparator(mainsystem::GetGameFolder()));
    path.AddSeparator();
    path.Append("Zelk");
    path.AddSeparator();
    path.Append("BreakPointFile.txt");
    return path.GetPath();
}

CBreakPointFile::CBreakPointFile() : m_path(BreakPointFilePath()) {}

std::vector<CBreakPointFile::SPoint> CBreakPointFile::Parse(const std::string& bytes) {
    std::vector<SPoint> points;
    std::string text = bytes;
    // "\r\n" ends a line; "\n" alone does too.
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    std::string line;
    // A number is read after its white space, so white space collected
    // before it goes at once: a number that does not read takes the next
    // line with it, and a file of blank lines after one was read again at
    // each, in time that grew with the square of the lines. What is left
    // fails at its first few bytes or reads.
    const auto readNumber = [&line](int* number) {
        const size_t start = line.find_first_not_of(" \t\n\v\f\r");
        line.erase(0, start == std::string::npos ? line.size() : start);
        return common::StringToInt(line, number);
    };
    uint64_t k = 0;
    for (const char c : lf) {
        if (c != '\n') {
            line += c;
            continue;
        }
        int number = 0;
        switch (k % 5) {
        case 0: points.push_back({line, 0, false, std::string(), 0}); break;
        case 1:
            // A number that does not read keeps collecting: the next line's
            // bytes join this one and are read again at its end.
            if (!readNumber(&number)) continue;
            points.back().line = static_cast<int32_t>(static_cast<uint32_t>(number) - 1u);
            break;
        case 2: points.back().enabled = line != "0"; break;
        case 3: points.back().condition = line; break;
        default:
            if (!readNumber(&number)) continue;
            points.back().mode = number;
            break;
        }
        ++k;
        line.clear();
    }
    return points;
}

std::string CBreakPointFile::Format(const std::vector<SPoint>& points) {
    std::string text;
    for (const SPoint& point : points) {
        text += point.fileName + "\r\n";
        text += common::IntToString(static_cast<int32_t>(static_cast<uint32_t>(point.line) + 1u)) + "\r\n";
        text += point.enabled ? "1\r\n" : "0\r\n";
        text += point.condition + "\r\n";
        text += common::IntToString(point.mode) + "\r\n";
    }
    return text;
}

bool CBreakPointFile::Read() {
    m_points.clear();
    platform::fs::SFileStatus status;
    if (!platform::fs::GetFileStatus(m_path, status) || status.isDirectory) return true;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(m_path, bytes)) return false;
    m_points = Parse(std::string(bytes.begin(), bytes.end()));
    return true;
}

bool CBreakPointFile::Write() const {
    const std::string text = Format(m_points);
    return platform::fs::WriteFileAtomic(m_path, text.data(), text.size());
}

std::vector<CBreakPointFile::SPoint>::iterator CBreakPointFile::FindPoint(const std::string& fileName, int32_t line) {
    return std::find_if(m_points.begin(), m_points.end(),
                        [&](const SPoint& p) { return p.line == line && p.fileName == fileName; });
}

bool CBreakPointFile::HasPoint(const std::string& fileName, int32_t line) const {
    return std::any_of(m_points.begin(), m_points.end(),
                       [&](const SPoint& p) { return p.line == line && p.fileName == fileName; });
}

bool CBreakPointFile::AddPoint(const std::string& fileName, int32_t line) {
    if (!Read()) return false;
    if (FindPoint(fileName, line) != m_points.end()) return true;
    m_points.push_back({fileName, line, true, std::string(), 0});
    return Write();
}

bool CBreakPointFile::RemovePoint(const std::string& fileName, int32_t line) {
    if (!Read()) return false;
    const auto found = FindPoint(fileName, line);
    if (found == m_points.end()) return true;
    m_points.erase(found);
    return Write();
}

bool CBreakPointFile::SetPointEnabled(const std::string& fileName, int32_t line, bool enabled) {
    if (!Read()) return false;
    const auto found = FindPoint(fileName, line);
    if (found == m_points.end()) return true;
    found->enabled = enabled;
    return Write();
}

}  // namespace zelkanalysis
