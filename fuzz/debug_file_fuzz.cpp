// Feeds arbitrary bytes to the debug-information reader. An input that
// starts with the file's tag is taken as a whole file; any other input is
// taken as a version (its first byte, 3 to 8) and the unpacked payload (the
// rest), which the harness packs behind a valid header, so that mutations
// reach the record parsers instead of dying in the zlib stream. Whatever
// loads is then walked through every query.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/debugfile/debug_file.h"
#include "fuzz_support.h"
#include "tools/debuginfo/debug_info_writer.h"

namespace {

void WalkType(const debugfile::CObjectType& type) {
    static_cast<void>(type.GetTypeText());
    static_cast<void>(type.GetTypeNameRef());
    for (int32_t i = -1; i <= type.GetSubTypeCount(); ++i) {
        if (const auto* element = type.GetSubType(i)) WalkType(*element);
    }
}

void WalkFunction(const IDebugFileFunction& function) {
    static_cast<void>(std::strlen(function.GetName()) + std::strlen(function.GetDeclaration()) +
                      std::strlen(function.GetDetailText()));
}

void Walk(const debugfile::CDebugFile& file) {
    for (int32_t f = -1; f <= file.GetFileCount(); ++f) {
        if (const char* name = file.GetFileName(f)) static_cast<void>(std::strlen(name));
        if (IMemory* text = file.GetFileText(f)) static_cast<void>(std::strlen(reinterpret_cast<char*>(text->GetBuffer())));
        for (int32_t line = -1; line < 64; ++line) {
            int32_t address = 0;
            if (file.GetCodeAddress(f, line, &address)) {
                int32_t foundFile = 0;
                int32_t foundLine = 0;
                file.GetSourcePosition(address, &foundFile, &foundLine);
            }
        }
        for (int32_t v = -1; v <= file.GetVarSourceCount(f); ++v) {
            const debugfile::CVarSource* variable = file.GetVarSource(f, v);
            if (!variable) continue;
            WalkType(*variable->GetType());
            static_cast<void>(int64_t{variable->GetPosition2()} + variable->GetPosition4());
            static_cast<void>(std::strlen(variable->GetName()) + std::strlen(variable->GetStringValue()));
        }
    }
    for (int32_t i = -1; i <= file.GetFunctionCount(); ++i) {
        if (const auto* function = file.GetFunction(i)) {
            WalkFunction(*function);
            static_cast<void>(file.FindFunction(function->GetName()));
        }
    }
    for (int32_t i = -1; i <= file.GetStructCount(); ++i) {
        const debugfile::CStruct* record = file.GetStruct(i);
        if (!record) continue;
        for (int32_t m = -1; m <= record->GetMemberCount(); ++m) {
            if (const auto* member = record->GetMember(m)) WalkFunction(*member);
        }
    }
    for (const char* name : {"", "A", "MAX", "T"}) {
        static_cast<void>(file.GetIntConstant(name) + file.GetFloatConstant(name) + file.GetBoolConstant(name));
        if (const char* text = file.GetStringConstant(name)) static_cast<void>(std::strlen(text));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size == 0 || size > (1u << 20)) return 0;
    std::vector<uint8_t> file;
    if (size >= 4 && std::memcmp(data, "JDBG", 4) == 0) {
        file.assign(data, data + size);
    } else {
        const std::vector<uint8_t> payload(data + 1, data + size);
        file = debuginfotools::WrapDebugInfoPayload(payload, 3 + data[0] % 6);
    }
    debugfile::CDebugFile debugFile;
    if (debugFile.LoadFromMemory(file.data(), file.size())) Walk(debugFile);
    return 0;
}
