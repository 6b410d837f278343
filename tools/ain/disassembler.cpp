/*
 * Turns a loaded code file back into assembler source text. A first pass indexes names and counts
 * signatures, cuts the code into one body per function, decodes each body, and settles whether
 * messages can be written inline and which function each switch table belongs to. The writing pass
 * then prints declarations, tables and functions in number order from those results. A symbolic
 * name is printed only where it picks out exactly one number; otherwise the plain number is
 * printed. Findings that stand in the way of an identical rebuild come out as comment lines in the
 * text.
 */
#include "tools/ain/disassembler.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "tools/ain/ain_records.h"
#include "tools/ain/asm_lexer.h"
#include "tools/ain/type_syntax.h"
#include "vm/ain_file.h"
#include "vm/checksum.h"
#include "vm/opcodes.h"

namespace aintools {

namespace {

using vant3vm::CAinFile;
using vant3vm::EOperandKind;
using vant3vm::SOpcodeInfo;


// One decoded item, in one of three forms: a known instruction (info set), an undefined opcode of
// two bytes (rawOpcode set), or leftover bytes (info null, rawOpcode false, bytes filled).
// Instruction() tells them apart by testing rawOpcode first, then info.
struct SDecoded {
    int32_t offset = 0;
    const SOpcodeInfo* info = nullptr;  // null: raw
    bool rawOpcode = false;             // an undefined opcode number (2 bytes)
    uint16_t opcode = 0;
    int32_t operands[vant3vm::kMaxOperands] = {};
    std::vector<uint8_t> bytes;  // trailing bytes too short for an instruction
};

// The code range [start, end) of one function. Every label is also a boundary, because
// WriteFunction can only print a label line ahead of an instruction or at the end.
struct SBody {
    int32_t start = 0;
    int32_t end = 0;
    std::vector<SDecoded> instructions;
    std::set<int32_t> boundaries;  // instruction starts and the end
    std::set<int32_t> labels;
};

// Copies a variable into the record form that IsPlaceholderVariable takes; Parameters uses it to
// check the extra words of wide parameters.
SVariableRecord ToRecord(const vant3vm::SVariable& v) {
    SVariableRecord r;
    r.name = v.name;
    r.secondName = v.secondName;
    r.type = FromObjType(v.type);
    r.hasInitialValue = v.hasInitialValue;
    r.initialInt = v.initialInt;
    r.initialFloat = v.initialFloat;
    r.initialString = v.initialString;
    return r;
}

// Reads a little-endian word at any alignment. Each byte is widened to unsigned before the shift,
// since a top byte of 0x80 or more would not fit a signed int. The bytes 01 02 00 00 give 513, and
// FE FF FF FF gives -2.
int32_t ReadWord(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

class CDisassembler {
public:
    CDisassembler(const CAinFile& file, int codePage) : m_file(file), m_codePage(codePage) {}

    // Meant to run once per object, since the tables and m_out are only ever appended to. The name
    // tables must be filled before Signature is called, which formats types through m_names.
    std::string Run() {
        for (const auto& s : m_file.structs) m_names.AddStruct(s.name);
        for (const auto& d : m_file.functionTypes) m_names.AddFunctionType(d.name);
        for (const auto& e : m_file.enumNames) m_names.AddEnum(e);
        for (int32_t i = 0; i < m_file.GetStringCount(); ++i) {
            m_strings.emplace_back(m_file.GetString(i));
            // emplace leaves an existing entry alone, so a repeated text keeps its lowest number.
            // For the strings "a", "b", "a" the map holds a=0 and b=1. The group and library maps
            // below work the same way.
            m_firstString.emplace(m_strings.back(), i);
        }
        for (size_t i = 0; i < m_file.objectGroups.size(); ++i)
            m_firstGroup.emplace(m_file.objectGroups[i], static_cast<int32_t>(i));
        for (size_t i = 0; i < m_file.libraries.size(); ++i)
            m_firstLibrary.emplace(m_file.libraries[i].name, static_cast<int32_t>(i));
        for (const auto& f : m_file.functions) {
            m_signatures.push_back(Signature(f));
            ++m_nameCount[f.name];
            ++m_signatureCount[m_signatures.back()];
        }

        // The order matters: LayOutBodies sets m_canonical and the boundaries, which the next two
        // steps read, and CollectLabels needs the final table owners. Writing comes last because
        // it prints a label only if it has been collected.
        LayOutBodies();
        FindInlineMessages();
        AssignSwitchTables();
        for (SBody& body : m_bodies) CollectLabels(body);
        WriteAll();
        return m_out;
    }

private:
    // ------------------------------------------------------------- analysis

    std::string Signature(const vant3vm::SFunction& f) const {
        std::string text = f.name + "(";
        bool first = true;
        // parameterCount counts words, not parameters, so it can exceed the number of variables
        // when the file is inconsistent; the second test guards the index. Variables with type
        // code 0 add nothing to the signature.
        for (int32_t i = 0; i < f.parameterCount && static_cast<size_t>(i) < f.variables.size(); ++i) {
            const SType type = FromObjType(f.variables[static_cast<size_t>(i)].type);
            if (type.code == 0) continue;
            if (!first) text += ", ";
            text += TypeName(type, m_names);
            first = false;
        }
        return text + ")";
    }

    // Tests for one whole marker at offset: two opcode bytes, then the function number as a word.
    // The offset may be negative or past the end, because callers compute it from addresses in the
    // file, so the range is checked before any byte is read.
    bool IsMarker(int64_t offset, vant3vm::EOpcode opcode, int32_t operand) const {
        const uint8_t* code = m_file.code.GetData();
        const int64_t size = m_file.code.GetSize();
        if (offset < 0 || offset + kMarkerSize > size) return false;
        const auto op = static_cast<uint16_t>(code[offset] | code[offset + 1] << 8);
        return op == static_cast<uint16_t>(opcode) && ReadWord(code + offset + 2) == operand;
    }

    // The assembler's layout: FunctionEntry n, body n, FunctionEnd n, for
    // every function in number order, and nothing else.
    void LayOutBodies() {
        const auto& functions = m_file.functions;
        const int64_t codeSize = m_file.code.GetSize();
        int64_t expected = 0;
        m_canonical = true;
        // expected is where the next FunctionEntry has to be. With M for kMarkerSize and a first
        // body of 10 bytes, function 0 starts at M, its FunctionEnd is at M+10, the next
        // FunctionEntry at 2M+10, and function 1 starts at 3M+10. Going back from there by 2M
        // gives M+10 again, which is next.
        for (size_t i = 0; i < functions.size() && m_canonical; ++i) {
            const auto number = static_cast<int32_t>(i);
            const int64_t start = functions[i].address;
            const int64_t next = i + 1 < functions.size() ? functions[i + 1].address - 2 * kMarkerSize : codeSize - kMarkerSize;
            m_canonical = IsMarker(expected, vant3vm::EOpcode::FunctionEntry, number) &&
                          start == expected + kMarkerSize && next >= start &&
                          IsMarker(next, vant3vm::EOpcode::FunctionEnd, number);
            expected = next + kMarkerSize;
        }
        // After a successful pass over at least one function, expected already equals codeSize.
        // This test decides the case of no functions, where the code must be empty too.
        if (m_canonical && expected != codeSize) m_canonical = false;
        if (!m_canonical) m_notes.push_back("the code is not laid out as the assembler lays it out");

        // Each body runs to the start of the next function by address.
        std::vector<int64_t> starts;
        // Used only for the non-canonical case, where functions need not be in address order.
        for (const auto& f : functions) starts.push_back(f.address);
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i < functions.size(); ++i) {
            SBody body;
            // Addresses come from the file and may lie outside the code, so the start is clamped
            // to it; a start at codeSize gives an empty body.
            const int64_t start = std::clamp<int64_t>(functions[i].address, 0, codeSize);
            int64_t end = codeSize;
            if (m_canonical) {
                end = i + 1 < functions.size() ? functions[i + 1].address - 2 * kMarkerSize : codeSize - kMarkerSize;
            } else {
                // upper_bound finds the first strictly greater address, so functions sharing an
                // address get the same range instead of an empty one. Any marker bytes ahead of
                // the next function are then decoded as part of this body.
                const auto it = std::upper_bound(starts.begin(), starts.end(), functions[i].address);
                if (it != starts.end()) end = std::min<int64_t>(*it, codeSize);
            }
            body.start = static_cast<int32_t>(start);
            // Keeps end from falling below start, so the loop in Decode simply does not run for
            // such a body.
            body.end = static_cast<int32_t>(std::max(start, end));
            Decode(body);
            m_bodies.push_back(std::move(body));

            // Compared only for the canonical layout; any other layout has already been noted.
            if (m_canonical && functions[i].checksum != vant3vm::ComputeFunctionChecksum(m_file, static_cast<int32_t>(i)))
                m_notes.push_back("function " + std::to_string(i) + " has a checksum the assembler would not write");
        }
    }

    // Splits the body into items that cover every byte from start to end without gaps, so odd data
    // is still written out. Each item's offset becomes a boundary, and with it a possible label.
    void Decode(SBody& body) const {
        const uint8_t* code = m_file.code.GetData();
        int64_t pos = body.start;
        while (pos < body.end) {
            SDecoded d;
            d.offset = static_cast<int32_t>(pos);
            body.boundaries.insert(d.offset);
            const int64_t left = body.end - pos;
            // A single byte is left, too short for an opcode; it is kept as a bytes item.
            if (left < 2) {
                d.bytes.assign(code + pos, code + body.end);
                body.instructions.push_back(std::move(d));
                break;
            }
            d.opcode = static_cast<uint16_t>(code[pos] | code[pos + 1] << 8);
            d.info = vant3vm::GetOpcodeInfo(d.opcode);
            if (!d.info) {
                // The operand count of an undefined opcode is unknown, so only its two bytes are
                // consumed and decoding resumes right after them.
                d.rawOpcode = true;
                pos += 2;
            } else if (vant3vm::InstructionSize(*d.info) > left) {
                // The opcode is known but its operands would run past the end. Clearing info turns
                // the item into plain bytes: a one-operand opcode with 4 bytes left is written as
                // those 4 bytes.
                d.info = nullptr;
                d.bytes.assign(code + pos, code + body.end);
                pos = body.end;
            } else {
                for (int k = 0; k < d.info->operandCount; ++k) d.operands[k] = ReadWord(code + pos + 2 + 4 * k);
                pos += vant3vm::InstructionSize(*d.info);
            }
            body.instructions.push_back(std::move(d));
        }
        // The end counts as a boundary because a jump or a table may target the point just after
        // the last instruction.
        body.boundaries.insert(body.end);
    }

    // Messages are written inline when the file numbers them in the order the
    // Message instructions use them, each once; otherwise they are declared
    // up front and referred to by number.
    void FindInlineMessages() {
        if (!m_canonical) return;
        size_t next = 0;
        for (const SBody& body : m_bodies) {
            for (const SDecoded& d : body.instructions) {
                if (!d.info || d.info->number != static_cast<uint16_t>(vant3vm::EOpcode::Message)) continue;
                // Uses 0, 1, 2 pass. A repeat such as 0, 0, or a skip such as 0, 2, returns with
                // m_inlineMessages still false.
                if (d.operands[0] != static_cast<int32_t>(next)) return;
                ++next;
            }
        }
        // Messages that no instruction uses would vanish from inline output, so the number of uses
        // must match the number of messages. With 4 messages and uses 0, 1, 2 they are declared up
        // front instead.
        m_inlineMessages = next == m_file.messages.size();
    }

    bool Labelable(const SBody& body, int32_t offset) const { return body.boundaries.contains(offset); }

    // A table goes inside the function whose labels can name all its
    // addresses, provided the tables still come out in number order.
    void AssignSwitchTables() {
        const auto& tables = m_file.switchTables;
        // -1 means no owner: WriteAll prints such a table ahead of the functions, with numeric
        // addresses.
        m_switchOwner.assign(tables.size(), -1);
        if (!m_canonical) return;
        for (size_t t = 0; t < tables.size(); ++t) {
            std::vector<int32_t> addresses;
            for (const auto& [value, offset] : tables[t].cases) addresses.push_back(offset);
            if (tables[t].defaultAddress != -1) addresses.push_back(tables[t].defaultAddress);
            // A table without cases and without a default has nothing to place it by. all_of over
            // an empty list would be true and hand it to function 0.
            if (addresses.empty()) continue;
            for (size_t f = 0; f < m_bodies.size(); ++f) {
                const bool all = std::all_of(addresses.begin(), addresses.end(),
                                             [&](int32_t a) { return Labelable(m_bodies[f], a); });
                // At most one body can match, since canonical bodies are separated by two markers
                // and share no boundary. A table whose addresses span two functions matches none
                // and stays without an owner.
                if (all) {
                    m_switchOwner[t] = static_cast<int>(f);
                    break;
                }
            }
        }
        // Rebuilds the order in which the tables will be printed: those without an owner first,
        // then those of each function in turn. WriteAll and WriteFunction must keep to this same
        // order.
        std::vector<size_t> order;
        for (size_t t = 0; t < tables.size(); ++t) {
            if (m_switchOwner[t] < 0) order.push_back(t);
        }
        for (size_t f = 0; f < m_bodies.size(); ++f) {
            for (size_t t = 0; t < tables.size(); ++t) {
                if (m_switchOwner[t] == static_cast<int>(f)) order.push_back(t);
            }
        }
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] != i) {
                // All or nothing. If table 0 belongs to function 1 and table 1 to function 0, they
                // would print as 1, 0, so every owner is dropped and all tables go ahead of the
                // functions in number order.
                std::fill(m_switchOwner.begin(), m_switchOwner.end(), -1);
                return;
            }
        }
    }

    void CollectLabels(SBody& body) {
        // An address that is not a boundary of this body, such as one inside an instruction or in
        // another function, gets no label and is printed as a number by Address.
        for (const SDecoded& d : body.instructions) {
            if (!d.info) continue;
            for (int k = 0; k < d.info->operandCount; ++k) {
                if (d.info->operands[k] == EOperandKind::CodeAddress && Labelable(body, d.operands[k]))
                    body.labels.insert(d.operands[k]);
            }
        }
        // Takes the function number from the element's position, so body has to be an element of
        // m_bodies and not a copy.
        const auto number = static_cast<int>(&body - m_bodies.data());
        for (size_t t = 0; t < m_switchOwner.size(); ++t) {
            if (m_switchOwner[t] != number) continue;
            const auto& table = m_file.switchTables[t];
            // No boundary test is needed here: a table gets an owner only when all its addresses
            // are boundaries of that body.
            for (const auto& [value, offset] : table.cases) body.labels.insert(offset);
            if (table.defaultAddress != -1) body.labels.insert(table.defaultAddress);
        }
    }

    // ------------------------------------------------------------ formatting

    std::string Name(const std::string& name) const { return FormatName(name, m_codePage); }
    std::string Literal(const std::string& text) const { return FormatStringLiteral(text, m_codePage); }
    std::string Type(const vant3vm::CObjType& type) const { return FormatType(FromObjType(type), m_names, m_codePage); }

    // Writes "TYPE NAME", then the optional key and initial value; shared by globals, struct
    // members, parameters and locals.
    std::string Variable(const vant3vm::SVariable& v) const {
        std::string text = Type(v.type) + " " + Name(v.name);
        if (!v.secondName.empty()) text += " key " + Literal(v.secondName);
        if (v.hasInitialValue) {
            text += " = ";
            switch (v.type.code) {
                case 10:
                case 47:
                case 92: text += std::to_string(v.initialInt); break;
                case 11: text += FormatFloat(v.initialFloat); break;
                case 12: text += Literal(v.initialString); break;
                // Any other type code prints "{}", which still shows that the variable is marked
                // as having an initial value.
                default: text += "{}"; break;
            }
        }
        return text;
    }

    // Picks the shortest form that names one function: the bare name if it is unique, else the
    // name with its parameter types, else the number. For two functions called f with different
    // parameter types the second form is used; if their types match too, both are printed as
    // numbers.
    std::string FunctionRef(int32_t number) const {
        if (number < 0 || static_cast<size_t>(number) >= m_file.functions.size()) return std::to_string(number);
        const auto& f = m_file.functions[static_cast<size_t>(number)];
        if (m_nameCount.at(f.name) == 1) return Name(f.name);
        if (m_signatureCount.at(m_signatures[static_cast<size_t>(number)]) != 1) return std::to_string(number);
        std::string text = Name(f.name) + "(";
        bool first = true;
        // Has to skip and walk the same variables as Signature, since the uniqueness test above
        // was made on that text.
        for (int32_t i = 0; i < f.parameterCount && static_cast<size_t>(i) < f.variables.size(); ++i) {
            const auto& type = f.variables[static_cast<size_t>(i)].type;
            if (type.code == 0) continue;
            if (!first) text += ", ";
            text += Type(type);
            first = false;
        }
        return text + ")";
    }

    // The literal stands for the first string with that text. With "a", "b", "a", number 0 prints
    // as "a" in quotes while number 2 prints as 2, which keeps the two entries apart. An
    // out-of-range number also stays a number.
    std::string StringRef(int32_t number) const {
        if (number >= 0 && static_cast<size_t>(number) < m_strings.size() &&
            m_firstString.at(m_strings[static_cast<size_t>(number)]) == number)
            return Literal(m_strings[static_cast<size_t>(number)]);
        return std::to_string(number);
    }

    // The name is used only when looking it up leads back to this number, so a duplicate name
    // falls back to the number. DelegateRef follows the same rule.
    std::string StructRef(int32_t number) const {
        if (number >= 0 && static_cast<size_t>(number) < m_file.structs.size()) {
            const std::string& name = m_file.structs[static_cast<size_t>(number)].name;
            if (m_names.FindStruct(name) == number) return Name(name);
        }
        return std::to_string(number);
    }

    std::string DelegateRef(int32_t number) const {
        if (number >= 0 && static_cast<size_t>(number) < m_file.functionTypes.size()) {
            const std::string& name = m_file.functionTypes[static_cast<size_t>(number)].name;
            if (m_names.FindFunctionType(name) == number) return Name(name);
        }
        return std::to_string(number);
    }

    // Gives "library.function" only if both names are the first of their kind, the function's
    // within its own library; otherwise both numbers, as in "2, 5". One call covers two operands.
    std::string LibraryPair(int32_t library, int32_t function) const {
        const std::string numbers = std::to_string(library) + ", " + std::to_string(function);
        if (library < 0 || static_cast<size_t>(library) >= m_file.libraries.size()) return numbers;
        const auto& lib = m_file.libraries[static_cast<size_t>(library)];
        if (m_firstLibrary.at(lib.name) != library) return numbers;
        if (function < 0 || static_cast<size_t>(function) >= lib.functions.size()) return numbers;
        const std::string& name = lib.functions[static_cast<size_t>(function)].name;
        for (int32_t i = 0; i < function; ++i) {
            if (lib.functions[static_cast<size_t>(i)].name == name) return numbers;
        }
        return Name(lib.name) + "." + Name(name);
    }

    // A label is named after its offset, so 120 becomes L120, matching the label lines
    // WriteFunction prints. A null body means outside any function, where no label applies.
    std::string Address(const SBody* body, int32_t offset) const {
        if (body && body->labels.contains(offset)) return "L" + std::to_string(offset);
        return std::to_string(offset);
    }

    std::string Instruction(const SBody& body, const SDecoded& d) const {
        if (d.rawOpcode) return ".op " + std::to_string(d.opcode);
        if (!d.info) {
            std::string text = ".bytes ";
            for (size_t i = 0; i < d.bytes.size(); ++i) text += (i ? ", " : "") + std::to_string(d.bytes[i]);
            return text;
        }
        std::string text = d.info->mnemonic;
        std::string comment;
        for (int k = 0; k < d.info->operandCount; ++k) {
            const int32_t v = d.operands[k];
            text += k == 0 ? " " : ", ";
            switch (d.info->operands[k]) {
                case EOperandKind::CodeAddress: text += Address(&body, v); break;
                case EOperandKind::Function: text += FunctionRef(v); break;
                case EOperandKind::Struct: text += StructRef(v); break;
                case EOperandKind::DelegateType: text += DelegateRef(v); break;
                case EOperandKind::String: text += StringRef(v); break;
                case EOperandKind::SwitchTable:
                    // Tables are always declared as "sw" plus their number, so the name is valid
                    // for any number in range; others are printed as they are.
                    text += v >= 0 && static_cast<size_t>(v) < m_file.switchTables.size() ? "sw" + std::to_string(v)
                                                                                          : std::to_string(v);
                    break;
                case EOperandKind::Message:
                    // Inline, the text itself is the operand. Otherwise the operand is the number,
                    // and the text follows as a trailing comment for the reader.
                    if (m_inlineMessages) {
                        text += Literal(m_file.GetMessage(v));
                    } else {
                        text += std::to_string(v);
                        if (v >= 0 && static_cast<size_t>(v) < m_file.messages.size())
                            comment = "  ; " + Literal(m_file.GetMessage(v));
                    }
                    break;
                case EOperandKind::Library:
                    text += LibraryPair(v, d.operands[k + 1]);
                    // LibraryPair has already printed the operand after this one, so the loop must
                    // step over it.
                    ++k;
                    break;
                default: text += std::to_string(v); break;
            }
        }
        return text + comment;
    }

    // ---------------------------------------------------------------- output

    void Line(const std::string& text) { m_out += text + "\n"; }

    void WriteAll() {
        // The notes were gathered by LayOutBodies and stand at the top, as comment lines.
        for (const std::string& note : m_notes) Line("; not rebuildable as is: " + note);
        Line("gameversion " + std::to_string(m_file.gameVersion));
        Line(m_file.mainFunction < 0 ? "main none" : "main " + FunctionRef(m_file.mainFunction));
        for (const auto& g : m_file.objectGroups) Line("objgroup " + Name(g));
        for (const auto& e : m_file.enumNames) Line("enum " + Name(e));
        // Every string is declared, duplicates included, so that the plain numbers StringRef falls
        // back to keep their meaning.
        for (const auto& s : m_strings) Line("string " + Literal(s));
        if (!m_inlineMessages) {
            for (size_t i = 0; i < m_file.messages.size(); ++i)
                Line("message " + Literal(m_file.GetMessage(static_cast<int32_t>(i))));
        }
        for (const auto& d : m_file.functionTypes) {
            std::string extra;
            size_t firstLocal = 0;
            const std::string parameters = Parameters(d, extra, firstLocal);
            // A functype line has room for parameters only, so variables beyond them are reported
            // in a comment.
            if (firstLocal < d.variables.size()) extra = "function type " + d.name + " has local variables";
            if (!extra.empty()) Line("; not rebuildable as is: " + extra);
            Line("functype " + Type(d.returnType) + " " + Name(d.name) + parameters);
        }
        for (const auto& s : m_file.structs) WriteStruct(s);
        for (const auto& g : m_file.globals) {
            std::string text = "global " + Variable(g);
            if (g.objectGroup != -1) {
                // The group's name is used only for the first group carrying it; a duplicate or
                // out-of-range group is written as its number, and -1 writes no group at all.
                const bool named = g.objectGroup >= 0 && static_cast<size_t>(g.objectGroup) < m_file.objectGroups.size() &&
                                   m_firstGroup.at(m_file.objectGroups[static_cast<size_t>(g.objectGroup)]) == g.objectGroup;
                text += " group " + (named ? Name(m_file.objectGroups[static_cast<size_t>(g.objectGroup)])
                                           : std::to_string(g.objectGroup));
            }
            Line(text);
        }
        for (const auto& library : m_file.libraries) {
            Line("library " + Name(library.name));
            for (const auto& f : library.functions) {
                std::string text = "    function " + Type(f.returnType) + " " + Name(f.name) + "(";
                for (size_t i = 0; i < f.argumentTypes.size(); ++i) text += (i ? ", " : "") + Type(f.argumentTypes[i]);
                Line(text + ")");
            }
            Line("end");
        }
        // These come before every function, as AssignSwitchTables assumed when it checked the
        // order.
        for (size_t t = 0; t < m_switchOwner.size(); ++t) {
            if (m_switchOwner[t] < 0) WriteSwitch(t, nullptr, "");
        }
        for (size_t i = 0; i < m_file.functions.size(); ++i) WriteFunction(i);
    }

    // "(TYPE NAME, ...)" over the parameter words; extra names what the
    // parameter syntax cannot express.
    std::string Parameters(const vant3vm::SFunction& f, std::string& extra, size_t& firstLocal) const {
        std::string text = "(";
        size_t index = 0;
        int32_t words = 0;
        bool fine = true;
        while (words < f.parameterCount && index < f.variables.size()) {
            const vant3vm::SVariable& v = f.variables[index];
            // At least one slot per variable, so that the loop always moves forward even if a type
            // reports none.
            const int32_t slots = std::max<int32_t>(1, v.type.GetSlotCount());
            // The words after the first must exist and be placeholders, because they are not
            // printed. With parameterCount 3, a two-slot parameter takes variables 0 and 1, a
            // one-slot parameter takes variable 2, and locals start at 3.
            for (int32_t k = 1; k < slots; ++k) {
                fine = fine && index + k < f.variables.size() && IsPlaceholderVariable(ToRecord(f.variables[index + k]));
            }
            text += (index ? ", " : "") + Variable(v);
            index += static_cast<size_t>(slots);
            words += slots;
        }
        // words can overshoot when the last parameter is wider than the count allows: with
        // parameterCount 2, a one-slot and a two-slot parameter add up to 3.
        if (!fine || words != f.parameterCount) extra = "parameters of " + f.name + " are not in the assembler's form";
        // index may have stepped past the list when placeholders are missing; the clamp keeps
        // firstLocal usable as a loop start.
        firstLocal = std::min(index, f.variables.size());
        return text + ")";
    }

    void WriteStruct(const vant3vm::SStruct& s) {
        Line("struct " + Name(s.name));
        for (const auto& [number, offset] : s.interfaces)
            Line("    interface " + StructRef(number) + ", " + std::to_string(offset));
        // -1 means the struct has none, and the line is left out.
        if (s.constructor != -1) Line("    constructor " + FunctionRef(s.constructor));
        if (s.destructor != -1) Line("    destructor " + FunctionRef(s.destructor));
        for (const auto& m : s.members) Line("    member " + Variable(m));
        if (!s.vtable.empty()) {
            std::string text = "    vtable ";
            for (size_t i = 0; i < s.vtable.size(); ++i) text += (i ? ", " : "") + FunctionRef(s.vtable[i]);
            Line(text);
        }
        Line("end");
    }

    // body is the owning function's, or null for a table printed ahead of the functions; it
    // decides whether addresses appear as labels or numbers.
    void WriteSwitch(size_t t, const SBody* body, const std::string& indent) {
        const auto& table = m_file.switchTables[t];
        std::string kind = std::to_string(table.caseKind);
        if (table.caseKind == vant3vm::kSwitchIntCases) kind = "int";
        if (table.caseKind == vant3vm::kSwitchStringCases) kind = "string";
        Line(indent + "switch sw" + std::to_string(t) + " " + kind);
        for (const auto& [value, offset] : table.cases) {
            // In a string table the case value is a string number, so it is shown as a literal
            // where StringRef allows. Other kinds print the value itself.
            const std::string v =
                table.caseKind == vant3vm::kSwitchStringCases ? StringRef(value) : std::to_string(value);
            Line(indent + "    case " + v + " " + Address(body, offset));
        }
        if (table.defaultAddress != -1) Line(indent + "    default " + Address(body, table.defaultAddress));
        Line(indent + "end");
    }

    void WriteFunction(size_t i) {
        const auto& f = m_file.functions[i];
        std::string extra;
        size_t firstLocal = 0;
        const std::string parameters = Parameters(f, extra, firstLocal);
        if (!extra.empty()) Line("; not rebuildable as is: " + extra);
        Line("function " + Type(f.returnType) + " " + Name(f.name) + parameters + (f.isClosure ? " closure" : ""));
        // Parameters are already in the header line and their placeholders are not printed, so the
        // list starts at firstLocal.
        for (size_t v = firstLocal; v < f.variables.size(); ++v) Line("    var " + Variable(f.variables[v]));
        const SBody& body = m_bodies[i];
        for (size_t t = 0; t < m_switchOwner.size(); ++t) {
            if (m_switchOwner[t] == static_cast<int>(i)) WriteSwitch(t, &body, "    ");
        }
        for (const SDecoded& d : body.instructions) {
            if (body.labels.contains(d.offset)) Line("L" + std::to_string(d.offset) + ":");
            Line("    " + Instruction(body, d));
        }
        // The end offset belongs to no instruction, so the loop above cannot print its label.
        if (body.labels.contains(body.end)) Line("L" + std::to_string(body.end) + ":");
        Line("end");
    }

    // Held by reference: the file has to outlive this object.
    const CAinFile& m_file;
    int m_codePage;
    std::string m_out;
    CTypeNames m_names;
    std::vector<std::string> m_strings;
    std::unordered_map<std::string, int32_t> m_firstString;
    std::unordered_map<std::string, int32_t> m_firstGroup;
    std::unordered_map<std::string, int32_t> m_firstLibrary;
    std::vector<std::string> m_signatures;
    std::unordered_map<std::string, int> m_nameCount;
    std::unordered_map<std::string, int> m_signatureCount;
    // Indexed by function number, like m_signatures.
    std::vector<SBody> m_bodies;
    // Indexed by table number; holds the owning function's number or -1.
    std::vector<int> m_switchOwner;
    std::vector<std::string> m_notes;
    bool m_canonical = false;
    bool m_inlineMessages = false;
};

}  // namespace

std::string Disassemble(const CAinFile& file, const SDisassembleOptions& options) {
    CDisassembler disassembler(file, options.codePage);
    return disassembler.Run();
}

}  // namespace aintools
