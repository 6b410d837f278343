// Pass registers: persistent sets of ints and strings, each kept in a file of
// the save folder that the script names, addressed by an id through the
// script's "PassRegister" library. Changes are written at most every ten
// seconds while the game runs, and once more when the registers go.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/savedata.h"

class ITimer;

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace passregister {

enum EPassRegisterFunction : unsigned {
    kPassSetFileName = 0,
    kPassAddNumber = 1,
    kPassAddString = 2,
    kPassRemoveNumber = 3,
    kPassRemoveString = 4,
    kPassClear = 5,
    kPassHasNumber = 6,
    kPassHasString = 7,
    kPassFunctionCount = 8,
};

// The least time between two writes of a register while the game runs.
inline constexpr uint32_t kPassSaveIntervalMs = 10000;

class CPassRegister {
public:
    CPassRegister();
    // Writes a loaded register once more, changed or not.
    virtual ~CPassRegister();
    CPassRegister(const CPassRegister&) = delete;
    CPassRegister& operator=(const CPassRegister&) = delete;

    // False, with the name unchanged, for a name that would leave the save
    // folder.
    bool SetFileName(const std::string& name);
    // Loads on first use. False (the next call tries again) without a file
    // name, without the game timer, or when the file cannot be read.
    bool EnsureLoaded();

    // Each loads first; then changes and runs the due write, whose result it
    // returns.
    bool AddNumber(int32_t number);
    bool AddString(const std::string& text);
    bool RemoveNumber(int32_t number);
    bool RemoveString(const std::string& text);
    bool Clear();
    bool HasNumber(int32_t number);
    bool HasString(const std::string& text);

    // Writes when loaded, dirty and the interval since the last write has
    // passed (or nothing was written yet with the timer at 0).
    bool SaveIfDue();

    const std::set<int32_t>& Numbers() const { return m_numbers; }
    const std::set<std::string>& Strings() const { return m_strings; }

private:
    enum class ELoadResult { Loaded, ReadFailed, Damaged };
    ELoadResult Load();
    bool DecodeBody(const std::vector<uint8_t>& body);
    bool Write();
    bool AfterChange(bool changed);

    common::CInterfacePtr<ISaveData> m_saveData;
    std::string m_fileName;
    bool m_loaded = false;
    ITimer* m_timer = nullptr;
    uint32_t m_lastSaveTime = 0;
    bool m_dirty = true;
    std::set<int32_t> m_numbers;
    std::set<std::string> m_strings;
    // A file that failed to decode: it is moved aside before the first write
    // to that name, so neither it nor the register's new content is lost.
    std::string m_damagedName;
};

// Factory step of every start: replaces the table (the old registers write
// themselves). Always true.
bool CreatePassRegister();
void DestroyPassRegister();
// The register of the id, made empty and without file name on first mention;
// null outside a generation of modules.
CPassRegister* GetPassRegister(int32_t id);

void PassRegisterDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterPassRegisterLibrary();

}  // namespace passregister
