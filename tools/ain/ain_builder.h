// Writes a code file chunk by chunk. Besides sound files it can write the
// broken ones the loader must refuse: undefined opcodes, missing, repeated or
// unknown chunks, raw chunk contents, wrong sizes and header words, and
// bodies cut short.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ain/ain_records.h"

namespace vant3vm {
enum class EOpcode : uint16_t;
}

namespace aintools {

// Every chunk the loader reads, in the order the builder writes them.
const std::vector<std::string>& StandardChunkOrder();

// The message scrambling of the file: stored byte i = text byte i + 96 + i.
std::string ScrambleMessage(std::string_view text);

class CAinBuilder {
public:
    CAinBuilder();

    // ---- instruction stream ----
    int32_t GetCodeSize() const { return static_cast<int32_t>(m_code.size()); }
    const std::vector<uint8_t>& GetCode() const { return m_code; }
    // A defined instruction with exactly its operand count; false (nothing
    // written) otherwise.
    bool Emit(vant3vm::EOpcode opcode, std::initializer_list<int32_t> operands = {});
    bool Emit(int opcode, std::span<const int32_t> operands);
    // Any 16-bit number followed by any words, unchecked.
    void EmitRaw(uint16_t opcode, std::span<const int32_t> operands = {});
    void EmitBytes(std::span<const uint8_t> bytes);
    void EmitInt32(int32_t value);
    // Overwrites the word at offset; false when it does not lie in the code.
    bool PatchInt32(int32_t offset, int32_t value);

    // ---- tables; each Add returns the new entry's number ----
    int32_t AddMessage(std::string text);
    int32_t AddString(std::string text);
    // The first string with this text, added when there is none.
    int32_t InternString(std::string_view text);
    int32_t AddFunction(SFunctionRecord function);
    int32_t AddFunctionType(SFunctionTypeRecord functionType);
    int32_t AddStruct(SStructRecord record);
    int32_t AddGlobal(SGlobalRecord global);
    int32_t AddLibrary(SLibraryRecord library);
    int32_t AddSwitchTable(SSwitchRecord table);
    int32_t AddEnum(std::string name);
    int32_t AddObjectGroup(std::string name);
    // MAIN is written only once a main function is set.
    void SetMainFunction(int32_t number) { m_mainFunction = number; }
    void SetGameVersion(int32_t version) { m_gameVersion = version; }
    void SetVersion(int32_t version) { m_version = version; }

    std::vector<SFunctionRecord>& Functions() { return m_functions; }
    std::vector<SStructRecord>& Structs() { return m_structs; }
    std::vector<SLibraryRecord>& Libraries() { return m_libraries; }
    std::vector<SSwitchRecord>& SwitchTables() { return m_switchTables; }
    const std::vector<std::string>& Strings() const { return m_strings; }
    const std::vector<std::string>& Messages() const { return m_messages; }

    // ---- body layout hooks ----
    // Replaces the chunk sequence; tags may repeat or be left out.
    void SetChunkOrder(std::vector<std::string> tags);
    // Drops every occurrence of tag from the sequence.
    void OmitChunk(std::string_view tag);
    // Writes tag a second time right after its first occurrence.
    void DuplicateChunk(std::string_view tag);
    // Writes these bytes after the tag instead of the table's content.
    void ReplaceChunkContent(std::string_view tag, std::vector<uint8_t> content);
    // Appends a chunk of any tag (unknown ones too) with the given content.
    void AppendChunk(std::string_view tag, std::vector<uint8_t> content);
    // Appends bytes to the body after every chunk (a cut-off tag, say).
    void AppendRawBytes(std::vector<uint8_t> bytes);
    // Cuts the uncompressed body to this many bytes before it is compressed.
    void TruncateBody(size_t size) { m_bodyTruncation = size; }

    // ---- header hooks ----
    struct SHeaderOverrides {
        std::optional<std::array<uint8_t, 4>> tag;  // bytes 0 to 3
        std::optional<int32_t> word4;
        std::optional<uint32_t> bodySize;
        std::optional<uint32_t> compressedSize;
        std::optional<size_t> fileSize;  // cut or zero-extend the finished file
    };
    SHeaderOverrides& Header() { return m_header; }
    // zlib level kind of the compression service (0 default ... 3 stored).
    void SetCompressionKind(unsigned kind) { m_compressionKind = kind; }

    // ---- output ----
    std::vector<uint8_t> BuildChunkContent(std::string_view tag) const;
    std::vector<uint8_t> BuildBody() const;
    // The whole file; empty only when compression fails.
    std::vector<uint8_t> Build() const;

private:
    struct SChunkSlot {
        std::string tag;
        std::optional<std::vector<uint8_t>> content;
        bool rawOnly = false;  // bytes without a tag
    };

    int32_t ChecksumOf(size_t functionIndex) const;

    std::vector<uint8_t> m_code;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_strings;
    std::vector<SFunctionRecord> m_functions;
    std::vector<SFunctionTypeRecord> m_functionTypes;
    std::vector<SStructRecord> m_structs;
    std::vector<SGlobalRecord> m_globals;
    std::vector<SLibraryRecord> m_libraries;
    std::vector<SSwitchRecord> m_switchTables;
    std::vector<std::string> m_enums;
    std::vector<std::string> m_objectGroups;
    std::optional<int32_t> m_mainFunction;
    int32_t m_gameVersion = 100;
    int32_t m_version = 14;

    std::vector<SChunkSlot> m_layout;
    std::optional<size_t> m_bodyTruncation;
    SHeaderOverrides m_header;
    unsigned m_compressionKind = 0;
};

}  // namespace aintools
