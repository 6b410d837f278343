// Null-safe shells over the EX reading faces, for the modules that read
// their settings: a shell made from a missing section answers every read
// with the caller's default. Shells own nothing; the data belongs to the
// loaded source, which outlives them.
#pragma once

#include <string>

#include "exdata/ex_interfaces.h"

namespace common {

class CEXTreeReader {
public:
    CEXTreeReader() = default;
    explicit CEXTreeReader(IEXTreeReader* reader) : m_reader(reader) {}
    CEXTreeReader(const CEXTreeReader&) = default;
    CEXTreeReader& operator=(const CEXTreeReader&) = default;
    virtual ~CEXTreeReader() = default;

    IEXTreeReader* Get() const { return m_reader; }
    int GetInt(const char* name, int defaultValue) const;
    float GetFloat(const char* name, float defaultValue) const;
    std::string GetString(const char* name, const std::string& defaultValue) const;
    // Empty when there is no such sub-tree (value).
    std::string GetTreeName(int n) const;
    std::string GetValueName(int n) const;
    IEXTreeReader* Find(const char* name) const;
    // The array value of that name; null when absent or of another kind.
    IEXArrayReader* GetArray(const char* name) const;

private:
    IEXTreeReader* m_reader = nullptr;
};

class CEXArrayReader {
public:
    CEXArrayReader() = default;
    explicit CEXArrayReader(IEXArrayReader* reader) : m_reader(reader) {}
    CEXArrayReader(const CEXArrayReader&) = default;
    CEXArrayReader& operator=(const CEXArrayReader&) = default;
    virtual ~CEXArrayReader() = default;

    IEXArrayReader* Get() const { return m_reader; }
    int GetSize() const;
    int GetInt(int index, int defaultValue) const;
    float GetFloat(int index, float defaultValue) const;
    std::string GetString(int index, const std::string& defaultValue) const;

private:
    IEXArrayReader* m_reader = nullptr;
};

// Carries the pointer only; its users test it and call the table directly.
class CEXTableReader {
public:
    CEXTableReader() = default;
    explicit CEXTableReader(IEXTableReader* reader) : m_reader(reader) {}
    CEXTableReader(const CEXTableReader&) = default;
    CEXTableReader& operator=(const CEXTableReader&) = default;
    virtual ~CEXTableReader() = default;

    IEXTableReader* Get() const { return m_reader; }

private:
    IEXTableReader* m_reader = nullptr;
};

// Reads through the top level of a held source; an empty holder gives 0,
// empty text (not the default) or null.
int GetEXInt(const CInterfacePtr<IEXReader>& holder, const char* name);
std::string GetEXString(const CInterfacePtr<IEXReader>& holder, const char* name, const std::string& defaultValue);
IEXTreeReader* FindEXData(const CInterfacePtr<IEXReader>& holder, const char* name);
IEXArrayReader* GetEXArray(const CInterfacePtr<IEXReader>& holder, const char* name);

}  // namespace common
