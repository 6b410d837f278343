/*
 * Decodes an image in stages: Analyse checks the header and data blocks, undoes the byte rotation,
 * inflates the body and passes it to ReadRecords. From there ReadValue dispatches on the type
 * code, and the table, array and tree readers call back into it for what they contain, with a
 * depth that grows by one per container. Counts are tested against the remaining bytes and charged
 * through Spend before the objects are created. The counters belong to one image and are reset by
 * Analyse, while the shared limits stay as the caller set them.
 */
#include "exdata/ex_binary_analyser.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "exdata/define_data.h"
#include "exdata/define_factory.h"
#include "exdata/define_table.h"
#include "exdata/define_tree.h"
#include "exdata/define_type.h"
#include "exdata/parse_log.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace exfile {

using fileimage::CFileImageAnalyser;
using messages::Id;

namespace {

// The fewest bytes each kind of entry can take, to refuse a count that the
// rest of the body could never hold before looping over it.
constexpr int64_t kMinValueBytes = 4;
// Type code, then the value. The smallest value is 4 bytes: an int, a float or the length of an
// empty string.
constexpr int64_t kMinCellBytes = 4 + kMinValueBytes;
// Type code, 4 bytes that ReadArray skips, then the value.
constexpr int64_t kMinElementBytes = 8 + kMinValueBytes;
// Type, name length, default flag and key flag, with an empty name and no default.
constexpr int64_t kMinColumnBytes = 16;
// A leaf without a value: the value flag and a child count of 0.
constexpr int64_t kMinNodeBytes = 8;
constexpr int64_t kMinChildBytes = 4 + kMinNodeBytes;

// Dividing avoids the overflow that multiplying two large numbers could cause. With 100 bytes left
// and 12 for each, 8 entries pass and 9 are refused. Zero and negative counts pass, as the loops
// over them then run no times.
bool Fits(const CFileImageAnalyser& in, int64_t count, int64_t each) {
    return count <= 0 || count <= static_cast<int64_t>(in.GetRemaining()) / each;
}

// A length-prefixed name: the bytes before the first 0 among the L bytes.
bool ReadName(CFileImageAnalyser& in, std::string& name) {
    int32_t length = 0;
    if (!in.ReadInt32(length) || length < 0) return false;
    return in.ReadFixedString(name, static_cast<size_t>(length));
}

}  // namespace

// The result lies in 0 to 7. 0x07 has 3 set bits, which is odd, so it gives 5, and rotating it
// right by 5 yields 0x38, again with 3 bits. 0xFF has 8 and gives 0.
int ScrambleRotation(uint8_t byte) {
    const int bits = std::popcount(byte);
    return (bits % 2 == 0) ? bits % 8 : 8 - bits;
}

void DescrambleEXData(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) data[i] = std::rotr(data[i], ScrambleRotation(data[i]));
}

void CEXBinaryAnalyser::Log(const std::string& message) {
    if (m_log) m_log->AppendLogMessage(message);
}

// The image's own cap is tested first, so m_passedShared is set only when the shared limit alone
// stood in the way. Comparing n with what is left, instead of adding it to m_created, keeps a huge
// n from overflowing.
bool CEXBinaryAnalyser::Spend(int64_t n) {
    if (n <= 0) return true;
    if (n > kMaxCreatedObjects - m_created) return false;
    if (n > m_sharedObjects - m_created) {
        m_passedShared = true;
        return false;
    }
    m_created += n;
    return true;
}

