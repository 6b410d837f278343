/*
 * Answers reads of settings whose section, array or source may be missing. Each method here tests
 * its pointer first: with a reader it passes the call straight on, without one it gives the
 * caller's default, empty text, 0 or null. Text comes back through a local CStringWrapper that the
 * reader fills, and is then handed out as a std::string. The free functions do the same for a held
 * source, taking the raw pointer from the holder once per call.
 */
#include "exdata/ex_shells.h"

#include "foundation/strings.h"

namespace common {

int CEXTreeReader::GetInt(const char* name, int defaultValue) const {
    return m_reader ? m_reader->GetInt(name, defaultValue) : defaultValue;
}

float CEXTreeReader::GetFloat(const char* name, float defaultValue) const {
    return m_reader ? m_reader->GetFloat(name, defaultValue) : defaultValue;
}

std::string CEXTreeReader::GetString(const char* name, const std::string& defaultValue) const {
    if (!m_reader) return defaultValue;
    CStringWrapper text;
    // The default goes down as a C string, so anything after an embedded zero byte does not reach
    // the reader; with no reader the whole string comes back.
    m_reader->GetString(&text, name, defaultValue.c_str());
    return text.GetString();
}

std::string CEXTreeReader::GetTreeName(int n) const {
    CStringWrapper text;
    // The text is used only when the reader returns true, so whatever a failed call left in it is
    // dropped.
    if (!m_reader || !m_reader->GetTreeName(&text, n)) return std::string();
    return text.GetString();
}

std::string CEXTreeReader::GetValueName(int n) const {
    CStringWrapper text;
    if (!m_reader || !m_reader->GetValueName(&text, n)) return std::string();
    return text.GetString();
}

IEXTreeReader* CEXTreeReader::Find(const char* name) const { return m_reader ? m_reader->Find(name) : nullptr; }

IEXArrayReader* CEXTreeReader::GetArray(const char* name) const {
    return m_reader ? m_reader->GetArray(name) : nullptr;
}

int CEXArrayReader::GetSize() const { return m_reader ? m_reader->GetSize() : 0; }

int CEXArrayReader::GetInt(int index, int defaultValue) const {
    return m_reader ? m_reader->GetInt(index, defaultValue) : defaultValue;
}

float CEXArrayReader::GetFloat(int index, float defaultValue) const {
    return m_reader ? m_reader->GetFloat(index, defaultValue) : defaultValue;
}

std::string CEXArrayReader::GetString(int index, const std::string& defaultValue) const {
    if (!m_reader) return defaultValue;
    CStringWrapper text;
    m_reader->GetString(&text, index, defaultValue.c_str());
    return text.GetString();
}

int GetEXInt(const CInterfacePtr<IEXReader>& holder, const char* name) {
    IEXReader* reader = holder.Get();
    return reader ? reader->GetInt(name, 0) : 0;
}

std::string GetEXString(const CInterfacePtr<IEXReader>& holder, const char* name, const std::string& defaultValue) {
    IEXReader* reader = holder.Get();
    // Differs from CEXTreeReader::GetString: with the default "x" an empty holder gives "" here,
    // while a shell without a reader gives "x".
    if (!reader) return std::string();
    CStringWrapper text;
    reader->GetString(&text, name, defaultValue.c_str());
    return text.GetString();
}

IEXTreeReader* FindEXData(const CInterfacePtr<IEXReader>& holder, const char* name) {
    IEXReader* reader = holder.Get();
    return reader ? reader->Find(name) : nullptr;
}

IEXArrayReader* GetEXArray(const CInterfacePtr<IEXReader>& holder, const char* name) {
    IEXReader* reader = holder.Get();
    return reader ? reader->GetArray(name) : nullptr;
}

}  // namespace common
