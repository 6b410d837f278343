/*
 * Makes the debugger's values, computes with them and turns them into text. The type code, not the
 * C++ type, decides how a value behaves, and several codes share one category. A binary operator
 * first asks Meet or BothStrings how its operands fit together, then answers a new literal;
 * operands that do not fit give the invalid value, which makes the operators above it invalid too.
 * For the text, ValueText calls StructText and ArrayText, which call it again for each part one
 * level deeper, so the depth sets both the indentation and where the opening of parts stops.
 */
#include "debugger/debugfile/token_result.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "foundation/debug_info.h"
#include "foundation/float_to_int.h"
#include "foundation/format.h"
#include "foundation/strings.h"
#include "platform/text/codepage.h"
#include "vm/value_format.h"

namespace zelkanalysis {

namespace {

// A hostile or broken type record could nest without end; the script's own
// types stay far below this.
constexpr int kMaxTypeLevels = 32;

// Wider elements of an array's text are not padded; numbers, names and
// short texts line up in columns.
constexpr size_t kMaxPaddedWidth = 64;

// Follows only the first sub type, so the result is a chain and not a tree. At level 32 the chain
// is cut: that type keeps its code and name but has no element, and First gives null for it.
STokenType ConvertType(const IDebugFileObjType* type, int level) {
    STokenType out;
    if (!type) return out;
    out.code = type->GetTypeCode();
    const char* name = type->GetTypeNameRef();
    if (name) out.name = name;
    if (level < kMaxTypeLevels) {
        if (const IDebugFileObjType* first = type->GetSubType(0)) out.elements.push_back(ConvertType(first, level + 1));
    }
    return out;
}

bool OneOf(int32_t code, std::initializer_list<int32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Keeps the low 32 bits, so 64-bit results wrap as the script's ints would in 32 bits: 2147483647
// + 1 becomes -2147483648.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Both integral, or one float and the other numeric: the two ways numbers
// meet. Anything else makes the operation invalid.
enum class EMeet { kNone, kInt, kFloat };

// Bools are integral, so true + 1 meets as ints and gives 2. A string meets nothing, not even
// another string; operators that accept two strings must test for them before calling this.
EMeet Meet(const CTokenResult& a, const CTokenResult& b) {
    if (!a.IsValid() || !b.IsValid()) return EMeet::kNone;
    const bool aNumeric = a.IsIntegral() || a.IsFloat();
    const bool bNumeric = b.IsIntegral() || b.IsFloat();
    if ((a.IsFloat() && bNumeric) || (b.IsFloat() && aNumeric)) return EMeet::kFloat;
    if (a.IsIntegral() && b.IsIntegral()) return EMeet::kInt;
    return EMeet::kNone;
}

bool BothStrings(const CTokenResult& a, const CTokenResult& b) {
    return a.IsValid() && b.IsValid() && a.IsString() && b.IsString();
}

// -1, 0 or 1 for a comparison; false when the two cannot be compared.
bool Compare(const CTokenResult& a, const CTokenResult& b, int& order) {
    if (BothStrings(a, b)) {
        // char_traits<char> compares as unsigned bytes, a proper prefix first.
        const int c = a.GetStringValue().compare(b.GetStringValue());
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    switch (Meet(a, b)) {
    case EMeet::kFloat: {
        // An int that meets a float is rounded to float, so the int 16777217 compares equal to the
        // float 16777216.
        const float x = a.ToFloat();
        const float y = b.ToFloat();
        order = x < y ? -1 : (x > y ? 1 : 0);
        // NaN is neither below nor above nor equal.
        if (!(x < y) && !(x > y) && !(x == y)) order = 2;
        return true;
    }
    case EMeet::kInt: {
        const int32_t x = a.ToInt();
        const int32_t y = b.ToInt();
        order = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    default: return false;
    }
}

// The test is given -1, 0 or 1, or 2 when a NaN is involved. Each test must name the orders it
// accepts: order != 0 is then true for a NaN and the other five are false, as in C. A test written
// as order >= 0 would wrongly accept the 2.
template <class Test>
CTokenResult Comparison(const CTokenResult& a, const CTokenResult& b, Test test) {
    int order = 0;
    if (!Compare(a, b, order)) return CTokenResult::Invalid();
    return CTokenResult::BoolLiteral(test(order));
}

// Works on the bit patterns, so -1 & 255 is 255. The result is an int even for two bools: true &
// true shows as 1.
template <class IntOp>
CTokenResult Bitwise(const CTokenResult& a, const CTokenResult& b, IntOp op) {
    if (Meet(a, b) != EMeet::kInt) return CTokenResult::Invalid();
    return CTokenResult::IntLiteral(static_cast<int32_t>(op(static_cast<uint32_t>(a.ToInt()), static_cast<uint32_t>(b.ToInt()))));
}

// The words are converted once, at the first call, and live as long as the process, so the
// reference returned stays good. Members share the word for locals, and an unknown kind gives an
// empty text.
const std::string& KindWord(int32_t kind) {
    static const std::string global = platform::text::Utf8ToCodePageLossy("グローバル変数");
    static const std::string local = platform::text::Utf8ToCodePageLossy("ローカル");
    static const std::string constant = "const";
    static const std::string none;
    switch (kind) {
    case CTokenResult::kGlobal: return global;
    case CTokenResult::kLocal:
    case CTokenResult::kMember: return local;
    case CTokenResult::kConstant: return constant;
    default: return none;
    }
}

// An element can be missing when the type record has none or when the conversion stopped at its
// level limit.
std::string ElementText(const STokenType& type) {
    const STokenType* first = type.First();
    return first ? CTokenResult::TypeText(*first) : std::string("???");
}

std::string NameOr(const STokenType& type, const char* fallback) {
    return type.name.empty() ? std::string(fallback) : type.name;
}

}  // namespace

// ---- types

STokenType STokenType::From(const IDebugFileObjType* type) { return ConvertType(type, 0); }

int32_t CTokenResult::WordCount(const STokenType& type) {
    // Optionals inside optionals share one flag word; the chain is as deep
    // as the type, which the conversion keeps finite.
    const STokenType* t = &type;
    // Counts the flag word of a chain of optionals. It is added only at the innermost 86: for an
    // 86 holding an 86 holding a 10, the outer adds nothing, the inner adds 1, and the 10 returns
    // 1 + 1 = 2.
    int32_t extra = 0;
    for (;;) {
        switch (t->code) {
        case 10: case 11: case 12: case 13: case 20: case 21: case 47: case 63: case 67: case 79: case 80: case 92:
            return extra + 1;
        case 18: case 19: case 51: case 87: case 89: case 93: return extra + 2;
        // The element's code alone decides: 2 words for a 10, 1 for a 12, none for a code in
        // neither list. Nothing below the element is looked at.
        case 82: {
            const STokenType* first = t->First();
            if (!first) return extra;
            if (OneOf(first->code, {10, 11, 47, 82, 86, 92, 100})) return extra + 2;
            if (OneOf(first->code, {12, 13, 63, 79})) return extra + 1;
            return extra;
        }
        case 86: {
            const STokenType* first = t->First();
            if (!first) return extra;
            if (first->code != 86) ++extra;
            t = first;
            continue;
        }
        default: return extra;
        }
    }
}

// ---- made values

CTokenResult CTokenResult::Made(int32_t code) {
    // Page and slot keep their default of -1, because a made value was read from no place.
    CTokenResult value;
    value.m_type.code = code;
    value.m_valid = true;
    return value;
}

// Not marked valid, so every operator refuses it; only its type code tells it from the invalid
// value, and RefEquals looks for that code.
CTokenResult CTokenResult::Null() {
    CTokenResult value;
    value.m_type.code = kNullCode;
    return value;
}

CTokenResult CTokenResult::IntLiteral(int32_t value) {
    CTokenResult made = Made(kIntLiteral);
    made.m_int = value;
    return made;
}

CTokenResult CTokenResult::FloatLiteral(float value) {
    CTokenResult made = Made(kFloatLiteral);
    made.m_float = value;
    return made;
}

CTokenResult CTokenResult::StringLiteral(std::string value) {
    CTokenResult made = Made(kStringLiteral);
    made.m_string = std::move(value);
    return made;
}

CTokenResult CTokenResult::BoolLiteral(bool value) {
    CTokenResult made = Made(kBoolLiteral);
    // Kept in the int field, so a bool can be computed with as 1 or 0.
    made.m_int = value ? 1 : 0;
    return made;
}

// ---- categories and conversions

bool CTokenResult::IsIntegerLike() const { return OneOf(m_type.code, {2, 10, 18, 91, 92, 93}); }
bool CTokenResult::IsBool() const { return OneOf(m_type.code, {47, 48, 51}); }
bool CTokenResult::IsFloat() const { return OneOf(m_type.code, {3, 11, 19}); }
bool CTokenResult::IsString() const { return OneOf(m_type.code, {4, 12, 20}); }
// These codes overlap the other categories: 18 is integer-like as well. Equal therefore compares
// the number such a value holds, while RefEquals compares the page and slot.
bool CTokenResult::IsReference() const { return OneOf(m_type.code, {18, 19, 20, 21, 51, 67, 80, 87, 89, 93}); }

int32_t CTokenResult::ToInt() const {
    if (IsIntegral()) return m_int;
    if (IsFloat()) return common::FloatToInt(m_float);
    // The operators never get here, since Meet and IsIntegral turn strings away first. A text that
    // StringToInt refuses counts as 0.
    if (IsString()) {
        int value = 0;
        return common::StringToInt(m_string, &value) ? value : 0;
    }
    return 0;
}

float CTokenResult::ToFloat() const {
    if (IsIntegral()) return static_cast<float>(m_int);
    if (IsFloat()) return m_float;
    if (IsString()) return vant3vm::ConvertToFloat(m_string);
    return 0.0f;
}

// The bare content, without the quotes and pointer prefix of ValueText. Types outside the four
// categories, structs and arrays among them, give an empty text.
std::string CTokenResult::ToText() const {
    if (IsIntegerLike()) return common::IntToString(m_int);
    if (IsBool()) return m_int != 0 ? "true" : "false";
    if (IsFloat()) return common::FloatToString(m_float);
    if (IsString()) return m_string;
    return std::string();
}

// ---- operations

CTokenResult CTokenResult::Plus() const {
    if (!m_valid) return Invalid();
    if (IsFloat()) return FloatLiteral(m_float);
    // Not a mere copy: a bool or an enum becomes a plain int, so +true is 1.
    if (IsIntegral()) return IntLiteral(ToInt());
    return Invalid();
}

CTokenResult CTokenResult::Negate() const {
    if (!m_valid) return Invalid();
    if (IsFloat()) return FloatLiteral(-m_float);
    // Negated in 64 bits because the most negative int has no positive counterpart in 32; it wraps
    // back to itself.
    if (IsIntegral()) return IntLiteral(Wrap(-int64_t{ToInt()}));
    return Invalid();
}

CTokenResult CTokenResult::LogicalNot() const {
    if (!m_valid) return Invalid();
    // A NaN is not equal to 0, so it counts as true and its negation is false.
    if (IsFloat()) return BoolLiteral(m_float == 0.0f);
    if (IsIntegral()) return BoolLiteral(ToInt() == 0);
    return Invalid();
}

CTokenResult CTokenResult::Complement() const {
    if (!m_valid || !IsIntegral()) return Invalid();
    // A bool is complemented as an int, so ~true is -2 and not false.
    return IntLiteral(static_cast<int32_t>(~static_cast<uint32_t>(ToInt())));
}

CTokenResult CTokenResult::Add(const CTokenResult& other) const {
    // Has to come before Meet, which gives kNone for strings. A string and a number are not
    // joined; that pair is invalid.
    if (BothStrings(*this, other)) return StringLiteral(m_string + other.m_string);
    switch (Meet(*this, other)) {
    case EMeet::kFloat: return FloatLiteral(ToFloat() + other.ToFloat());
    // The left operand is widened first, which makes the whole sum 64 bits wide; a signed overflow
    // in 32 bits would be undefined.
    case EMeet::kInt: return IntLiteral(Wrap(int64_t{ToInt()} + other.ToInt()));
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Subtract(const CTokenResult& other) const {
    switch (Meet(*this, other)) {
    case EMeet::kFloat: return FloatLiteral(ToFloat() - other.ToFloat());
    case EMeet::kInt: return IntLiteral(Wrap(int64_t{ToInt()} - other.ToInt()));
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Multiply(const CTokenResult& other) const {
    switch (Meet(*this, other)) {
    case EMeet::kFloat: return FloatLiteral(ToFloat() * other.ToFloat());
    // The product of two 32-bit ints always fits in 64 bits. 65536 * 65536 is 4294967296, whose
    // low 32 bits are 0.
    case EMeet::kInt: return IntLiteral(Wrap(int64_t{ToInt()} * other.ToInt()));
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Divide(const CTokenResult& other) const {
    switch (Meet(*this, other)) {
    // Only the integer case refuses a zero divisor; in floats 1.0 / 0 gives infinity.
    case EMeet::kFloat: return FloatLiteral(ToFloat() / other.ToFloat());
    case EMeet::kInt: {
        const int32_t x = ToInt();
        const int32_t y = other.ToInt();
        // Both would end the process on the machine's own division.
        if (y == 0 || (x == INT32_MIN && y == -1)) return Invalid();
        // Rounds toward zero: -7 / 2 is -3, and Modulo matches it with -1.
        return IntLiteral(x / y);
    }
    default: return Invalid();
    }
}

CTokenResult CTokenResult::Modulo(const CTokenResult& other) const {
    if (Meet(*this, other) != EMeet::kInt) return Invalid();
    const int32_t x = ToInt();
    const int32_t y = other.ToInt();
    // The most negative int modulo -1 would be 0 in mathematics, but the machine gets it from the
    // division that overflows, so it is refused as in Divide.
    if (y == 0 || (x == INT32_MIN && y == -1)) return Invalid();
    return IntLiteral(x % y);
}

CTokenResult CTokenResult::LeftShift(const CTokenResult& other) const {
    if (Meet(*this, other) != EMeet::kInt) return Invalid();
    // Only the low five bits of the count are used, because a shift by 32 or more, or by a
    // negative count, is undefined: 33 shifts by 1 and -1 by 31. Shifting unsigned lets bits drop
    // off the top without overflow.
    return IntLiteral(static_cast<int32_t>(static_cast<uint32_t>(ToInt()) << (other.ToInt() & 31)));
}

CTokenResult CTokenResult::RightShift(const CTokenResult& other) const {
    if (Meet(*this, other) != EMeet::kInt) return Invalid();
    // The left operand stays signed, so the sign is kept: -8 >> 1 is -4.
    return IntLiteral(ToInt() >> (other.ToInt() & 31));
}

CTokenResult CTokenResult::Equal(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order == 0; });
}

// Operands that cannot be compared, such as a string and an int, give the invalid value here and
// not true.
CTokenResult CTokenResult::NotEqual(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order != 0; });
}

CTokenResult CTokenResult::Less(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order == -1; });
}

CTokenResult CTokenResult::LessEqual(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order == -1 || order == 0; });
}

CTokenResult CTokenResult::Greater(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order == 1; });
}