bool CEXBinaryAnalyser::Analyse(const void* data, size_t size, CDefineDataFactory& set) {
    if (!data || size == 0) return false;
    m_emptyRows = 0;
    m_created = 0;
    m_unpacked = 0;
    m_passedShared = false;
    CFileImageAnalyser in(data, size);

    // Header block.
    std::string tag;
    int32_t headerLength = 0;
    // With 8 bytes present the next two reads cannot run short, so their results are not tested.
    if (in.GetRemaining() < 8) return (Log(messages::Text(Id::ExBinaryHeaderReadFailed)), false);
    in.ReadFixedString(tag, 4);
    in.ReadInt32(headerLength);
    if (headerLength < 0 || static_cast<size_t>(headerLength) > in.GetRemaining())
        return (Log(messages::Text(Id::ExBinaryHeaderReadFailed)), false);
    const auto* headerStart = static_cast<const uint8_t*>(data) + (size - in.GetRemaining());
    // A reader of its own confines the header fields to the H declared bytes: a short header fails
    // instead of running on into the data block. The outer reader skips all H bytes, which passes
    // over anything after the record count.
    CFileImageAnalyser header(headerStart, static_cast<size_t>(headerLength));
    in.Skip(static_cast<size_t>(headerLength));
    std::string format;
    int32_t version = 0;
    int32_t recordCount = 0;
    if (!header.ReadFixedString(format, 4) || format != "EXTF") return false;
    if (!header.ReadInt32(version) || version != 1) return false;
    if (!header.ReadInt32(recordCount)) return false;

    // Data block.
    int32_t packedLength = 0;
    // U is bounded by P: 100 packed bytes allow at most 103,200 unpacked ones, and P = 0 allows
    // only U = 0.
    int32_t unpackedLength = 0;
    if (in.GetRemaining() < 8) return (Log(messages::Text(Id::ExBinaryDataReadFailed)), false);
    in.ReadFixedString(tag, 4);
    in.ReadInt32(packedLength);
    // The check above covers only 8 of the 12 bytes, so this third read needs its own test.
    if (!in.ReadInt32(unpackedLength)) return false;
    if (packedLength < 0 || static_cast<size_t>(packedLength) > in.GetRemaining())
        return (Log(messages::Text(Id::ExBinaryDataReadFailed)), false);
    // The declared size is allocated up front, so it must be one that the
    // packed bytes could really produce.
    if (unpackedLength < 0 || unpackedLength > kMaxUnpackedSize ||
        unpackedLength > kMaxUnpackRatio * static_cast<int64_t>(packedLength))
        return false;
    // Tested after the image's own caps and before the body is allocated. A body refused here
    // leaves m_unpacked at 0, so the caller's budget is not charged for it.
    if (unpackedLength > m_sharedBodyBytes) {
        m_passedShared = true;
        return false;
    }
    // Recorded before inflating, so a stream that fails to inflate still counts for its full
    // declared size.
    m_unpacked = unpackedLength;

    // Copied because the rotation is undone in place and the caller's data is const.
    std::vector<uint8_t> packed(static_cast<size_t>(packedLength));
    if (packedLength > 0) in.ReadBytes(packed.data(), packed.size());
    DescrambleEXData(packed.data(), packed.size());

    common::CInterfacePtr<IDecompressor> inflater = quibb::CreateZlibDecompressor();
    if (!inflater.IsValid()) return false;
    std::vector<uint8_t> body(static_cast<size_t>(unpackedLength));
    if (!inflater->Decompress(body.data(), unpackedLength, packed.data(), packedLength)) return false;
    packed = {};

    CFileImageAnalyser records(body.data(), body.size());
    return ReadRecords(records, recordCount, set);
}

