// Reads the compiled binary image of EX data into a definition set.
//
// The image: "HEAD", header length H, header body ("EXTF", version 1, record
// count N, anything more ignored), "DATA", packed length P, unpacked length U,
// then P bytes of one zlib stream whose every byte is rotated (see
// ScrambleRotation). The unpacked body holds N definition records.
//
// A hostile image cannot make the reader allocate without bound or recurse
// without end: U is capped absolutely and relative to P, every count is
// checked against the bytes that could hold it, values nest at most
// kMaxNestingDepth deep, rows that take no bytes are limited per image, and
// so is everything the image makes the reader create (kMaxCreatedObjects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fileimage {
class CFileImageAnalyser;
}

namespace exfile {

class CDefineData;
class CDefineDataFactory;
class CDefineDataTree;
class CParseLog;

// The largest unpacked body an image may declare.
inline constexpr int32_t kMaxUnpackedSize = 64 * 1024 * 1024;
// zlib cannot expand data by more than about this factor.
inline constexpr int64_t kMaxUnpackRatio = 1032;
// Tables, arrays, trees and tree nodes inside one another.
inline constexpr int kMaxNestingDepth = 64;
// Rows of tables whose rows hold no cells take no bytes of the image.
inline constexpr int64_t kMaxEmptyRows = 1 << 20;
// What one image may make the reader create, counted in objects: columns,
// rows, cells, array elements, tree nodes and their values, and the tables,
// arrays and trees of values one each, and definitions two each (each is also
// entered in the set's name map). An object costs up to about 180 bytes
// against 8 to 16 bytes of body, so the body cap alone let a 130 KB image
// build millions of them, a gigabyte and more. 1,048,576 is far beyond a
// game's data (50,000 rows of 20 columns) and keeps an image within what a
// hostile file may cost (256 MB): its body and about 180 MiB of objects.
inline constexpr int64_t kMaxCreatedObjects = int64_t(1) << 20;

// How far a stored byte is rotated: its number of set bits when that is even,
// 8 minus it when odd. Rotating keeps the number of set bits, so the same
// amount undoes it: the reader rotates right, a producer left.
int ScrambleRotation(uint8_t byte);
void DescrambleEXData(uint8_t* data, size_t size);

class CEXBinaryAnalyser {
public:
    explicit CEXBinaryAnalyser(CParseLog* log) : m_log(log) {}
    CEXBinaryAnalyser(const CEXBinaryAnalyser&) = delete;
    CEXBinaryAnalyser& operator=(const CEXBinaryAnalyser&) = delete;
    virtual ~CEXBinaryAnalyser() = default;

    // True when all N records were read. A failure keeps in the set the
    // definitions read before it.
    bool Analyse(const void* data, size_t size, CDefineDataFactory& set);

    // Lower bounds for the body and the objects, which other images read
    // together share; an image failing for one of them tells so.
    void SetSharedLimits(int64_t bodyBytes, int64_t objects) {
        m_sharedBodyBytes = bodyBytes;
        m_sharedObjects = objects;
    }
    bool PassedSharedLimits() const { return m_passedShared; }
    // What the last image unpacked and made, whether it read or not.
    int64_t GetUnpacked() const { return m_unpacked; }
    int64_t GetCreated() const { return m_created; }

private:
    bool ReadRecords(fileimage::CFileImageAnalyser& in, int32_t count, CDefineDataFactory& set);
    bool ReadValue(fileimage::CFileImageAnalyser& in, int32_t type, CDefineData& target, int depth);
    bool ReadTable(fileimage::CFileImageAnalyser& in, CDefineData& target, int depth);
    bool ReadArray(fileimage::CFileImageAnalyser& in, CDefineData& target, int depth);
    bool ReadNode(fileimage::CFileImageAnalyser& in, CDefineDataTree& node, int depth);
    void Log(const std::string& message);
    // Takes n objects from the image's budget before they are created; false
    // (and nothing taken) when the budget cannot cover them.
    bool Spend(int64_t n);

    CParseLog* m_log;
    int64_t m_emptyRows = 0;
    int64_t m_created = 0;
    int64_t m_unpacked = 0;
    int64_t m_sharedBodyBytes = INT64_MAX;
    int64_t m_sharedObjects = INT64_MAX;
    bool m_passedShared = false;
};

}  // namespace exfile
