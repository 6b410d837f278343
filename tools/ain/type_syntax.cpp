/*
 * Converts between type descriptors (a code, an index and nested subtypes) and text. ParseType
 * descends recursively over the token cursor: it reads a base type, then the trailing ? and &
 * marks, then folds a leading ref into the result. FormatType goes the other way, falling back to
 * type(...) when a name is ambiguous or a stored index or subtype does not fit the readable
 * spelling. TypeName is a looser printer without those checks. All of them resolve names through
 * CTypeNames, so names must be added in the order of their numbers before types that use them are
 * handled.
 */
#include "tools/ain/type_syntax.h"

#include "tools/ain/asm_lexer.h"

namespace aintools {

namespace {

// Deep enough for any real type, shallow enough for the stack.
constexpr int kMaxParseDepth = 64;

void AddName(std::vector<std::string>& list, std::unordered_map<std::string, int32_t>& index,
             const std::string& name) {
    // emplace leaves an existing entry alone, so a repeated name keeps its first number: adding A,
    // B, A gives a list of three with A found at 0. It must run before push_back, while the list's
    // size still equals the new name's number.
    index.emplace(name, static_cast<int32_t>(list.size()));
    list.push_back(name);
}

int32_t Find(const std::unordered_map<std::string, int32_t>& index, const std::string& name) {
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// Null when the number lies outside the list, as -1 does. The pointer goes into the vector, so
// adding another name to that list may invalidate it.
const std::string* NameAt(const std::vector<std::string>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// Recursive descent parser that lives for one ParseType call and borrows the cursor, names and
// error text. The place that fails sets the error; callers above it just return false, so the
// innermost reason survives.
class CTypeParser {
public:
    CTypeParser(CTokenCursor& cursor, const CTypeNames& names, std::string& error)
        : m_cursor(cursor), m_names(names), m_error(error) {}

    // depth is 0 for the outermost type and grows by one inside array<...> and type(...), so 64
    // arrays around an int still parse and 65 do not. The result is built in base and reaches type
    // only on success.
    bool Parse(SType& type, int depth) {
        if (depth > kMaxParseDepth) return Fail("type nested too deeply");
        const bool isRef = m_cursor.AcceptWord("ref");
        SType base;
        bool raw = false;
        if (!ParseBase(base, raw, depth)) return false;
        std::string postfixes;
        while (m_cursor.IsPunct('?') || m_cursor.IsPunct('&')) postfixes += m_cursor.Next().text;
        if (!isRef) {
            type = Apply(std::move(base), postfixes);
            return true;
        }
        // A type(...) form spells out its code, so a reference is written with the reference's own
        // code, as in type(18, -1) for ref int.
        if (raw) return Fail("'ref' does not apply to a type(...) form");
        return ApplyRef(std::move(base), postfixes, type);
    }

private:
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    bool ReadInt32(int32_t& value) {
        if (m_cursor.Peek().kind != ETokenKind::Number) return Fail("expected a number in type(...)");
        // Keeps the low 32 bits, so 4294967295 is stored as -1.
        value = static_cast<int32_t>(static_cast<uint32_t>(m_cursor.Next().number));
        return true;
    }

    bool Expect(char c) {
        if (m_cursor.AcceptPunct(c)) return true;
        return Fail(std::string("expected '") + c + "' in type");
    }

    bool ParseBase(SType& type, bool& raw, int depth) {
        const SToken& token = m_cursor.Peek();
        // The keywords are tested on bare names only. A quoted name skips them, so a struct called
        // int can still be referred to as a string token.
        if (token.kind == ETokenKind::Name) {
            static const std::pair<const char*, int32_t> kKeywords[] = {
                {"void", 0}, {"int", 10}, {"float", 11}, {"string", 12}, {"bool", 47}};
            for (const auto& [word, code] : kKeywords) {
                if (token.text == word) {
                    m_cursor.Next();
                    type = MakeType(code);
                    return true;
                }
            }
            if (token.text == "array") {
                m_cursor.Next();
                SType element;
                if (!Expect('<') || !Parse(element, depth + 1) || !Expect('>')) return false;
                type = MakeType(79, -1, std::move(element));
                return true;
            }
            if (token.text == "type") {
                m_cursor.Next();
                raw = true;
                type = SType{};
                if (!Expect('(') || !ReadInt32(type.code) || !Expect(',') || !ReadInt32(type.index)) return false;
                while (m_cursor.AcceptPunct(',')) {
                    SType sub;
                    if (!Parse(sub, depth + 1)) return false;
                    type.subTypes.push_back(std::move(sub));
                }
                return Expect(')');
            }
            if (token.text == "ref") return Fail("'ref' cannot be repeated");
        }
        if (token.kind != ETokenKind::Name && token.kind != ETokenKind::String) return Fail("expected a type");
        const std::string& name = token.text;
        // This order decides which number a name shared between the lists gets. delegateName and
        // enumName in TryReadable repeat the same precedence and must change along with it.
        if (const int32_t s = m_names.FindStruct(name); s >= 0) {
            type = MakeType(13, s);
        } else if (const int32_t d = m_names.FindFunctionType(name); d >= 0) {
            type = MakeType(63, d);
        } else if (const int32_t e = m_names.FindEnum(name); e >= 0) {
            type = MakeType(92, e);
        } else {
            return Fail("unknown type '" + name + "'");
        }
        // The name is consumed once it has resolved; after an unknown name the cursor still stands
        // on it.
        m_cursor.Next();
        return true;
    }

    // Wraps from left to right, so the last mark becomes the outermost type: int?& gives 82 around
    // 86 around 10.
    static SType Apply(SType type, std::string_view postfixes) {
        for (char p : postfixes) {
            if (p == '?') {
                type = MakeType(86, -1, std::move(type));
            } else {
                // An & type carries the index of what it wraps, so S& with S as struct 3 is 82
                // with index 3 around 13 with index 3. The index is read first because type is
                // moved from in the next call.
                const int32_t index = type.index;
                type = MakeType(82, index, std::move(type));
            }
        }
        return type;
    }

    // "ref X?" is a reference to an optional; "ref X&" a generic reference to
    // "ref X"; "ref X" alone the reference form of the base.
    bool ApplyRef(SType base, std::string_view postfixes, SType& type) {
        // With no marks left, ref changes just the code; the index and an array's element type
        // stay in base. Ref array<int> becomes 80 around 10.
        if (postfixes.empty()) {
            int32_t code = -1;
            switch (base.code) {
                case 10: code = 18; break;
                case 11: code = 19; break;
                case 12: code = 20; break;
                case 13: code = 21; break;
                case 47: code = 51; break;
                case 63: code = 67; break;
                case 79: code = 80; break;
                case 92: code = 93; break;
                // void is the one base that ends up here, since the others ParseBase returns
                // without raw have a case.
                default: return Fail("this type has no 'ref' form");
            }
            base.code = code;
            type = std::move(base);
            return true;
        }
        const char last = postfixes.back();
        const std::string_view rest = postfixes.substr(0, postfixes.size() - 1);
        if (last == '?') {
            // The last ? absorbs the ref, and the marks before it apply to the plain base: ref
            // int&? is 87 around 82 around 10, with no 18 inside.
            type = MakeType(87, -1, Apply(std::move(base), rest));
            return true;
        }
        SType inner;
        // A last & leaves the ref to what is inside it, so the rest is resolved as a ref type
        // first: ref int& is 82 around 18, and ref int?& is 82 around 87 around 10.
        if (!ApplyRef(std::move(base), rest, inner)) return false;
        const int32_t index = inner.index;
        type = MakeType(82, index, std::move(inner));
        return true;
    }

    CTokenCursor& m_cursor;
    const CTypeNames& m_names;
    std::string& m_error;
};

bool StartsWithRef(const std::string& text) {
    return text.starts_with("ref ");
}

// Builds the short spelling, or returns false without touching out when the checks here find that
// it would lose something. FormatType then writes the type(...) form.
bool TryReadable(const SType& type, const CTypeNames& names, int codePage, std::string& out) {
    const bool plain = type.index == -1 && type.subTypes.empty();
    const bool one = type.subTypes.size() == 1;
    // A name is usable only if looking it up gives the same number again. If structs 2 and 5 are
    // both called A, 2 prints as A and 5 as type(13, 5).
    auto structName = [&]() -> const std::string* {
        const std::string* name = NameAt(names.Structs(), type.index);
        return name && names.FindStruct(*name) == type.index ? name : nullptr;
    };
    // A struct of the same name would win in the parser, so a delegate hidden by one is printed by
    // number.
    auto delegateName = [&]() -> const std::string* {
        const std::string* name = NameAt(names.FunctionTypes(), type.index);
        return name && names.FindStruct(*name) < 0 && names.FindFunctionType(*name) == type.index ? name : nullptr;
    };
    auto enumName = [&]() -> const std::string* {
        const std::string* name = NameAt(names.Enums(), type.index);
        return name && names.FindStruct(*name) < 0 && names.FindFunctionType(*name) < 0 &&
                       names.FindEnum(*name) == type.index
                   ? name
                   : nullptr;
    };
    const char* keyword = nullptr;
    switch (type.code) {
        case 0: keyword = "void"; break;
        case 10: case 18: keyword = "int"; break;
        case 11: case 19: keyword = "float"; break;
        case 12: case 20: keyword = "string"; break;
        case 47: case 51: keyword = "bool"; break;
        default: break;
    }
    const bool isRef = type.code == 18 || type.code == 19 || type.code == 20 || type.code == 51 || type.code == 21 ||
                       type.code == 67 || type.code == 93 || type.code == 80;
    const std::string prefix = isRef ? "ref " : "";
    if (keyword) {
        // A keyword has no room for an index or subtypes, so a descriptor that carries either must
        // be written out in full.
        if (!plain) return false;
        out = prefix + keyword;
        return true;
    }
    const std::string* name = nullptr;
    switch (type.code) {
        case 13:
        case 21:
            name = type.subTypes.empty() ? structName() : nullptr;
            break;
        case 63:
        case 67:
            name = type.subTypes.empty() ? delegateName() : nullptr;
            break;
        case 92:
        case 93:
            name = type.subTypes.empty() ? enumName() : nullptr;
            break;
        case 79:
        case 80:
            if (type.index != -1 || !one) return false;
            out = prefix + "array<" + FormatType(type.subTypes[0], names, codePage) + ">";
            return true;
        case 82:
            // The parser copies the inner index into an & type, so a differing one cannot be
            // expressed: 82 with index 3 around a plain int prints as type(82, 3, int).
            if (!one || type.index != type.subTypes[0].index) return false;
            out = FormatType(type.subTypes[0], names, codePage) + "&";
            return true;
        case 86:
        case 87: {
            if (type.index != -1 || !one) return false;
            const std::string inner = FormatType(type.subTypes[0], names, codePage);
            // A ref in front would bind to the new ?: 86 around 18 would print as ref int?, which
            // parses as 87 around 10. It is written type(86, -1, ref int) instead.
            if (StartsWithRef(inner)) return false;
            out = (type.code == 87 ? "ref " : "") + inner + "?";
            return true;
        }
        default:
            return false;
    }
    if (!name) return false;
    out = prefix + FormatName(*name, codePage);
    return true;
}

}  // namespace

void CTypeNames::AddStruct(const std::string& name) {
    AddName(m_structs, m_structIndex, name);
}

void CTypeNames::AddFunctionType(const std::string& name) {
    AddName(m_functionTypes, m_functionTypeIndex, name);
}

void CTypeNames::AddEnum(const std::string& name) {
    AddName(m_enums, m_enumIndex, name);
}

int32_t CTypeNames::FindStruct(const std::string& name) const {
    return Find(m_structIndex, name);
}

int32_t CTypeNames::FindFunctionType(const std::string& name) const {
    return Find(m_functionTypeIndex, name);
}

int32_t CTypeNames::FindEnum(const std::string& name) const {
    return Find(m_enumIndex, name);
}

// On failure type is unchanged, but the tokens already read are not given back to the cursor.
// error is left alone on success.
bool ParseType(CTokenCursor& cursor, const CTypeNames& names, SType& type, std::string& error) {
    CTypeParser parser(cursor, names, error);
    return parser.Parse(type, 0);
}

// The text is not meant for parsing back: names are neither escaped nor checked for duplicates,
// and different descriptors can give the same text, as 21 and 89 do. Code 0 has no case, so void
// comes out as unknown_type here.
std::string TypeName(const SType& type, const CTypeNames& names) {
    // Stands in for a missing subtype; its code falls to the default case, so an array without an
    // element type prints as array<unknown_type>.
    static const SType kInvalid = MakeType(-1);
    const SType& sub = type.subTypes.empty() ? kInvalid : type.subTypes.front();
    auto named = [&](const std::vector<std::string>& list, const char* fallback) {
        const std::string* name = NameAt(list, type.index);
        return name ? *name : std::string(fallback);
    };
    switch (type.code) {
        case 10: return "int";
        case 11: return "float";
        case 12: return "string";
        case 13: return named(names.Structs(), "struct");
        case 18: return "ref int";
        case 19: return "ref float";
        case 20: return "ref string";
        case 21: return "ref " + named(names.Structs(), "struct");
        case 47: return "bool";
        case 51: return "ref bool";
        case 63: return named(names.FunctionTypes(), "delegate");
        case 67: return "ref " + named(names.FunctionTypes(), "delegate");
        case 79: return "array<" + TypeName(sub, names) + ">";
        case 80: return "ref array<" + TypeName(sub, names) + ">";
        case 82: return TypeName(sub, names) + "&";
        case 86: return TypeName(sub, names) + "?";
        case 87: return "ref " + TypeName(sub, names) + "?";
        case 89: return "ref " + named(names.Structs(), "struct");
        case 92: return named(names.Enums(), "enum");
        case 93: return "ref " + named(names.Enums(), "enum");
        default: return "unknown_type";
    }
}

std::string FormatType(const SType& type, const CTypeNames& names, int codePage) {
    std::string out;
    if (TryReadable(type, names, codePage, out)) return out;
    out = "type(" + std::to_string(type.code) + ", " + std::to_string(type.index);
    // Subtypes go through FormatType again, so each one takes its readable form where it can, even
    // inside type(...).
    for (const SType& sub : type.subTypes) out += ", " + FormatType(sub, names, codePage);
    return out + ")";
}

}  // namespace aintools