// A count of zero or less reads nothing and succeeds. Bytes left over after the last record are
// not looked at.
bool CEXBinaryAnalyser::ReadRecords(CFileImageAnalyser& in, int32_t count, CDefineDataFactory& set) {
    for (int32_t i = 0; i < count; ++i) {
        if (in.GetRemaining() < 8) return (Log(messages::Text(Id::ExBinaryDataReadFailed)), false);
        int32_t type = 0;
        int32_t recordSize = 0;
        in.ReadInt32(type);
        in.ReadInt32(recordSize);
        // The size is only checked, never used to skip.
        if (recordSize == 0) return false;
        if (recordSize > 0 && static_cast<size_t>(recordSize) > in.GetRemaining())
            return (Log(messages::Text(Id::ExBinaryDataReadFailed)), false);
        std::string name;
        if (!ReadName(in, name)) return false;
        // Looks in the whole set, so a name that an earlier load put there is refused as well as
        // one repeated within the image. It has to precede GetOrCreate, after which the name would
        // be found every time.
        if (set.FindExact(name)) return (Log(messages::Text(Id::ExDuplicateDefinition)), false);
        // An exhausted budget leaves data null and is reported like an unreadable value, under the
        // definition's name.
        CDefineData* data = Spend(2) ? set.GetOrCreate(name, -1) : nullptr;
        if (!data || !ReadValue(in, type, *data, 0))
            return (Log(common::Format(messages::Text(Id::ExBinaryValueReadFailed), name)), false);
    }
    return true;
}

// The depth is the number of containers around the value. At 64 a plain value is still read, but a
// table, array or tree is refused. None, TreeNode and unknown codes end in the default case and
// fail the load.
bool CEXBinaryAnalyser::ReadValue(CFileImageAnalyser& in, int32_t type, CDefineData& target, int depth) {
    switch (static_cast<EDefineType>(type)) {
        case EDefineType::Int: {
            int32_t value = 0;
            if (!in.ReadInt32(value)) return false;
            target.SetInt(value);
            return true;
        }
        case EDefineType::Float: {
            float value = 0;
            if (!in.ReadFloat(value)) return false;
            target.SetFloat(value);
            return true;
        }
        case EDefineType::String: {
            std::string text;
            if (!ReadName(in, text)) return false;
            target.SetStringValue(text);
            return true;
        }
        case EDefineType::Table: return depth < kMaxNestingDepth && ReadTable(in, target, depth + 1);
        case EDefineType::Array: return depth < kMaxNestingDepth && ReadArray(in, target, depth + 1);
        case EDefineType::Tree: {
            if (depth >= kMaxNestingDepth) return false;
            // A tree is preceded by a name that has to be read to reach the root node, though
            // nothing uses it.
            std::string unused;
            if (!ReadName(in, unused) || !Spend(1)) return false;
            CDefineDataTree* tree = target.CreateTree();
            return ReadNode(in, *tree, depth + 1);
        }
        default: return false;
    }
}

