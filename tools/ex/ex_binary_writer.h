// Writes EX binary images: definitions holding ints, floats, strings, tables,
// arrays and trees nested in any way, packed with zlib and scrambled as the
// reader expects. Every length, count and size the format stores can be
// overridden, and raw bytes can stand in for any part, so that tests can
// build the broken images a reader must refuse.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace extools {

struct SEXColumn;
struct SEXNode;

// One value. The type code decides which members are written; a code outside
// 1 to 6 writes rawBytes after it instead.
struct SEXValue {
    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    // Table.
    std::vector<SEXColumn> columns;
    std::vector<std::vector<SEXValue>> rows;
    // Array.
    std::vector<SEXValue> elements;
    // Tree: the stored tree name (never read back) and the root node.
    std::string treeName;
    std::shared_ptr<SEXNode> root;
    std::string rawBytes;

    // Overrides of what the writer would store.
    std::optional<int32_t> lengthOverride;     // string length
    std::optional<int32_t> countOverride;      // column count, element count
    std::optional<int32_t> rowCountOverride;   // table row count
    std::optional<int32_t> cellCountOverride;  // table cells per row (default: the first row's size)

    static SEXValue Int(int32_t value);
    static SEXValue Float(float value);
    static SEXValue String(std::string text);
    static SEXValue Table(std::vector<SEXColumn> columns, std::vector<std::vector<SEXValue>> rows);
    static SEXValue Array(std::vector<SEXValue> elements);
    static SEXValue Tree(SEXNode root);
    // type followed by these bytes as the value.
    static SEXValue Raw(int32_t type, std::string bytes);
};

struct SEXColumn {
    int32_t type = 0;
    std::string name;
    // Stored as written: 1 means yes to the reader, anything else no.
    int32_t defaultFlag = 0;
    int32_t keyFlag = 0;
    // Written in the form of `type` when defaultFlag is 1.
    SEXValue defaultValue;

    static SEXColumn Plain(int32_t type, std::string name);
    static SEXColumn Key(int32_t type, std::string name);
    static SEXColumn WithDefault(std::string name, SEXValue value);
};

struct SEXChild;

struct SEXNode {
    // Null: a sub-tree without a value of its own.
    std::shared_ptr<SEXValue> value;
    // The name stored with the value (never read back) and its size field.
    std::string valueName;
    int32_t valueSize = 4;
    std::vector<SEXChild> children;

    std::optional<int32_t> valueFlagOverride;
    std::optional<int32_t> childCountOverride;

    // Appends a child and returns this node, for chaining.
    SEXNode& Add(std::string name, SEXNode child);
    // A child that holds a value.
    SEXNode& AddValue(std::string name, SEXValue value);
    static SEXNode WithValue(SEXValue value);
};

struct SEXChild {
    std::string name;
    SEXNode node;
};

// One top-level definition.
struct SEXRecord {
    std::string name;
    SEXValue value;
    // S: by default the bytes after it up to the end of the record.
    std::optional<int32_t> sizeOverride;
    std::optional<int32_t> nameLengthOverride;
};

// Everything outside the records.
struct SEXImageOptions {
    std::string headerTag = "HEAD";
    std::optional<int32_t> headerLengthOverride;
    std::string formatTag = "EXTF";
    int32_t version = 1;
    std::optional<int32_t> recordCountOverride;
    // Bytes after N inside the header body, which the reader ignores.
    std::string headerExtra;
    std::string dataTag = "DATA";
    std::optional<int32_t> packedLengthOverride;
    std::optional<int32_t> unpackedLengthOverride;
    // Written in place of the packed stream (before scrambling).
    std::optional<std::string> packedOverride;
    // Written in place of the records (before packing).
    std::optional<std::string> bodyOverride;
    // Bytes after the records, packed with them.
    std::string bodyTrailer;
    // Bytes after the packed body, which the reader ignores.
    std::string imageTrailer;
    bool scramble = true;
    // As the runtime's compressors: 0 default, 1 fastest, 2 smallest, 3 stored.
    unsigned compressorKind = 2;
};

// Rotates each byte left by the amount the reader rotates it right.
void ScrambleEXData(uint8_t* data, size_t size);

class CEXBinaryWriter {
public:
    CEXBinaryWriter() = default;
    virtual ~CEXBinaryWriter() = default;

    SEXRecord& Add(std::string name, SEXValue value);
    std::vector<SEXRecord>& Records() { return m_records; }
    const std::vector<SEXRecord>& Records() const { return m_records; }
    SEXImageOptions& Options() { return m_options; }

    // The unpacked body: the records and the trailer.
    std::string BuildBody() const;
    // The whole image; empty only when packing fails.
    std::string Build() const;
    // The image to a native path; false when it cannot be written.
    bool WriteFile(const std::string& nativePath) const;

private:
    std::vector<SEXRecord> m_records;
    SEXImageOptions m_options;
};

}  // namespace extools
