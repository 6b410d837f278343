// Feeds arbitrary bytes to the EX text reader as text in memory, with a
// script-constant source that knows a few names. A text that loads is
// written back as text and, when the writer accepts it, read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exdata/define_factory.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/ex_text_writer.h"
#include "exdata/parse_log.h"
#include "foundation/debug_info.h"

namespace {

class CFuzzConstants final : public IDebugFile {
public:
    void GetSourcePosition(int32_t, int32_t* file, int32_t* line) const override {
        if (file) *file = -1;
        if (line) *line = -1;
    }
    bool GetCodeAddress(int32_t, int32_t, int32_t*) const override { return false; }
    int32_t GetStructCount() const override { return 0; }
    const IDebugFileStruct* GetStruct(int32_t) const override { return nullptr; }
    int32_t GetFunctionCount() const override { return 0; }
    const IDebugFileFunction* FindFunction(const char*) const override { return nullptr; }
    const IDebugFileFunction* GetFunction(int32_t) const override { return nullptr; }
    int32_t GetFileCount() const override { return 0; }
    const char* GetFileName(int32_t) const override { return nullptr; }
    IMemory* GetFileText(int32_t) const override { return nullptr; }
    int32_t GetVarSourceCount(int32_t) const override { return 0; }
    const IDebugFileVarSource* GetVarSource(int32_t, int32_t) const override { return nullptr; }
    bool HasIntConstant(const char* name) const override { return std::string(name) == "I"; }
    int32_t GetIntConstant(const char*) const override { return -7; }
    bool HasFloatConstant(const char* name) const override { return std::string(name) == "F"; }
    float GetFloatConstant(const char*) const override { return 2.5f; }
    bool HasStringConstant(const char* name) const override { return std::string(name) == "S"; }
    const char* GetStringConstant(const char*) const override { return "text"; }
    bool HasBoolConstant(const char* name) const override { return std::string(name) == "B"; }
    bool GetBoolConstant(const char*) const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static CFuzzConstants constants;
    exfile::CParseLog log;
    exfile::CEXTextAnalyser analyser(&log);
    exfile::CDefineDataFactory set;
    if (!analyser.ParseText(data, size, set, &constants)) return 0;
    std::string text;
    if (!exfile::WriteEXText(set, text)) return 0;
    exfile::CDefineDataFactory again;
    static_cast<void>(analyser.ParseText(text.data(), text.size(), again, &constants));
    return 0;
}