bool CEXBinaryAnalyser::ReadTable(CFileImageAnalyser& in, CDefineData& target, int depth) {
    if (!Spend(1)) return false;
    CDefineDataTable* table = target.CreateTable();
    CFormatDataList& columns = table->GetColumns();

    int32_t columnCount = 0;
    if (!in.ReadInt32(columnCount) || !Fits(in, columnCount, kMinColumnBytes) || !Spend(columnCount)) return false;
    for (int32_t i = 0; i < columnCount; ++i) {
        int32_t columnType = 0;
        std::string name;
        int32_t defaultFlag = 0;
        int32_t keyFlag = 0;
        if (!in.ReadInt32(columnType) || !ReadName(in, name) || !in.ReadInt32(defaultFlag) || !in.ReadInt32(keyFlag))
            return false;
        // Tested before FindOrAdd, which would hand back the existing column and let this one
        // overwrite its settings.
        if (columns.Contains(name)) return false;
        // A table has at most one key column. Only a flag of exactly 1 marks a key, as with
        // defaults.
        if (keyFlag == 1 && columns.HasKey()) return false;
        CFormatData* column = columns.FindOrAdd(name);
        column->type = columnType;
        column->hasDefault = defaultFlag == 1;
        column->isKey = keyFlag == 1;
        if (!column->hasDefault) continue;
        // The column's own type decides how the default is stored, so only int, float and string
        // columns can have one.
        switch (static_cast<EDefineType>(columnType)) {
            case EDefineType::Int: {
                int32_t value = 0;
                if (!in.ReadInt32(value)) return false;
                column->SetIntDefault(value);
                break;
            }
            case EDefineType::Float: {
                float value = 0;
                if (!in.ReadFloat(value)) return false;
                column->SetFloatDefault(value);
                break;
            }
            case EDefineType::String: {
                std::string text;
                if (!ReadName(in, text)) return false;
                column->SetStringDefault(text);
                break;
            }
            default: return false;
        }
    }

    // The cell count is per row. With 3 cells a row takes at least 24 bytes, so 100 remaining
    // bytes admit 4 rows. Each row is charged as one object plus its cells: 4 such rows cost 16.
    // Whatever nested cells contain is charged separately as it is read.
    int32_t rowCount = 0;
    int32_t cellCount = 0;
    if (!in.ReadInt32(rowCount) || !in.ReadInt32(cellCount)) return false;
    if (cellCount > 0) {
        if (!Fits(in, rowCount, kMinCellBytes * cellCount)) return false;
    } else if (rowCount > 0) {
        // Summed over all tables of the image, since many small tables could otherwise each stay
        // below the limit.
        m_emptyRows += rowCount;
        if (m_emptyRows > kMaxEmptyRows) return false;
    }
    // Both counts fit the body, so their product fits 64 bits.
    if (rowCount > 0 && !Spend(int64_t(rowCount) * (1 + std::max(cellCount, 0)))) return false;
    for (int32_t r = 0; r < rowCount; ++r) {
        CDefineDataArray* row = table->AddRow();
        for (int32_t c = 0; c < cellCount; ++c) {
            int32_t cellType = 0;
            if (!in.ReadInt32(cellType)) return false;
            if (!ReadValue(in, cellType, *row->AddElement(-1), depth)) return false;
        }
    }
    // Comes last because the index needs the finished rows; if it cannot be built, the table
    // fails.
    return table->BuildKeyIndex(m_log, target.GetName());
}

bool CEXBinaryAnalyser::ReadArray(CFileImageAnalyser& in, CDefineData& target, int depth) {
    if (!Spend(1)) return false;
    CDefineDataArray* array = target.CreateArray();
    int32_t count = 0;
    if (!in.ReadInt32(count) || !Fits(in, count, kMinElementBytes) || !Spend(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t elementType = 0;
        // The 4 bytes after the type are stepped over without being used, but they must be
        // present.
        if (!in.ReadInt32(elementType) || !in.Skip(4)) return false;
        if (!ReadValue(in, elementType, *array->AddElement(-1), depth)) return false;
    }
    return true;
}

// Layout: value flag, optional value, child count, then each child's name and node. Values and
// child nodes share one depth, so a tree held in a node's value continues the count instead of
// starting again at zero.
bool CEXBinaryAnalyser::ReadNode(CFileImageAnalyser& in, CDefineDataTree& node, int depth) {
    int32_t hasValue = 0;
    if (!in.ReadInt32(hasValue)) return false;
    if (hasValue == 1) {
        int32_t valueType = 0;
        int32_t valueSize = 0;
        std::string unused;
        if (!in.ReadInt32(valueType) || !in.ReadInt32(valueSize) || valueSize == 0 || !ReadName(in, unused) ||
            !Spend(1))
            return false;
        // Logs the node's name first; ReadRecords then adds the definition's name as the failure
        // travels up.
        if (!ReadValue(in, valueType, *node.GetOrCreateValue(-1), depth))
            return (Log(common::Format(messages::Text(Id::ExBinaryValueReadFailed), node.GetName())), false);
    }
    int32_t childCount = 0;
    if (!in.ReadInt32(childCount) || !Fits(in, childCount, kMinChildBytes) || !Spend(childCount)) return false;
    for (int32_t i = 0; i < childCount; ++i) {
        std::string name;
        if (!ReadName(in, name)) return false;
        // Tested inside the loop, so a node at the greatest depth is accepted as long as it has no
        // children.
        if (depth >= kMaxNestingDepth) return false;
        if (!ReadNode(in, *node.AddChild(name), depth + 1)) return false;
    }
    return true;
}

}  // namespace exfile
