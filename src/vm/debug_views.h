// The debugger's read-only views of the script machine's data. Plug-ins get
// these as plain pointers into the code file or a page: none is reference
// counted and none is ever deleted through the view.
#pragma once

#include <cstdint>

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
