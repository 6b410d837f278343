/*
 * Resolves script values into the type a caller asks for, and saves and loads the fields of
 * statements as bits of a compiled image. A value's text is decoded through the char map. A
 * literal is then read directly, while a name is looked up among the debug file's constants, if
 * there is one, and then among the script's globals. Each Save writes its fields in the order its
 * Load reads them, so the two must change together.
 */
#include "adv/line_syntax.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

#include "adv/script_lookup.h"
#include "foundation/debug_info.h"
#include "foundation/fileimage.h"
#include "foundation/float_to_int.h"
#include "foundation/padded_list.h"

namespace advengine {

namespace {


// Width of a value's kind in the image, shared by writing and reading. 5 bits hold 0 to 31, which
// the mask in WriteKindBits matches.
constexpr int kValueKindBits = 5;

// One formatted read of the whole leading number, as "%d" reads it: white
// space skipped, an optional sign, at least one digit, anything after it
// ignored. Values past the int range are clamped, as the C library's
// conversion clamps them.
bool ReadDecimal(const std::string& text, int32_t& out) {
    // " -12ab" gives -12, while "-" has no digit and is refused.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    // Once the value passes 2^32, further digits are counted but not added, so 64 bits cannot
    // overflow. For 99999999999 it stops at 9999999999 and is clamped to 2147483647.
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (value <= INT64_C(1) << 32) value = value * 10 + (text[i] - '0');
    if (digits == 0) return false;
    if (minus) value = -value;
    out = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// As "%f" reads a float, in the "C" locale.
bool ReadFloatText(const std::string& text, float& out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // std::from_chars takes a leading minus but no plus, so a plus is stepped over here.
    if (i < text.size() && text[i] == '+') ++i;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // No progress means no number was found; text after a number is ignored.
    if (end == text.data() + i) return false;
    out = error == std::errc::result_out_of_range ? (text[i] == '-' ? -HUGE_VALF : HUGE_VALF) : value;
    return true;
}

// s * v in the script's wrapping 32-bit arithmetic.
int32_t Signed(bool negative, int32_t value) {
    // Subtracting as unsigned keeps the lowest int defined: negating -2147483648 gives -2147483648
    // again, where a signed negation would overflow.
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

bool IsTrueText(const std::string& text) { return text == "true"; }

void WriteKindBits(fileimage::CFileImageBitMaker& maker, int value) {
    maker.WriteBits(static_cast<uint8_t>(value & 0x1F), kValueKindBits);
}

}  // namespace

// ---- values

int CValueSyntax::GetType(const IDebugFile* debugFile, const CCharMap& charMap) const {
    // A literal carries its type already; the lookups below are for names alone.
    if (valueKind != kValueName) return valueKind;
    const std::string name = charMap.Decode(text);
    if (debugFile) {
        // Constants of the debug file win over globals of the same name, as they do in the
        // conversions below.
        if (debugFile->HasIntConstant(name.c_str())) return kValueInt;
        if (debugFile->HasFloatConstant(name.c_str())) return kValueFloat;
        if (debugFile->HasStringConstant(name.c_str())) return kValueString;
        if (debugFile->HasBoolConstant(name.c_str())) return kValueBool;
    }
    switch (GetScriptLookup().GetGlobalType(name)) {
        case kTypeCodeInt: return kValueInt;
        case kTypeCodeFloat: return kValueFloat;
        case kTypeCodeString: return kValueString;
        case kTypeCodeBool: return kValueBool;
        // A name that is no known constant and no global of these four types gives the empty kind.
        default: return kValueEmpty;
    }
}

// Cuts floats toward zero, so 2.7 gives 2 and -2.7 gives -2, and counts true as 1. String literals
// and names that resolve to no number or bool return false. `out` is written only on success.
bool CValueSyntax::ToInt(int32_t& out, const IDebugFile* debugFile, const CCharMap& charMap) const {
    const std::string value = charMap.Decode(text);
    switch (valueKind) {
        case kValueName: {
            const char* name = value.c_str();
            if (debugFile && debugFile->HasIntConstant(name)) {
                out = Signed(negative, debugFile->GetIntConstant(name));
                return true;
            }
            if (debugFile && debugFile->HasFloatConstant(name)) {
                out = Signed(negative, common::DoubleToInt(std::trunc(double{debugFile->GetFloatConstant(name)})));
                return true;
            }
            if (debugFile && debugFile->HasBoolConstant(name)) {
                out = Signed(negative, debugFile->GetBoolConstant(name) ? 1 : 0);
                return true;
            }
            IScriptLookup& lookup = GetScriptLookup();
            int32_t i = 0;
            float f = 0.0f;
            bool b = false;
            // Globals are asked for in the wanted type first and in the others after it. ToFloat
            // and ToBool do the same with their own types.
            if (lookup.GetGlobalInt(value, i)) {
                out = Signed(negative, i);
                return true;
            }
            if (lookup.GetGlobalFloat(value, f)) {
                out = common::DoubleToInt(std::trunc(negative ? -double{f} : double{f}));
                return true;
            }
            if (lookup.GetGlobalBool(value, b)) {
                out = Signed(negative, b ? 1 : 0);
                return true;
            }
            return false;
        }
        case kValueInt: {
            int32_t i = 0;
            if (!ReadDecimal(value, i)) return false;
            out = Signed(negative, i);
            return true;
        }
        case kValueFloat: {
            float f = 0.0f;
            if (!ReadFloatText(value, f)) return false;
            out = common::DoubleToInt(std::trunc(negative ? -double{f} : double{f}));
            return true;
        }
        case kValueBool:
            out = Signed(negative, IsTrueText(value) ? 1 : 0);
            return true;
        default:
            return false;
    }
}

// Unlike ToInt, this takes no bools: neither `true` nor the name of a bool constant converts.
bool CValueSyntax::ToFloat(float& out, const IDebugFile* debugFile, const CCharMap& charMap) const {
    const std::string value = charMap.Decode(text);
    const float sign = negative ? -1.0f : 1.0f;
    switch (valueKind) {
        case kValueName: {
            const char* name = value.c_str();
            if (debugFile && debugFile->HasIntConstant(name)) {
                // A float holds whole numbers exactly only up to 2^24, so 16777217 becomes
                // 16777216.
                out = sign * static_cast<float>(debugFile->GetIntConstant(name));
                return true;
            }
            if (debugFile && debugFile->HasFloatConstant(name)) {
                out = sign * debugFile->GetFloatConstant(name);
                return true;
            }
            IScriptLookup& lookup = GetScriptLookup();
            float f = 0.0f;
            int32_t i = 0;
            if (lookup.GetGlobalFloat(value, f)) {
                out = sign * f;
                return true;
            }
            if (lookup.GetGlobalInt(value, i)) {
                out = sign * static_cast<float>(i);
                return true;
            }
            return false;
        }
        case kValueFloat: {
            float f = 0.0f;
            if (!ReadFloatText(value, f)) return false;
            out = sign * f;
            return true;
        }
        case kValueInt: {
            int32_t i = 0;
            if (!ReadDecimal(value, i)) return false;
            out = sign * static_cast<float>(i);
            return true;
        }
        default:
            return false;
    }
}

// The sign is not applied, since negating a number does not change whether it is zero. By the same
// rule `-true` is still true.
bool CValueSyntax::ToBool(bool& out, const IDebugFile* debugFile, const CCharMap& charMap) const {
    const std::string value = charMap.Decode(text);
    switch (valueKind) {
        case kValueName: {
            const char* name = value.c_str();
            if (debugFile && debugFile->HasIntConstant(name)) {
                out = debugFile->GetIntConstant(name) != 0;
                return true;
            }
            if (debugFile && debugFile->HasFloatConstant(name)) {
                out = debugFile->GetFloatConstant(name) != 0.0f;
                return true;
            }
            if (debugFile && debugFile->HasBoolConstant(name)) {
                out = debugFile->GetBoolConstant(name);
                return true;
            }
            IScriptLookup& lookup = GetScriptLookup();
            bool b = false;
            int32_t i = 0;
            float f = 0.0f;
            if (lookup.GetGlobalBool(value, b)) {
                out = b;
                return true;
            }
            if (lookup.GetGlobalInt(value, i)) {
                out = i != 0;
                return true;
            }
            if (lookup.GetGlobalFloat(value, f)) {
                out = f != 0.0f;
                return true;
            }
            return false;
        }
        case kValueBool:
            out = IsTrueText(value);
            return true;
        case kValueInt: {
            int32_t i = 0;
            if (!ReadDecimal(value, i)) return false;
            out = i != 0;
            return true;
        }
        case kValueFloat: {
            float f = 0.0f;
            if (!ReadFloatText(value, f)) return false;
            out = f != 0.0f;
            return true;
        }
        default:
            return false;
    }
}

// Numbers and bools are not turned into text: the literal `5` returns false. Names convert only
// through string constants and string globals.
bool CValueSyntax::ToString(std::string& out, const IDebugFile* debugFile, const CCharMap& charMap) const {
    std::string value = charMap.Decode(text);
    if (valueKind == kValueString) {
        out = std::move(value);
        return true;
    }
    if (valueKind != kValueName) return false;
    if (debugFile && debugFile->HasStringConstant(value.c_str())) {
        const char* constant = debugFile->GetStringConstant(value.c_str());
        // A null constant becomes an empty string, because a std::string must not be assigned from
        // a null pointer.
        out = constant ? constant : "";
        return true;
    }
    return GetScriptLookup().GetGlobalString(value, out);
}

// ---- image fields

bool ReadIndexList(fileimage::CFileImageBitAnalyser& reader, CIndexList& out) {
    return ReadPaddedWordList(reader, out);
}

// For the char map's table, whose entries are bytes; index lists use the word form above.
bool ReadByteList(fileimage::CFileImageBitAnalyser& reader, std::vector<uint8_t>& out) {
    return ReadPaddedByteList(reader, out);
}

void WriteIndexList(fileimage::CFileImageBitMaker& maker, const CIndexList& list) { WritePaddedWordList(maker, list); }

void WriteByteList(fileimage::CFileImageBitMaker& maker, const std::vector<uint8_t>& list) {
    WritePaddedByteList(maker, list);
}

// The count goes before the arguments because Load needs it to know how many to read. Line and
// column are not written.
bool CFunctionCallSyntax::Save(fileimage::CFileImageBitMaker& maker) {
    WriteIndexList(maker, text);
    WriteIndexList(maker, name);
    maker.WriteInt32(static_cast<int32_t>(arguments.size()));
    for (const CValueSyntax& argument : arguments) {
        maker.WriteBool(argument.negative);
        WriteIndexList(maker, argument.text);
        WriteKindBits(maker, argument.valueKind);
    }
    return true;
}

bool CFunctionCallSyntax::Load(fileimage::CFileImageBitAnalyser& reader) {
    // The other overload lowers its limit through a reference, so it needs a variable. No 32-bit
    // count can exceed this value.
    int64_t unbounded = INT64_MAX;
    return Load(reader, unbounded);
}

// The limit is shared by the calls of one image and lowered for the next one. With 10 left, a call
// of 4 arguments leaves 6, and a following call of 7 is refused before any argument is made.
bool CFunctionCallSyntax::Load(fileimage::CFileImageBitAnalyser& reader, int64_t& objectsLeft) {
    int32_t count = 0;
    if (!ReadIndexList(reader, text) || !ReadIndexList(reader, name) || !reader.ReadInt32(count)) return false;
    arguments.clear();
    // Appended as read: a hostile count ends at the reader's end, never in
    // a reservation.
    if (count > objectsLeft) return false;
    // A negative count must not raise the limit; the loop below then makes no arguments.
    if (count > 0) objectsLeft -= count;
    for (int32_t i = 0; i < count; ++i) {
        CValueSyntax argument;
        uint8_t kind = 0;
        if (!reader.ReadBool(argument.negative) || !ReadIndexList(reader, argument.text) ||
            !reader.ReadBits(kind, kValueKindBits))
            return false;
        // Kept as read, with no comparison against the known kinds. The conversions return false
        // for a kind they do not handle.
        argument.valueKind = kind;
        arguments.push_back(std::move(argument));
    }
    return true;
}

// Both lists are stored: the text has the quotes around it, the message does not.
bool CMessageSyntax::Save(fileimage::CFileImageBitMaker& maker) {
    WriteIndexList(maker, text);
    WriteIndexList(maker, message);
    return true;
}

bool CMessageSyntax::Load(fileimage::CFileImageBitAnalyser& reader) {
    // The && stops at the first field that cannot be read, so a false may leave the statement half
    // filled. ReadImage drops it then.
    return ReadIndexList(reader, text) && ReadIndexList(reader, message);
}

bool CIFSyntax::Save(fileimage::CFileImageBitMaker& maker) {
    WriteIndexList(maker, text);
    WriteIndexList(maker, functionName);
    WriteIndexList(maker, argument);
    // The compared number is stored as an int of its own, so loading does not parse it out of the
    // display text.
    maker.WriteInt32(value);
    maker.WriteBool(lowerCase);
    return true;
}

bool CIFSyntax::Load(fileimage::CFileImageBitAnalyser& reader) {
    return ReadIndexList(reader, text) && ReadIndexList(reader, functionName) && ReadIndexList(reader, argument) &&
           reader.ReadInt32(value) && reader.ReadBool(lowerCase);
}

bool CBlockSyntax::Save(fileimage::CFileImageBitMaker& maker) {
    WriteIndexList(maker, text);
    // One flag serves both braces, since they share this type.
    maker.WriteBool(open);
    return true;
}

bool CBlockSyntax::Load(fileimage::CFileImageBitAnalyser& reader) {
    return ReadIndexList(reader, text) && reader.ReadBool(open);
}

}  // namespace advengine
