// Two tables of named texts that scripts keep across restarts of the game.
#pragma once

#include <map>
#include <string>

#include "foundation/interface.h"

// Names compare exactly. Texts handed out stay valid until their entry
// changes; a null name or value counts as empty text.
class ISystemVariable {
public:
    virtual bool HasSystemVariable(const char* name) = 0;
    // Adds the name when absent.
    virtual void SetSystemVariable(const char* name, const char* value) = 0;
    // Empty text for an absent name.
    virtual const char* GetSystemVariable(const char* name) = 0;
    virtual int GetSystemVariableCount() = 0;
    // The value (not the name) at a position of the table's visiting order,
    // which stays the same while the table is unchanged; empty text outside
    // 0 .. count - 1.
    virtual const char* GetSystemVariableAt(int index) = 0;
    virtual void RemoveSystemVariable(const char* name) = 0;

    // The same over the second table.
    virtual bool HasSystemVariable2(const char* name) = 0;
    virtual void SetSystemVariable2(const char* name, const char* value) = 0;
    virtual const char* GetSystemVariable2(const char* name) = 0;
    virtual int GetSystemVariableCount2() = 0;
    virtual const char* GetSystemVariableAt2(int index) = 0;
    virtual void RemoveSystemVariable2(const char* name) = 0;

    virtual ~ISystemVariable() = default;
};

inline constexpr GUID kIID_ISystemVariable = common::GuidFromString("{1B96F63E-7E8D-4A68-AB9B-153E59641FE4}");

namespace mainsystem {

class CSystemVariable final : public ISystemVariable {
public:
    bool HasSystemVariable(const char* name) override;
    void SetSystemVariable(const char* name, const char* value) override;
    const char* GetSystemVariable(const char* name) override;
    int GetSystemVariableCount() override;
    const char* GetSystemVariableAt(int index) override;
    void RemoveSystemVariable(const char* name) override;

    bool HasSystemVariable2(const char* name) override;
    void SetSystemVariable2(const char* name, const char* value) override;
    const char* GetSystemVariable2(const char* name) override;
    int GetSystemVariableCount2() override;
    const char* GetSystemVariableAt2(int index) override;
    void RemoveSystemVariable2(const char* name) override;

private:
    // Visited in name order.
    using CTable = std::map<std::string, std::string>;

    CTable m_first;
    CTable m_second;
};

}  // namespace mainsystem
