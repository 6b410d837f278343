// The debug-information file that the compiler writes beside the code file
// (the code file's name with the extension ".DebugA"). The main system owns
// one and loads it once at start-up; a successful load is the runtime's
// debug mode. The runtime only reads such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debugger/debugfile/debug_file_format.h"
#include "debugger/debugfile/debug_records.h"
#include "debugger/debugfile/position_table.h"
#include "foundation/debug_info.h"
#include "foundation/keyed_hash.h"

namespace debugfile {

// What one load may build; the defaults are the runtime's.
struct SDebugFileLimits {
    int32_t maxPayloadSize = kMaxPayloadSize;
    int64_t maxRecordCount = kMaxRecordCount;
};

class CDebugFile final : public IDebugFile, public IDebugMode {
public:
    CDebugFile();
    CDebugFile(const CDebugFile&) = delete;
    CDebugFile& operator=(const CDebugFile&) = delete;
    ~CDebugFile() override;

    // The file, relative to the game folder. True, loading nothing and
    // leaving debug mode off, when it does not exist; false when it exists
    // but cannot be read or decoded (the caller reports it); one refused for
    // what it would make also writes a log line naming it and the limit.
    bool Load(const std::string& fileName);
    // The same over a file image in memory. Debug mode is on only after a
    // load that succeeded; a failed one leaves what it read so far.
    bool LoadFromMemory(const void* data, size_t size, const SDebugFileLimits& limits = {});

    // ---- IDebugFile
    void GetSourcePosition(int32_t address, int32_t* file, int32_t* line) const override;
    bool GetCodeAddress(int32_t file, int32_t line, int32_t* address) const override;
    int32_t GetStructCount() const override { return static_cast<int32_t>(m_structs.size()); }
    const CStruct* GetStruct(int32_t index) const override;
    int32_t GetFunctionCount() const override { return static_cast<int32_t>(m_functions.size()); }
    const CFunction* FindFunction(const char* name) const override;
    const CFunction* GetFunction(int32_t index) const override;
    int32_t GetFileCount() const override { return static_cast<int32_t>(m_files.size()); }
    const char* GetFileName(int32_t file) const override;
    IMemory* GetFileText(int32_t file) const override;
    int32_t GetVarSourceCount(int32_t file) const override;
    const CVarSource* GetVarSource(int32_t file, int32_t index) const override;
    bool HasIntConstant(const char* name) const override;
    int32_t GetIntConstant(const char* name) const override;
    bool HasFloatConstant(const char* name) const override;
    float GetFloatConstant(const char* name) const override;
    bool HasStringConstant(const char* name) const override;
    const char* GetStringConstant(const char* name) const override;
    bool HasBoolConstant(const char* name) const override;
    bool GetBoolConstant(const char* name) const override;

    // ---- IDebugMode
    bool IsDebugMode() override { return m_loaded; }

    // Why the last load was refused for what it would make, or empty.
    const std::string& GetRefusal() const { return m_refusal; }

private:
    // Names are looked up as whole byte strings, without a copy per lookup.
    template <class T>
    using NameMap = common::NameMap<T>;

    class CPayloadReader;

    void Clear();
    const SSourceFile* FindFile(int32_t file) const;
    template <class T>
    static const T* FindConstant(const NameMap<T>& map, const char* name);

    bool m_loaded = false;
    std::string m_refusal;
    std::vector<SSourceFile> m_files;
    // Built from the files' line tables when a load succeeds.
    CPositionTable m_positions;
    std::vector<CFunction> m_functions;
    // A later record of a name replaces an earlier one here.
    NameMap<int32_t> m_functionsByName;
    std::vector<CStruct> m_structs;
    // The first constant of a name stands.
    NameMap<int32_t> m_intConstants;
    NameMap<float> m_floatConstants;
    NameMap<std::string> m_stringConstants;
    NameMap<bool> m_boolConstants;
};

}  // namespace debugfile
