/*
 * Builds a compiled program file in memory from records and code bytes. The Add and Emit calls
 * collect content, while a separate layout list decides which chunks appear, in what order, and
 * whether their bytes are computed or given. BuildBody walks that layout, asking BuildChunkContent
 * for each chunk without given bytes, and Build compresses the result and puts a 16-byte header
 * before it. Chunks are computed only at that point, so records may still be added after the
 * layout has been changed.
 */
#include "tools/ain/ain_builder.h"

#include <algorithm>
#include <cstring>

#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "vm/checksum.h"
#include "vm/obj_type.h"
#include "vm/opcodes.h"

namespace aintools {

namespace {

// Low byte first, whatever the host's byte order: 258 becomes 2, 1, 0, 0 and -1 becomes four bytes
// of 255.
void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

// The float's bits are copied unchanged, so 1.0f, which is 0x3F800000, is stored as 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt32(out, static_cast<int32_t>(bits));
}

// No length is stored; the closing zero is the only end mark, so the text itself must not contain
// one.
void PutString(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutCount(std::vector<uint8_t>& out, size_t count) {
    PutInt32(out, static_cast<int32_t>(count));
}

// Recursion follows the record, so a test can nest as deep as it likes.
void PutType(std::vector<uint8_t>& out, const SType& type) {
    PutInt32(out, type.code);
    PutInt32(out, type.index);
    PutCount(out, type.subTypes.size());
    for (const SType& sub : type.subTypes) PutType(out, sub);
}

// The type code alone picks the form of the initial value. A code outside the cases below still
// gets the flag 1 but no value bytes, so a reader has to treat the same codes alike to find the
// next record.
void PutVariable(std::vector<uint8_t>& out, const SVariableRecord& variable) {
    PutString(out, variable.name);
    PutString(out, variable.secondName);
    PutType(out, variable.type);
    PutInt32(out, variable.hasInitialValue ? 1 : 0);
    if (!variable.hasInitialValue) return;
    switch (variable.type.code) {
        case 10:
        case 47:
        case 92:
            PutInt32(out, variable.initialInt);
            break;
        case 11:
            PutFloat(out, variable.initialFloat);
            break;
        case 12:
            PutString(out, variable.initialString);
            break;
        default:
            break;
    }
}

// Writes no count; the chunk code stores it beforehand, in FUNC with other fields in between.
void PutVariables(std::vector<uint8_t>& out, const std::vector<SVariableRecord>& variables) {
    for (const SVariableRecord& variable : variables) PutVariable(out, variable);
}

void PutStringTable(std::vector<uint8_t>& out, const std::vector<std::string>& strings) {
    PutCount(out, strings.size());
    for (const std::string& s : strings) PutString(out, s);
}

}  // namespace

SType MakeType(int32_t code, int32_t index) {
    SType type;
    type.code = code;
    type.index = index;
    return type;
}

SType MakeType(int32_t code, int32_t index, SType subType) {
    SType type = MakeType(code, index);
    type.subTypes.push_back(std::move(subType));
    return type;
}

vant3vm::CObjType ToObjType(const SType& type) {
    vant3vm::CObjType out(type.code);
    out.index = type.index;
    for (const SType& sub : type.subTypes) out.subTypes.push_back(ToObjType(sub));
    return out;
}

SType FromObjType(const vant3vm::CObjType& type) {
    SType out = MakeType(type.code, type.index);
    for (const vant3vm::CObjType& sub : type.subTypes) out.subTypes.push_back(FromObjType(sub));
    return out;
}

// Goes through the VM's own type class, so that the widths used here are the ones the VM reckons
// with.
int32_t TypeSlotCount(const SType& type) {
    return ToObjType(type).GetSlotCount();
}

// Appends one parameter and a blank record for each of its further words. A type of three words
// gives the parameter, two blanks and an increase of 3, so parameterCount counts words, not
// parameters.
void AppendParameter(std::vector<SVariableRecord>& variables, int32_t& parameterCount, SVariableRecord parameter) {
    // A parameter without value words still occupies its record, hence one word.
    const int32_t words = std::max<int32_t>(1, TypeSlotCount(parameter.type));
    variables.push_back(std::move(parameter));
    for (int32_t i = 1; i < words; ++i) variables.push_back(SVariableRecord{});
    parameterCount += words;
}

// Knows the blank records of AppendParameter by their content, not their position; a nameless
// variable of default type without an initial value looks the same.
bool IsPlaceholderVariable(const SVariableRecord& variable) {
    return variable.name.empty() && variable.secondName.empty() && variable.type == SType{} &&
           !variable.hasInitialValue;
}

const std::vector<std::string>& StandardChunkOrder() {
    static const std::vector<std::string> order = {"VERS", "CODE", "MSG1", "FUNC", "DELG", "STRT", "GLOB",
                                                   "HLL0", "SWI0", "STR0", "ENUM", "OBJG", "MAIN", "GVER"};
    return order;
}

// Each byte goes up by 96 plus its position, modulo 256, and the length stays the same: "AB", 65
// and 66, becomes 161 and 163. Subtracting the same sum restores the text.
std::string ScrambleMessage(std::string_view text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + 96 + i));
    }
    return out;
}