CTokenResult CTokenResult::GreaterEqual(const CTokenResult& other) const {
    return Comparison(*this, other, [](int order) { return order == 1 || order == 0; });
}

// There is no short cut: Meet needs both operands valid and numeric, so false && an invalid value
// is invalid, not false. Strings are refused as well.
CTokenResult CTokenResult::LogicalAnd(const CTokenResult& other) const {
    switch (Meet(*this, other)) {
    case EMeet::kFloat: return BoolLiteral(ToFloat() != 0.0f && other.ToFloat() != 0.0f);
    case EMeet::kInt: return BoolLiteral(ToInt() != 0 && other.ToInt() != 0);
    default: return Invalid();
    }
}

// As with LogicalAnd, a true left operand does not hide an invalid right one.
CTokenResult CTokenResult::LogicalOr(const CTokenResult& other) const {
    switch (Meet(*this, other)) {
    case EMeet::kFloat: return BoolLiteral(ToFloat() != 0.0f || other.ToFloat() != 0.0f);
    case EMeet::kInt: return BoolLiteral(ToInt() != 0 || other.ToInt() != 0);
    default: return Invalid();
    }
}

CTokenResult CTokenResult::BitAnd(const CTokenResult& other) const {
    return Bitwise(*this, other, [](uint32_t a, uint32_t b) { return a & b; });
}

