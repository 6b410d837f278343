#include "shell/system_variables.h"

#include <iterator>

namespace mainsystem {

namespace {

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

bool Has(const std::map<std::string, std::string>& table, const char* name) {
    return table.find(Text(name)) != table.end();
}

void Set(std::map<std::string, std::string>& table, const char* name, const char* value) {
    table[Text(name)] = Text(value);
}

const char* Get(const std::map<std::string, std::string>& table, const char* name) {
    const auto it = table.find(Text(name));
    return it == table.end() ? "" : it->second.c_str();
}

int Count(const std::map<std::string, std::string>& table) { return static_cast<int>(table.size()); }

const char* At(const std::map<std::string, std::string>& table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return "";
    return std::next(table.begin(), index)->second.c_str();
}

void Remove(std::map<std::string, std::string>& table, const char* name) { table.erase(Text(name)); }

}  // namespace

bool CSystemVariable::HasSystemVariable(const char* name) { return Has(m_first, name); }
void CSystemVariable::SetSystemVariable(const char* name, const char* value) { Set(m_first, name, value); }
const char* CSystemVariable::GetSystemVariable(const char* name) { return Get(m_first, name); }
int CSystemVariable::GetSystemVariableCount() { return Count(m_first); }
const char* CSystemVariable::GetSystemVariableAt(int index) { return At(m_first, index); }
void CSystemVariable::RemoveSystemVariable(const char* name) { Remove(m_first, name); }

bool CSystemVariable::HasSystemVariable2(const char* name) { return Has(m_second, name); }
void CSystemVariable::SetSystemVariable2(const char* name, const char* value) { Set(m_second, name, value); }
const char* CSystemVariable::GetSystemVariable2(const char* name) { return Get(m_second, name); }
int CSystemVariable::GetSystemVariableCount2() { return Count(m_second); }
const char* CSystemVariable::GetSystemVariableAt2(int index) { return At(m_second, index); }
void CSystemVariable::RemoveSystemVariable2(const char* name) { Remove(m_second, name); }

}  // namespace mainsystem