CAinBuilder::CAinBuilder() {
    for (const std::string& tag : StandardChunkOrder()) m_layout.push_back(SChunkSlot{tag, std::nullopt, false});
}

bool CAinBuilder::Emit(vant3vm::EOpcode opcode, std::initializer_list<int32_t> operands) {
    return Emit(static_cast<int>(opcode), std::span<const int32_t>(operands.begin(), operands.size()));
}

// Checks the operand count against the VM's opcode table. On a mismatch or an unknown opcode it
// returns false and leaves the code as it was.
bool CAinBuilder::Emit(int opcode, std::span<const int32_t> operands) {
    const vant3vm::SOpcodeInfo* info = vant3vm::GetOpcodeInfo(opcode);
    if (!info || static_cast<size_t>(info->operandCount) != operands.size()) return false;
    EmitRaw(info->number, operands);
    return true;
}

// Takes any opcode with any number of operands, unchecked. The opcode fills two bytes and each
// operand four, so an instruction at offset 10 has its operands at 12, 16 and so on; those are the
// offsets to give PatchInt32.
void CAinBuilder::EmitRaw(uint16_t opcode, std::span<const int32_t> operands) {
    m_code.push_back(static_cast<uint8_t>(opcode));
    m_code.push_back(static_cast<uint8_t>(opcode >> 8));
    for (int32_t operand : operands) PutInt32(m_code, operand);
}

void CAinBuilder::EmitBytes(std::span<const uint8_t> bytes) {
    m_code.insert(m_code.end(), bytes.begin(), bytes.end());
}

void CAinBuilder::EmitInt32(int32_t value) {
    PutInt32(m_code, value);
}

