// The breakpoints as the analysis tool and the runtime share them: the text
// file "Zelk\BreakPointFile.txt" under the base folder, five lines a point
// (file name, line + 1, "1" or "0" for enabled, condition, mode), lines
// ended by "\r\n". The tool writes it too, so every field read is outside
// input: a point whose fields make no sense simply resolves to nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelkanalysis {

class CBreakPointFile {
public:
    struct SPoint {
        std::string fileName;
        // 0-based.
        int32_t line = 0;
        bool enabled = false;
        std::string condition;
        int32_t mode = 0;

        bool operator==(const SPoint&) const = default;
    };

    // The file under the base folder.
    CBreakPointFile();
    explicit CBreakPointFile(std::string path) : m_path(std::move(path)) {}

    // Reads the points; no file gives none. False (with no points) when the
    // file exists but cannot be read.
    bool Read();
    // Writes all points atomically; no points give an empty file.
    bool Write() const;

    // Each change reads the file again first, so that what the tool wrote
    // meanwhile is kept, and writes nothing when that read fails. The file
    // never holds two points of one name and line: adding one that is there
    // changes nothing.
    bool AddPoint(const std::string& fileName, int32_t line);
    // The first point of that name (exact) and line.
    bool RemovePoint(const std::string& fileName, int32_t line);
    bool SetPointEnabled(const std::string& fileName, int32_t line, bool enabled);
    bool HasPoint(const std::string& fileName, int32_t line) const;

    const std::string& GetPath() const { return m_path; }
    const std::vector<SPoint>& GetPoints() const { return m_points; }
    // The points as the file holds them.
    static std::vector<SPoint> Parse(const std::string& bytes);
    static std::string Format(const std::vector<SPoint>& points);

private:
    std::vector<SPoint>::iterator FindPoint(const std::string& fileName, int32_t line);

    std::string m_path;
    std::vector<SPoint> m_points;
};

// "<base folder>\Zelk\BreakPointFile.txt".
std::string BreakPointFilePath();

}  // namespace zelkanalysis
