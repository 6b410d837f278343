/*
 * Serialises value structures into an EX image in layers. WriteValue and WriteNode recurse through
 * nested values, BuildBody frames the records, and Build packs and scrambles that body and sets it
 * behind a header. A size that precedes its content is found by writing the content to a temporary
 * image first. An override replaces the stored number and leaves the following bytes alone, so the
 * two may disagree. The factories and Add calls just fill structures, and encoding waits for
 * BuildBody or Build.
 */
#include "tools/ex/ex_binary_writer.h"

#include <bit>
#include <fstream>
#include <utility>

#include "exdata/ex_binary_analyser.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace extools {

namespace {

using fileimage::CFileImageMaker;

void WriteBytes(CFileImageMaker& out, const std::string& bytes) {
    out.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The prefix counts bytes and no terminator follows. With an override of 10, "abc" stores 10 and
// then its three bytes.
void WriteName(CFileImageMaker& out, const std::string& name, std::optional<int32_t> lengthOverride = {}) {
    out.WriteInt32(lengthOverride.value_or(static_cast<int32_t>(name.size())));
    WriteBytes(out, name);
}

// Declared ahead because trees make the two functions mutually recursive: a value may hold a node,
// and a node may hold a value.
void WriteNode(CFileImageMaker& out, const SEXNode& node);

// The value of its type, without the type code.
void WriteValue(CFileImageMaker& out, const SEXValue& value) {
    switch (value.type) {
        case 1: out.WriteInt32(value.intValue); break;
        // Stores the float's bit pattern, not a converted integer: 1.0f goes out as 0x3F800000.
        case 2: out.WriteInt32(std::bit_cast<int32_t>(value.floatValue)); break;
        case 3: WriteName(out, value.stringValue, value.lengthOverride); break;
        case 4: {
            out.WriteInt32(value.countOverride.value_or(static_cast<int32_t>(value.columns.size())));
            for (const SEXColumn& column : value.columns) {
                out.WriteInt32(column.type);
                WriteName(out, column.name);
                out.WriteInt32(column.defaultFlag);
                out.WriteInt32(column.keyFlag);
                // Just the exact value 1 brings a default along. A flag of 2 is stored as it
                // stands with no value after it.
                if (column.defaultFlag == 1) {
                    // The copy takes the column's type, because no type code is written for a
                    // default. An int column given a string default therefore writes that value's
                    // intValue, not its text.
                    SEXValue def = column.defaultValue;
                    def.type = column.type;
                    WriteValue(out, def);
                }
            }
            // The first row sets the cell count for the whole table, but the loop below writes
            // whatever each row holds. Rows of 2 and 3 cells store 2 rows of 2 cells, followed by
            // five cells.
            const int32_t cells = value.rows.empty() ? 0 : static_cast<int32_t>(value.rows.front().size());
            out.WriteInt32(value.rowCountOverride.value_or(static_cast<int32_t>(value.rows.size())));
            out.WriteInt32(value.cellCountOverride.value_or(cells));
            for (const auto& row : value.rows) {
                for (const SEXValue& cell : row) {
                    out.WriteInt32(cell.type);
                    WriteValue(out, cell);
                }
            }
            break;
        }
        case 5: {
            out.WriteInt32(value.countOverride.value_or(static_cast<int32_t>(value.elements.size())));
            for (const SEXValue& element : value.elements) {
                // Written apart first, since the element's type and size go before its bytes.
                CFileImageMaker inner;
                WriteValue(inner, element);
                out.WriteInt32(element.type);
                // Never read: the element's size.
                out.WriteInt32(static_cast<int32_t>(inner.GetSize()));
                out.WriteBytes(inner.GetData(), static_cast<int64_t>(inner.GetSize()));
            }
            break;
        }
        case 6:
            WriteName(out, value.treeName);
            // A null root is written as an empty node: a zero value flag and a zero child count.
            WriteNode(out, value.root ? *value.root : SEXNode());
            break;
        // The bytes go out without a length, so any inner framing must already be in rawBytes.
        default: WriteBytes(out, value.rawBytes); break;
    }
}

void WriteNode(CFileImageMaker& out, const SEXNode& node) {
    // The override changes the flag alone. Whether value bytes follow still depends on the
    // pointer, so a flag forced to 1 on a node without a value is followed directly by the child
    // count.
    out.WriteInt32(node.valueFlagOverride.value_or(node.value ? 1 : 0));
    if (node.value) {
        out.WriteInt32(node.value->type);
        // Taken from the node as set, not measured: a long string still stores 4 unless valueSize
        // is changed.
        out.WriteInt32(node.valueSize);
        WriteName(out, node.valueName);
        WriteValue(out, *node.value);
    }
    out.WriteInt32(node.childCountOverride.value_or(static_cast<int32_t>(node.children.size())));
    for (const SEXChild& child : node.children) {
        WriteName(out, child.name);
        WriteNode(out, child.node);
    }
}

std::string ToString(const CFileImageMaker& image) {
    const auto& bytes = image.GetVector();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

SEXValue SEXValue::Int(int32_t value) {
    SEXValue v;
    v.type = 1;
    v.intValue = value;
    return v;
}

SEXValue SEXValue::Float(float value) {
    SEXValue v;
    v.type = 2;
    v.floatValue = value;
    return v;
}

SEXValue SEXValue::String(std::string text) {
    SEXValue v;
    v.type = 3;
    v.stringValue = std::move(text);
    return v;
}

SEXValue SEXValue::Table(std::vector<SEXColumn> columns, std::vector<std::vector<SEXValue>> rows) {
    SEXValue v;
    v.type = 4;
    v.columns = std::move(columns);
    v.rows = std::move(rows);
    return v;
}

SEXValue SEXValue::Array(std::vector<SEXValue> elements) {
    SEXValue v;
    v.type = 5;
    v.elements = std::move(elements);
    return v;
}

SEXValue SEXValue::Tree(SEXNode root) {
    SEXValue v;
    v.type = 6;
    // The root is held by shared pointer, so copies of this value share one tree, and a change
    // made through one copy shows in the others.
    v.root = std::make_shared<SEXNode>(std::move(root));
    return v;
}

// Meant for codes outside 1 to 6. With a known code WriteValue takes that type's branch and
// ignores the bytes: type 3 would write an empty string.
SEXValue SEXValue::Raw(int32_t type, std::string bytes) {
    SEXValue v;
    v.type = type;
    v.rawBytes = std::move(bytes);
    return v;
}

SEXColumn SEXColumn::Plain(int32_t type, std::string name) {
    SEXColumn c;
    c.type = type;
    c.name = std::move(name);
    return c;
}

SEXColumn SEXColumn::Key(int32_t type, std::string name) {
    SEXColumn c = Plain(type, std::move(name));
    c.keyFlag = 1;
    return c;
}

SEXColumn SEXColumn::WithDefault(std::string name, SEXValue value) {
    // The type must be read before the value is moved into the column below.
    SEXColumn c = Plain(value.type, std::move(name));
    c.defaultFlag = 1;
    c.defaultValue = std::move(value);
    return c;
}

// The child is taken by value, so finish building it first: children added to the caller's own
// copy later do not appear here.
SEXNode& SEXNode::Add(std::string name, SEXNode child) {
    children.push_back({std::move(name), std::move(child)});
    return *this;
}

SEXNode& SEXNode::AddValue(std::string name, SEXValue v) { return Add(std::move(name), WithValue(std::move(v))); }

SEXNode SEXNode::WithValue(SEXValue v) {
    SEXNode node;
    node.value = std::make_shared<SEXValue>(std::move(v));
    return node;
}

void ScrambleEXData(uint8_t* data, size_t size) {
    // The rotation amount comes from the byte before it is changed, and no byte depends on its
    // neighbours or its position.
    for (size_t i = 0; i < size; ++i) data[i] = std::rotl(data[i], exfile::ScrambleRotation(data[i]));
}

// The reference points into the record vector, so set any overrides through it before the next
// Add, which may reallocate the vector and leave it dangling.
SEXRecord& CEXBinaryWriter::Add(std::string name, SEXValue value) {
    m_records.push_back({std::move(name), std::move(value), {}, {}});
    return m_records.back();
}

std::string CEXBinaryWriter::BuildBody() const {
    // Replaces the records but not the trailer. The header still counts m_records unless
    // recordCountOverride is set too.
    if (m_options.bodyOverride) return *m_options.bodyOverride + m_options.bodyTrailer;
    CFileImageMaker body;
    for (const SEXRecord& record : m_records) {
        // Holds what the record size covers: the name and the value, without the type and size
        // fields. A record "a" holding an int gives 4 + 1 + 4 = 9, and takes 17 bytes in all.
        CFileImageMaker rest;
        WriteName(rest, record.name, record.nameLengthOverride);
        WriteValue(rest, record.value);
        body.WriteInt32(record.value.type);
        body.WriteInt32(record.sizeOverride.value_or(static_cast<int32_t>(rest.GetSize())));
        body.WriteBytes(rest.GetData(), static_cast<int64_t>(rest.GetSize()));
    }
    return ToString(body) + m_options.bodyTrailer;
}

std::string CEXBinaryWriter::Build() const {
    const SEXImageOptions& o = m_options;
    const std::string body = BuildBody();

    std::string packed;
    // Skips the compressor, but the given bytes are still scrambled if that option is on, and the
    // stored unpacked length still comes from the body.
    if (o.packedOverride) {
        packed = *o.packedOverride;
    } else {
        common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(o.compressorKind);
        if (!compressor.IsValid()) return {};
        common::CInterfacePtr<IMemory> memory(compressor->Compress(body.data(), static_cast<int>(body.size())));
        if (!memory.IsValid()) return {};
        packed.assign(reinterpret_cast<const char*>(memory->GetBuffer()), static_cast<size_t>(memory->GetSize()));
    }
    // Must follow packing, since the scrambled bytes are the compressed ones. It works in place
    // and keeps the size, so the packed length holds either way.
    if (o.scramble) ScrambleEXData(reinterpret_cast<uint8_t*>(packed.data()), packed.size());

    CFileImageMaker header;
    header.WriteStringBytes(o.formatTag);
    header.WriteInt32(o.version);
    header.WriteInt32(o.recordCountOverride.value_or(static_cast<int32_t>(m_records.size())));
    WriteBytes(header, o.headerExtra);

    CFileImageMaker image;
    image.WriteStringBytes(o.headerTag);
    image.WriteInt32(o.headerLengthOverride.value_or(static_cast<int32_t>(header.GetSize())));
    image.WriteBytes(header.GetData(), static_cast<int64_t>(header.GetSize()));
    image.WriteStringBytes(o.dataTag);
    image.WriteInt32(o.packedLengthOverride.value_or(static_cast<int32_t>(packed.size())));
    // This size includes bodyTrailer, which was packed with the records.
    image.WriteInt32(o.unpackedLengthOverride.value_or(static_cast<int32_t>(body.size())));
    WriteBytes(image, packed);
    WriteBytes(image, o.imageTrailer);
    return ToString(image);
}

bool CEXBinaryWriter::WriteFile(const std::string& nativePath) const {
    const std::string image = Build();
    // Checked before the file is opened, so a packing failure does not truncate an existing file.
    if (image.empty()) return false;
    std::ofstream file(nativePath, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    file.close();
    // Tested after close, so that a failure to flush the last bytes counts as well as a failed
    // open or write.
    return static_cast<bool>(file);
}

}  // namespace extools