CTokenResult CTokenResult::BitOr(const CTokenResult& other) const {
    return Bitwise(*this, other, [](uint32_t a, uint32_t b) { return a | b; });
}

CTokenResult CTokenResult::BitNot(const CTokenResult& other) const {
    return Bitwise(*this, other, [](uint32_t a, uint32_t b) { return a ^ b; });
}

// The return value says whether there is an answer, and same holds it. When this returns false,
// same is left untouched.
bool CTokenResult::RefEquals(const CTokenResult& other, bool& same) const {
    if (!IsReference()) return false;
    // Must come before the look at other.m_valid: the null value is itself not valid, so a valid
    // reference compared with null would otherwise count as not comparable.
    if (other.GetTypeCode() == kNullCode) {
        same = !m_valid;
        return true;
    }
    if (m_valid) {
        if (!other.m_valid) return false;
        same = m_page == other.m_page && m_slot == other.m_slot;
        return true;
    }
    // This reference is not valid here; it is the same as another value that is not valid and
    // differs from a valid one.
    same = !other.m_valid;
    return true;
}

// ---- texts

std::string CTokenResult::TypeText(const STokenType& type) {
    // Element types are spelled by recursion through ElementText: a 79 holding an 86 holding a 10
    // gives "array<int?>". The recursion ends because converted types have a limited depth.
    switch (type.code) {
    case 0: return "void";
    case 2: case 10: return "int";
    case 3: case 11: return "float";
    case 4: case 12: return "string";
    case 47: case 48: return "bool";
    case 18: return "ref int";
    case 19: return "ref float";
    case 20: return "ref string";
    case 51: return "ref bool";
    case 5: case 13: case 100: case 101: return NameOr(type, "struct");
    case 21: return "ref " + NameOr(type, "struct");
    case 63: case 64: return NameOr(type, "delegate");
    case 67: return "ref " + NameOr(type, "delegate");
    case 89: return "ref " + NameOr(type, "interface");
    case 91: case 92: return NameOr(type, "enum");
    case 93: return "ref " + NameOr(type, "enum");
    case 78: case 79: return "array<" + ElementText(type) + ">";
    case 80: return "ref array<" + ElementText(type) + ">";
    case 82: case 99: return ElementText(type) + "&";
    case 85: case 86: return ElementText(type) + "?";
    case 87: return "ref " + ElementText(type) + "?";
    default: return "???";
    }
}

