#include "tools/ex/ex_limit_images.h"

#include <algorithm>
#include <utility>

#include "tools/ex/ex_binary_writer.h"

namespace extools {

namespace {

void AppendLimitInt32(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Type, a record size the reader only checks, and the name.
std::string LimitRecordHead(int32_t type, const std::string& name) {
    std::string out;
    AppendLimitInt32(out, type);
    AppendLimitInt32(out, 1);
    AppendLimitInt32(out, static_cast<int32_t>(name.size()));
    return out + name;
}

// `count` copies of `part`, in a few steps: the images hold millions.
std::string RepeatedLimitPart(const std::string& part, int64_t count) {
    const size_t size = part.size() * static_cast<size_t>(count);
    std::string out = part;
    out.reserve(size);
    while (out.size() < size) out.append(out, 0, std::min(out.size(), size - out.size()));
    return count > 0 ? out : std::string();
}

// As many digits as numbering `count` names from 0 takes.
size_t LimitNameDigits(int32_t count) { return std::to_string(std::max(count - 1, 0)).size(); }

// `count` copies of `part`, the i-th with i written into the `digits` zeros
// from `firstDigit` on: names of one length, so that every copy is the same
// part with other digits, written in place, as the images hold a million.
std::string NumberedLimitParts(const std::string& part, int32_t count, size_t firstDigit, size_t digits) {
    std::string out = RepeatedLimitPart(part, count);
    for (int32_t i = 0; i < count; ++i) {
        char* digit = out.data() + static_cast<size_t>(i) * part.size() + firstDigit + digits;
        for (int32_t rest = i; rest > 0; rest /= 10) *--digit = static_cast<char>('0' + rest % 10);
    }
    return out;
}

constexpr int32_t kLimitIntType = 1;
constexpr int32_t kLimitTableType = 4;
constexpr int32_t kLimitArrayType = 5;
constexpr int32_t kLimitTreeType = 6;

}  // namespace

std::string IntArrayRecord(const std::string& name, int32_t count) {
    std::string out = LimitRecordHead(kLimitArrayType, name);
    AppendLimitInt32(out, count);
    std::string element;
    AppendLimitInt32(element, kLimitIntType);
    AppendLimitInt32(element, 0);  // not read
    AppendLimitInt32(element, 7);
    return out + RepeatedLimitPart(element, count);
}

std::string IntTableRecord(const std::string& name, int32_t rows, int32_t cells) {
    std::string out = LimitRecordHead(kLimitTableType, name);
    AppendLimitInt32(out, 0);  // columns
    AppendLimitInt32(out, rows);
    AppendLimitInt32(out, cells);
    std::string cell;
    AppendLimitInt32(cell, kLimitIntType);
    AppendLimitInt32(cell, 7);
    return out + RepeatedLimitPart(cell, int64_t(rows) * cells);
}

std::string KeyedTableRecord(const std::string& name, int32_t rows) {
    std::string out = LimitRecordHead(kLimitTableType, name);
    AppendLimitInt32(out, 1);  // columns
    AppendLimitInt32(out, kLimitIntType);
    AppendLimitInt32(out, 1);
    out += "k";
    AppendLimitInt32(out, 0);  // no default
    AppendLimitInt32(out, 1);  // the key
    AppendLimitInt32(out, rows);
    AppendLimitInt32(out, 1);  // cells
    std::string cell;
    AppendLimitInt32(cell, kLimitIntType);
    AppendLimitInt32(cell, 7);
    return out + RepeatedLimitPart(cell, rows);
}

std::string BareTreeRecord(const std::string& name, int32_t count) {
    std::string out = LimitRecordHead(kLimitTreeType, name);
    AppendLimitInt32(out, 0);  // the tree's own name
    AppendLimitInt32(out, 0);  // the root has no value
    AppendLimitInt32(out, count);
    // Each child: an empty name, no value, no children.
    return out + std::string(12 * static_cast<size_t>(count), '\0');
}

std::string ValueTreeRecord(const std::string& name, int32_t count) {
    std::string out = LimitRecordHead(kLimitTreeType, name);
    AppendLimitInt32(out, 0);  // the tree's own name
    AppendLimitInt32(out, 0);  // the root has no value
    AppendLimitInt32(out, count);
    // Each child: an empty name, an int value (its type, a size the reader
    // only checks, an empty name, the int), no children.
    std::string child;
    for (const int32_t field : {0, 1, kLimitIntType, 1, 0, 7, 0}) AppendLimitInt32(child, field);
    return out + RepeatedLimitPart(child, count);
}

std::string IntRecords(const std::string& prefix, int32_t count) {
    const size_t digits = LimitNameDigits(count);
    std::string record = LimitRecordHead(kLimitIntType, prefix + std::string(digits, '0'));
    AppendLimitInt32(record, 7);
    return NumberedLimitParts(record, count, 12 + prefix.size(), digits);
}

std::string ColumnTableRecord(const std::string& name, int32_t columns) {
    std::string out = LimitRecordHead(kLimitTableType, name);
    AppendLimitInt32(out, columns);
    const size_t digits = LimitNameDigits(columns);
    std::string column;
    AppendLimitInt32(column, kLimitIntType);
    AppendLimitInt32(column, static_cast<int32_t>(1 + digits));
    column += "c" + std::string(digits, '0');
    AppendLimitInt32(column, 0);  // no default
    AppendLimitInt32(column, 0);  // not the key
    out += NumberedLimitParts(column, columns, 9, digits);
    AppendLimitInt32(out, 0);  // rows
    AppendLimitInt32(out, 0);  // cells
    return out;
}

CEXBinaryWriter WriterOfBody(std::string body, int32_t records) {
    CEXBinaryWriter writer;
    writer.Options().bodyOverride = std::move(body);
    writer.Options().recordCountOverride = records;
    writer.Options().compressorKind = 1;
    return writer;
}

}  // namespace extools