bool CAinBuilder::PatchInt32(int32_t offset, int32_t value) {
    // All four bytes must have been emitted already: with 10 bytes of code, offset 6 is accepted
    // and 7 refused. The sum is taken in 64 bits, so a large offset can't overflow it.
    if (offset < 0 || static_cast<uint64_t>(offset) + 4 > m_code.size()) return false;
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) m_code[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

int32_t CAinBuilder::AddMessage(std::string text) {
    m_messages.push_back(std::move(text));
    return static_cast<int32_t>(m_messages.size() - 1);
}

int32_t CAinBuilder::AddString(std::string text) {
    m_strings.push_back(std::move(text));
    return static_cast<int32_t>(m_strings.size() - 1);
}

// Returns the lowest index that holds this text and appends only when there is none, whereas
// AddString appends even a duplicate.
int32_t CAinBuilder::InternString(std::string_view text) {
    const auto it = std::find(m_strings.begin(), m_strings.end(), text);
    if (it != m_strings.end()) return static_cast<int32_t>(it - m_strings.begin());
    return AddString(std::string(text));
}

// A record without a checksum gets one when the chunk is built, so code may still be emitted or
// patched after this call.
int32_t CAinBuilder::AddFunction(SFunctionRecord function) {
    m_functions.push_back(std::move(function));
    return static_cast<int32_t>(m_functions.size() - 1);
}

int32_t CAinBuilder::AddFunctionType(SFunctionTypeRecord functionType) {
    m_functionTypes.push_back(std::move(functionType));
    return static_cast<int32_t>(m_functionTypes.size() - 1);
}

int32_t CAinBuilder::AddStruct(SStructRecord record) {
    m_structs.push_back(std::move(record));
    return static_cast<int32_t>(m_structs.size() - 1);
}

int32_t CAinBuilder::AddGlobal(SGlobalRecord global) {
    m_globals.push_back(std::move(global));
    return static_cast<int32_t>(m_globals.size() - 1);
}

int32_t CAinBuilder::AddLibrary(SLibraryRecord library) {
    m_libraries.push_back(std::move(library));
    return static_cast<int32_t>(m_libraries.size() - 1);
}

int32_t CAinBuilder::AddSwitchTable(SSwitchRecord table) {
    m_switchTables.push_back(std::move(table));
    return static_cast<int32_t>(m_switchTables.size() - 1);
}

int32_t CAinBuilder::AddEnum(std::string name) {
    m_enums.push_back(std::move(name));
    return static_cast<int32_t>(m_enums.size() - 1);
}

int32_t CAinBuilder::AddObjectGroup(std::string name) {
    m_objectGroups.push_back(std::move(name));
    return static_cast<int32_t>(m_objectGroups.size() - 1);
}

// Discards the whole layout, including replaced content, appended chunks and raw bytes, so it has
// to come before the calls that add those. A tag that BuildChunkContent doesn't know puts just the
// tag into the body.
void CAinBuilder::SetChunkOrder(std::vector<std::string> tags) {
    m_layout.clear();
    for (std::string& tag : tags) m_layout.push_back(SChunkSlot{std::move(tag), std::nullopt, false});
}

// Removes every slot of this tag, duplicates too. Raw slots carry an empty tag, and the rawOnly
// test keeps an empty argument from matching them.
void CAinBuilder::OmitChunk(std::string_view tag) {
    std::erase_if(m_layout, [&](const SChunkSlot& slot) { return !slot.rawOnly && slot.tag == tag; });
}

// The copy goes right behind the first match and takes any replacement content along. Without a
// match nothing happens.
void CAinBuilder::DuplicateChunk(std::string_view tag) {
    const auto it =
        std::find_if(m_layout.begin(), m_layout.end(), [&](const SChunkSlot& s) { return !s.rawOnly && s.tag == tag; });
    if (it == m_layout.end()) return;
    SChunkSlot copy = *it;
    m_layout.insert(it + 1, std::move(copy));
}

// The content is what follows the tag, so a chunk that begins with a count needs that count in
// these bytes. It is copied, not moved, because several slots may share the tag.
void CAinBuilder::ReplaceChunkContent(std::string_view tag, std::vector<uint8_t> content) {
    for (SChunkSlot& slot : m_layout) {
        if (!slot.rawOnly && slot.tag == tag) slot.content = content;
    }
}

void CAinBuilder::AppendChunk(std::string_view tag, std::vector<uint8_t> content) {
    m_layout.push_back(SChunkSlot{std::string(tag), std::move(content), false});
}

// A raw slot must have content, even if empty, as BuildBody reads it without a check.
void CAinBuilder::AppendRawBytes(std::vector<uint8_t> bytes) {
    m_layout.push_back(SChunkSlot{std::string(), std::move(bytes), true});
}

// The VM's routine gets the addresses of all functions, not just this one, so a later change to
// the code or to another function's address can change the result.
int32_t CAinBuilder::ChecksumOf(size_t functionIndex) const {
    std::vector<int32_t> addresses;
    addresses.reserve(m_functions.size());
    for (const SFunctionRecord& function : m_functions) addresses.push_back(function.address);
    return vant3vm::ComputeFunctionChecksum(m_code.data(), m_code.size(), addresses, functionIndex);
}

// Returns a chunk's bytes without its tag; an unknown tag yields an empty result, not an error.
std::vector<uint8_t> CAinBuilder::BuildChunkContent(std::string_view tag) const {
    std::vector<uint8_t> out;
    if (tag == "VERS") {
        PutInt32(out, m_version);
    } else if (tag == "CODE") {
        PutCount(out, m_code.size());
        out.insert(out.end(), m_code.begin(), m_code.end());
    } else if (tag == "MSG1") {
        PutCount(out, m_messages.size());
        PutInt32(out, 0);
        for (const std::string& text : m_messages) {
            // The length comes first, so a message may contain zero bytes, unlike the strings
            // stored by PutString.
            PutCount(out, text.size());
            const std::string stored = ScrambleMessage(text);
            out.insert(out.end(), stored.begin(), stored.end());
        }
    } else if (tag == "FUNC") {
        PutCount(out, m_functions.size());
        for (size_t i = 0; i < m_functions.size(); ++i) {
            const SFunctionRecord& f = m_functions[i];
            PutInt32(out, f.address);
            PutString(out, f.name);
            PutType(out, f.returnType);
            PutInt32(out, f.parameterCount);
            PutCount(out, f.variables.size());
            PutInt32(out, f.isClosure ? 1 : 0);
            PutInt32(out, f.checksum ? *f.checksum : ChecksumOf(i));
            PutVariables(out, f.variables);
        }
    } else if (tag == "DELG") {
        // The zero word stands before the count here, but after it in MSG1.
        PutInt32(out, 0);
        PutCount(out, m_functionTypes.size());
        for (const SFunctionTypeRecord& d : m_functionTypes) {
            PutString(out, d.name);
            PutType(out, d.returnType);
            PutInt32(out, d.parameterCount);
            PutCount(out, d.variables.size());
            PutVariables(out, d.variables);
        }
    } else if (tag == "STRT") {
        PutCount(out, m_structs.size());
        for (const SStructRecord& s : m_structs) {
            PutString(out, s.name);
            PutCount(out, s.interfaces.size());
            for (const auto& [number, offset] : s.interfaces) {
                PutInt32(out, number);
                PutInt32(out, offset);
            }
            PutInt32(out, s.constructor);
            PutInt32(out, s.destructor);
            PutCount(out, s.members.size());
            PutVariables(out, s.members);
            PutCount(out, s.vtable.size());
            for (int32_t f : s.vtable) PutInt32(out, f);
        }
    } else if (tag == "GLOB") {
        PutCount(out, m_globals.size());
        for (const SGlobalRecord& g : m_globals) {
            PutString(out, g.name);
            PutString(out, g.secondName);
            PutType(out, g.type);
            PutInt32(out, g.objectGroup);
        }
    } else if (tag == "HLL0") {
        PutCount(out, m_libraries.size());
        for (const SLibraryRecord& library : m_libraries) {
            PutString(out, library.name);
            PutCount(out, library.functions.size());
            for (const SLibraryFunctionRecord& f : library.functions) {
                PutString(out, f.name);
                PutType(out, f.returnType);
                PutCount(out, f.arguments.size());
                for (const SLibraryArgument& a : f.arguments) {
                    PutString(out, a.name);
                    PutType(out, a.type);
                }
            }
        }
    } else if (tag == "SWI0") {
        PutCount(out, m_switchTables.size());
        for (const SSwitchRecord& t : m_switchTables) {
            PutInt32(out, t.caseKind);
            PutInt32(out, t.defaultAddress);
            PutCount(out, t.cases.size());
            for (const auto& [value, offset] : t.cases) {
                PutInt32(out, value);
                PutInt32(out, offset);
            }
        }
    } else if (tag == "STR0") {
        PutStringTable(out, m_strings);
    } else if (tag == "ENUM") {
        PutStringTable(out, m_enums);
    } else if (tag == "OBJG") {
        PutStringTable(out, m_objectGroups);
    } else if (tag == "MAIN") {
        PutInt32(out, m_mainFunction.value_or(-1));
    } else if (tag == "GVER") {
        PutInt32(out, m_gameVersion);
    }
    return out;
}

std::vector<uint8_t> CAinBuilder::BuildBody() const {
    std::vector<uint8_t> body;
    for (const SChunkSlot& slot : m_layout) {
        if (slot.rawOnly) {
            body.insert(body.end(), slot.content->begin(), slot.content->end());
            continue;
        }
        // Without a main function the computed chunk is left out, tag and all; a slot with given
        // content is still written.
        if (slot.tag == "MAIN" && !m_mainFunction && !slot.content) continue;
        body.insert(body.end(), slot.tag.begin(), slot.tag.end());
        const std::vector<uint8_t> content = slot.content ? *slot.content : BuildChunkContent(slot.tag);
        body.insert(body.end(), content.begin(), content.end());
    }
    // The limit can cut through the middle of a chunk but never lengthens the body. Build
    // compresses what is left and takes its size for the header.
    if (m_bodyTruncation && *m_bodyTruncation < body.size()) body.resize(*m_bodyTruncation);
    return body;
}

std::vector<uint8_t> CAinBuilder::Build() const {
    const std::vector<uint8_t> body = BuildBody();
    auto compressor = quibb::CreateZlibCompressor(m_compressionKind);
    // An empty result tells the caller that the compressor could not be made or, below, that it
    // returned nothing.
    if (!compressor.IsValid()) return {};
    common::CInterfacePtr<IMemory> packed(compressor->Compress(body.data(), static_cast<int>(body.size())));
    if (!packed.IsValid()) return {};
    const auto packedSize = static_cast<size_t>(packed->GetSize());

    std::vector<uint8_t> file;
    // The overrides for the tag and the three words after it replace only what the header says;
    // the compressed data that follows is the same with or without them.
    const std::array<uint8_t, 4> tag = m_header.tag.value_or(std::array<uint8_t, 4>{'A', 'I', '2', 0});
    file.insert(file.end(), tag.begin(), tag.end());
    PutInt32(file, m_header.word4.value_or(0));
    PutInt32(file, static_cast<int32_t>(m_header.bodySize.value_or(static_cast<uint32_t>(body.size()))));
    PutInt32(file, static_cast<int32_t>(m_header.compressedSize.value_or(static_cast<uint32_t>(packedSize))));
    const uint8_t* data = packed->GetBuffer();
    if (data) file.insert(file.end(), data, data + packedSize);
    // This one resizes the file itself: a smaller size cuts the end off, even into the header if
    // below 16, and a larger one pads with zeros.
    if (m_header.fileSize) file.resize(*m_header.fileSize, 0);
    return file;
}

}  // namespace aintools