std::string CTokenResult::ValueText(int32_t maxDepth, int32_t depth) const {
    if (!m_valid) return "?";
    const int32_t code = m_type.code;
    std::string text;
    // Code 82 stands in both tests and its element decides. For an element of code 10 WordCount
    // gives 2, so page and slot are shown; for one of code 12 it gives 1, so only the page is.
    if (OneOf(code, {18, 19, 51, 87, 93}) || (code == 82 && WordCount(m_type) != 1)) {
        text = common::Format("Pointer(%d, %d) -> ", m_page, m_slot);
    } else if (OneOf(code, {20, 21, 67, 80, 89, 82})) {
        text = common::Format("Pointer(%d) -> ", m_page);
    }
    switch (code) {
    case 2: case 10: case 18: case 91: case 92: case 93: text += common::IntToString(m_int); break;
    case 3: case 11: case 19: text += common::FloatToString(m_float); break;
    // The dots stand outside the closing quote, so a cut text cannot be taken for one that itself
    // ends in dots.
    case 4: case 12: case 20: text += "\"" + m_string + (m_cut ? "\"..." : "\""); break;
    case 47: case 48: case 51: text += m_int != 0 ? "true" : "false"; break;
    case 63: case 67: text += m_int < 0 ? std::string("[]") : common::Format("[%d]", m_int); break;
    case 5: case 13: case 21: case 89: case 100:
        // With maxDepth 1, structs at depths 0 and 1 are opened and those at depth 2 are not. A
        // cut one is not opened at any depth, even if some of its parts were read.
        text += maxDepth < depth || m_cut ? "{...}" : StructText(maxDepth, depth);
        break;
    case 79: case 80: text += maxDepth < depth || m_cut ? "{...}" : ArrayText(maxDepth, depth); break;
    // The target is shown at the same depth, so passing through a reference, or an optional below,
    // uses up no level.
    case 82: case 99: text += m_children.empty() ? std::string("?") : m_children.front().ValueText(maxDepth, depth); break;
    case 86: case 87:
        text += m_children.empty() ? std::string("None()") : "Some(" + m_children.front().ValueText(maxDepth, depth) + ")";
        break;
    default: text += "?"; break;
    }
    return text;
}

