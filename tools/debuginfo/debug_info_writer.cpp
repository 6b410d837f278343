/*
 * Writes a debug description as a payload in the layout of its version, then compresses it and
 * puts it into a tagged container. MakeDebugInfoFile runs both stages, and each can be called
 * alone, which lets any bytes be wrapped as a payload. The version tests decide which fields
 * exist, so the order of the writes is the file format itself. Options replace stated counts and
 * sizes without changing the data that follows them.
 */
#include "tools/debuginfo/debug_info_writer.h"

#include <algorithm>
#include <cstring>

#include "debugger/debugfile/debug_file_format.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace debuginfotools {

namespace {

using debugfile::HasConstantLists;
using debugfile::HasDeclarationText;
using debugfile::HasKeyBlock;
using debugfile::HasOldRecordLayout;
using debugfile::HasTypeDepth;

// Meant for one Write: the output buffer is not cleared, so a second call would return the first
// payload with the next behind it. The layout follows the version given to the constructor, not
// the one in info.
class CPayloadWriter {
public:
    CPayloadWriter(int32_t version, const SDebugInfoWriteOptions& options) : m_version(version), m_options(options) {}

    std::vector<uint8_t> Write(const SDebugInfo& info) {
        const auto fileCount = static_cast<int32_t>(info.files.size());
        const int32_t repeatedCount = m_options.repeatedFileCount.value_or(fileCount);
        m_out.WriteInt32(fileCount);
        for (const SDebugSource& file : info.files) {
            // Only the stated count changes: three lines with an override of 5 store 5 and then
            // three entries.
            m_out.WriteInt32(file.lineCountOverride.value_or(static_cast<int32_t>(file.lines.size())));
            for (int32_t entry : file.lines) m_out.WriteInt32(entry);
        }
        if (HasOldRecordLayout(m_version)) m_out.WriteInt32(repeatedCount);
        // A file's data is spread over three passes: line tables, names and texts, and variables
        // near the end. All three go through files in the same order, as no index is stored with
        // them.
        for (const SDebugSource& file : info.files) {
            m_out.WriteString(file.name);
            m_out.WriteInt32(static_cast<int32_t>(file.text.size()));
            m_out.WriteStringBytes(file.text);
        }
        m_out.WriteInt32(static_cast<int32_t>(info.functions.size()));
        for (const SDebugFunction& function : info.functions) WriteFunction(function);
        m_out.WriteInt32(static_cast<int32_t>(info.structs.size()));
        for (const SDebugStruct& record : info.structs) {
            m_out.WriteString(record.name);
            m_out.WriteString(record.text);
            m_out.WriteInt32(record.number);
            m_out.WriteInt32(static_cast<int32_t>(record.members.size()));
            for (const SDebugFunction& member : record.members) WriteFunction(member);
        }
        if (HasConstantLists(m_version)) WriteConstants(info);
        if (HasOldRecordLayout(m_version)) {
            WriteTag(m_options.variableBlockTag);
            // The padding is as long as the version number: version 4 puts four zero bytes between
            // the tag and the repeated count.
            for (int32_t i = 0; i < m_version; ++i) m_out.WriteUInt8(0);
            m_out.WriteInt32(repeatedCount);
        }
        for (const SDebugSource& file : info.files) {
            m_out.WriteInt32(static_cast<int32_t>(file.variables.size()));
            for (const SDebugVariable& variable : file.variables) WriteVariable(variable);
        }
        return m_out.GetVector();
    }

private:
    void WriteTag(const std::string& tag) {
        // Tags have a fixed size: a shorter one is filled up with zeros, a longer one is cut.
        char bytes[debugfile::kTagSize] = {};
        std::memcpy(bytes, tag.data(), std::min(tag.size(), sizeof bytes));
        m_out.WriteBytes(bytes, sizeof bytes);
    }

    void WriteType(const SDebugType& type) {
        m_out.WriteInt32(type.code);
        if (HasTypeDepth(m_version)) m_out.WriteInt32(type.depth);
        m_out.WriteString(type.name);
        // Where the depth is stored the record ends with the name. Otherwise the element count and
        // the elements follow, each a full type record that may have elements itself.
        if (HasTypeDepth(m_version)) return;
        m_out.WriteInt32(static_cast<int32_t>(type.elements.size()));
        for (const SDebugType& element : type.elements) WriteType(element);
    }

    void WriteFunction(const SDebugFunction& function) {
        if (HasOldRecordLayout(m_version)) m_out.WriteInt32(0);
        m_out.WriteString(function.name);
        // The declaration text and the typed form exclude each other; the fields of the form not
        // chosen are left out of the file.
        if (HasDeclarationText(m_version)) {
            m_out.WriteString(function.declaration);
        } else {
            WriteType(function.returnType);
            m_out.WriteInt32(static_cast<int32_t>(function.parameters.size()));
            for (const SDebugParameter& parameter : function.parameters) {
                WriteType(parameter.type);
                m_out.WriteString(parameter.name);
                m_out.WriteInt32(parameter.hasDefault ? 1 : 0);
                // A parameter without a default ends at its flag of 0. With one, two integers and
                // three strings follow as filler, and their number must stay the same for the next
                // record to begin at the right place.
                if (!parameter.hasDefault) continue;
                m_out.WriteInt32(0);
                m_out.WriteInt32(0);
                for (int k = 0; k < 3; ++k) m_out.WriteString("default");
            }
        }
        m_out.WriteString(function.detailText);
        m_out.WriteInt32(function.detailNumber);
    }

