// The debug information as the rest of the runtime sees it: debug mode, the
// debug-information file that lies beside the code file (source texts, line
// tables, function and struct records, the script's named constants and the
// variables the debugger shows) and the type descriptors shared with the
// script machine. The main system owns the one loaded file; the script
// machine, the EX text parser and the debugger read it through these views.
// None is reference counted: every object lives as long as its owner and
// nobody deletes one through a view. Texts are 0-terminated 8-bit strings
// owned by the record that answers them.
#pragma once

#include <cstdint>

class IMemory;

// The debug-information file is the code file's name with this extension.
inline constexpr char kDebugInfoExtension[] = ".DebugA";

// A declared type as the debugger walks it.
class IDebugFileObjType {
public:
    virtual int32_t GetTypeCode() const = 0;
    // The struct, function-type or enum name the type refers to; "" for others.
    virtual const char* GetTypeNameRef() const = 0;
    virtual int32_t GetSubTypeCount() const = 0;
    // Null when i is not below the count (a negative i included).
    virtual const IDebugFileObjType* GetSubType(int32_t i) const = 0;
    virtual ~IDebugFileObjType() = default;

protected:
    IDebugFileObjType() = default;
    IDebugFileObjType(const IDebugFileObjType&) = default;
    IDebugFileObjType& operator=(const IDebugFileObjType&) = default;
};

// One script function (or one struct member, which is stored alike).
class IDebugFileFunction {
public:
    virtual const char* GetName() const = 0;
    // The declaration as the compiler wrote it, e.g. "Move(int x, int y)".
    virtual const char* GetDeclaration() const = 0;
    // The detail text and number are the compiler's; they are passed on as read.
    virtual const char* GetDetailText() const = 0;
    virtual int32_t GetDetailNumber() const = 0;

protected:
    IDebugFileFunction() = default;
    IDebugFileFunction(const IDebugFileFunction&) = default;
    IDebugFileFunction& operator=(const IDebugFileFunction&) = default;
    virtual ~IDebugFileFunction() = default;
};

class IDebugFileStruct {
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetText() const = 0;
    virtual int32_t GetNumber() const = 0;
    virtual int32_t GetMemberCount() const = 0;
    // Null for a negative index or one at or past the member count.
    virtual const IDebugFileFunction* GetMember(int32_t index) const = 0;

protected:
    IDebugFileStruct() = default;
    IDebugFileStruct(const IDebugFileStruct&) = default;
    IDebugFileStruct& operator=(const IDebugFileStruct&) = default;
    virtual ~IDebugFileStruct() = default;
};

// A variable the debugger can show, as one source file declares it.
class IDebugFileVarSource {
public:
    // The kinds a record has.
    enum EKind : int32_t { kGlobal = 0, kLocal = 1, kConstant = 2, kMember = 3 };

    virtual int32_t GetKind() const = 0;
    virtual const IDebugFileObjType* GetType() const = 0;
    virtual const char* GetName() const = 0;
    // The four position numbers, the second and fourth counted from 0 here.
    virtual int32_t GetPosition1() const = 0;
    virtual int32_t GetPosition2() const = 0;
    virtual int32_t GetPosition3() const = 0;
    virtual int32_t GetPosition4() const = 0;
    // Global index, local index in its function, or member index.
    virtual int32_t GetIndex() const = 0;
    // The function that owns a local (or whose object holds a member).
    virtual int32_t GetFunction() const = 0;
    // The value of a constant.
    virtual int32_t GetIntValue() const = 0;
    virtual float GetFloatValue() const = 0;
    virtual const char* GetStringValue() const = 0;

protected:
    IDebugFileVarSource() = default;
    IDebugFileVarSource(const IDebugFileVarSource&) = default;
    IDebugFileVarSource& operator=(const IDebugFileVarSource&) = default;
    virtual ~IDebugFileVarSource() = default;
};

// The loaded debug-information file. Indexes count from 0; an index out of
// range, a negative one included, answers null, 0 or false. Before a load,
// and after a skipped one, every count is 0 and every lookup finds nothing.
class IDebugFile {
public:
    // The file and line whose code holds the address; both -1 when none does.
    virtual void GetSourcePosition(int32_t address, int32_t* file, int32_t* line) const = 0;
    // The address of the line, or of the nearest line above it that has
    // code; false when the file or line is out of range or no line at or
    // above it has code.
    virtual bool GetCodeAddress(int32_t file, int32_t line, int32_t* address) const = 0;
    virtual int32_t GetStructCount() const = 0;
    virtual const IDebugFileStruct* GetStruct(int32_t index) const = 0;
    // In debug mode the script machine requires as many records as the code
    // file has functions.
    virtual int32_t GetFunctionCount() const = 0;
    // The last record of that name in the file, or null.
    virtual const IDebugFileFunction* FindFunction(const char* name) const = 0;
    virtual const IDebugFileFunction* GetFunction(int32_t index) const = 0;
    virtual int32_t GetFileCount() const = 0;
    virtual const char* GetFileName(int32_t file) const = 0;
    // The file's text followed by a 0 byte, without an added reference; null
    // when the file has no text.
    virtual IMemory* GetFileText(int32_t file) const = 0;
    virtual int32_t GetVarSourceCount(int32_t file) const = 0;
    virtual const IDebugFileVarSource* GetVarSource(int32_t file, int32_t index) const = 0;
    // The script's named constants; a missing name gives 0, 0.0, null or false.
    virtual bool HasIntConstant(const char* name) const = 0;
    virtual int32_t GetIntConstant(const char* name) const = 0;
    virtual bool HasFloatConstant(const char* name) const = 0;
    virtual float GetFloatConstant(const char* name) const = 0;
    virtual bool HasStringConstant(const char* name) const = 0;
    virtual const char* GetStringConstant(const char* name) const = 0;
    virtual bool HasBoolConstant(const char* name) const = 0;
    virtual bool GetBoolConstant(const char* name) const = 0;

protected:
    virtual ~IDebugFile() = default;
};

class IDebugMode {
public:
    // True when the debug-information file was loaded at start-up.
    virtual bool IsDebugMode() = 0;

protected:
    ~IDebugMode() = default;
};