std::string CTokenResult::StructText(int32_t maxDepth, int32_t depth) const {
    if (m_children.empty()) return "{ }";
    size_t width = 0;
    // The widest "type name" pair sets the column of the colons; the 1 is the blank between the
    // two.
    for (const CTokenResult& child : m_children) width = std::max(width, child.TypeText().size() + 1 + child.m_name.size());
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    std::string text = "{\n";
    for (const CTokenResult& child : m_children) {
        std::string head = child.TypeText() + " " + child.m_name;
        head.resize(std::max(head.size(), width), ' ');
        text += indent + head + " : " + child.ValueText(maxDepth, depth + 1) + "\n";
    }
    // Brings the closing brace back to the column of the line that opened it. Without the test,
    // depth 0 would compute 0 - 4 in an unsigned type and ask for a huge string.
    if (depth > 0) text += std::string(static_cast<size_t>(depth) * 4 - 4, ' ');
    return text + "}";
}

std::string CTokenResult::ArrayText(int32_t maxDepth, int32_t depth) const {
    if (m_children.empty()) return "{ }";
    std::vector<std::string> texts;
    texts.reserve(m_children.size());
    size_t width = 0;
    for (const CTokenResult& child : m_children) {
        // All the texts are made before any is written, since the column width depends on the
        // widest.
        texts.push_back(child.ValueText(maxDepth, depth + 1));
        width = std::max(width, texts.back().size());
    }
    // Columns line up to the widest element only up to a width: one long
    // text among n short ones padded every one of them to its length (4,096
    // empty texts beside one of 64 KiB made 268 MB of blanks).
    width = std::min(width, kMaxPaddedWidth);
    const std::string lineStart = "\n" + std::string(static_cast<size_t>(depth) * 4 + 4, ' ');
    std::string text = "{" + lineStart;
    for (size_t i = 0; i < texts.size(); ++i) {
        // With width 5, "12" is followed by a comma and 3 + 1 blanks. The inner min matters for a
        // text wider than the capped width: the unsigned subtraction would wrap, while this way it
        // gets a single blank.
        text += texts[i] + "," + std::string(width - std::min(width, texts[i].size()) + 1, ' ');
        // Ten elements to a line: the break follows indexes 9, 19 and so on.
        if (i % 10 == 9) text += lineStart;
    }
    return text + "\n" + std::string(static_cast<size_t>(depth) * 4, ' ') + "}";
}

// Type and name are written for an invalid value too, so a name that was not found still appears,
// with "?" as its value.
std::string CTokenResult::Describe() const {
    return KindWord(m_kind) + " " + TypeText() + " " + m_name + " = " + ValueText(1, 0);
}

}  // namespace zelkanalysis