    template <class T, class WriteValue>
    void WriteConstantList(const std::vector<std::pair<std::string, T>>& list, WriteValue writeValue) {
        m_out.WriteInt32(static_cast<int32_t>(list.size()));
        for (const auto& [name, value] : list) {
            m_out.WriteString(name);
            writeValue(value);
        }
    }

    void WriteConstants(const SDebugInfo& info) {
        // Shared by the integer and the boolean lists, as both store a value as a 32-bit integer.
        const auto writeInt = [this](int32_t value) { m_out.WriteInt32(value); };
        WriteConstantList(info.intConstants, writeInt);
        WriteConstantList(info.floatConstants, [this](float value) { WriteFloat(value); });
        WriteConstantList(info.stringConstants, [this](const std::string& value) { m_out.WriteString(value); });
        WriteConstantList(info.boolConstants, writeInt);
    }

    void WriteFloat(float value) {
        // Stores the float's bit pattern, not its rounded value: 1.0f is written as 0x3F800000.
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        m_out.WriteInt32(bits);
    }

    void WriteVariable(const SDebugVariable& variable) {
        m_out.WriteInt32(variable.kind);
        m_out.WriteString(variable.name);
        for (int32_t value : {variable.rangeA, variable.rangeB, variable.rangeC, variable.rangeD, variable.index})
            m_out.WriteInt32(value);
        WriteType(variable.type);
        m_out.WriteInt32(variable.function);
        if (HasOldRecordLayout(m_version)) m_out.WriteInt32(0);
        // All three forms of the value are written, whatever the variable's type.
        m_out.WriteInt32(variable.intValue);
        WriteFloat(variable.floatValue);
        m_out.WriteString(variable.stringValue);
    }

    const int32_t m_version;
    // A reference, so the options must outlive the writer.
    const SDebugInfoWriteOptions& m_options;
    fileimage::CFileImageMaker m_out;
};

}  // namespace

std::vector<uint8_t> MakeDebugInfoPayload(const SDebugInfo& info, const SDebugInfoWriteOptions& options) {
    return CPayloadWriter(info.version, options).Write(info);
}

std::vector<uint8_t> WrapDebugInfoPayload(const std::vector<uint8_t>& payload, int32_t version,
                                          const SDebugInfoWriteOptions& options) {
    std::vector<uint8_t> stream;
    const auto compressor = quibb::CreateZlibCompressor(0);
    // If compression gives nothing, the stream stays empty and the container states a packed size
    // of 0 unless the options override it.
    if (common::CInterfacePtr<IMemory> packed{compressor->Compress(payload.data(), static_cast<int>(payload.size()))};
        packed.IsValid() && packed->GetSize() > 0) {
        stream.assign(packed->GetBuffer(), packed->GetBuffer() + packed->GetSize());
    }
    // Taken before the cut, so the container still states the full size: 100 packed bytes with
    // cutStream 30 state 100 and hold 70. The min keeps a larger cut from wrapping below zero.
    const auto packedSize = static_cast<int32_t>(stream.size());
    stream.resize(stream.size() - std::min(options.cutStream, stream.size()));

    fileimage::CFileImageMaker out;
    char tag[debugfile::kTagSize] = {};
    std::memcpy(tag, options.tag.data(), std::min(options.tag.size(), sizeof tag));
    out.WriteBytes(tag, sizeof tag);
    out.WriteInt32(version);
    // The block stands between the version and the sizes. Forcing it adds it to versions without
    // one, but an empty keyTag leaves it out even then.
    if (options.keyTag && (HasKeyBlock(version) || options.forceKeyBlock)) {
        char keyTag[debugfile::kTagSize] = {};
        std::memcpy(keyTag, options.keyTag->data(), std::min(options.keyTag->size(), sizeof keyTag));
        out.WriteBytes(keyTag, sizeof keyTag);
        out.WriteInt32(0x4B455921);
    }
    out.WriteInt32(options.packedSize.value_or(packedSize));
    out.WriteInt32(options.unpackedSize.value_or(static_cast<int32_t>(payload.size())));
    out.WriteBytes(stream.data(), static_cast<int64_t>(stream.size()));
    // Comes after the stream and is counted in neither size.
    out.WriteStringBytes(options.trailing);
    return out.GetVector();
}

// Both stages get info.version, so the container states the version whose layout the payload has.
std::vector<uint8_t> MakeDebugInfoFile(const SDebugInfo& info, const SDebugInfoWriteOptions& options) {
    return WrapDebugInfoPayload(MakeDebugInfoPayload(info, options), info.version, options);
}

}  // namespace debuginfotools
