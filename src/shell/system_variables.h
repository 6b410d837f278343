// Two tables of named texts that scripts keep across restarts of the game.
#pragma once

#include <cstdint>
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

// Entries stepped over, by every table of the process, to answer reads by
// position: a loop over the positions steps a few times a position, so tests
// and benchmarks can show the loop stays linear.
uint64_t SystemVariablePositionSteps();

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
    // Visited in name order. A read by position starts from the entry read
    // last when that is nearest: a script's loop over the positions walked
    // from the first entry for each, the square of the entries (65,536 took
    // 16 s).
    class CTable {
    public:
        bool Has(const char* name) const;
        void Set(const char* name, const char* value);
        const char* Get(const char* name) const;
        int Count() const;
        const char* At(int index);
        void Remove(const char* name);

    private:
        using Entries = std::map<std::string, std::string>;

        Entries m_entries;
        // The entry read last and its position, kept as names come and go;
        // no cursor while m_cursorIndex is negative.
        Entries::const_iterator m_cursor;
        int m_cursorIndex = -1;
    };

    CTable m_first;
    CTable m_second;
};

}  // namespace mainsystem
