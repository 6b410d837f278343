// The analysis debugger's run-time breakpoints: entries resolved to code
// addresses, each with an optional condition, in a list that the
// per-instruction callback asks after every instruction while the analysis
// tool is attached.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "debugger/debugfile/expression.h"

namespace zelkanalysis {

class CBreakPoint {
public:
    // Condition modes.
    static constexpr int32_t kNoCondition = 0;
    static constexpr int32_t kStopWhenTrue = 1;
    static constexpr int32_t kStopWhenChanged = 2;

    // Enabled, no condition.
    CBreakPoint(int32_t fileIndex, std::string fileName, int32_t line, int32_t address);

    // Keeps the text and parses it; the tree stays only when the whole text
    // parsed. A tree clears the condition error.
    void SetCondition(const std::string& text);
    // Evaluates the condition to its text: success clears the error flag,
    // failure sets it. False without a parsed condition; else whether the
    // flag changed.
    bool UpdateConditionError(const SEvaluationContext& context);
    // Mode 1: the condition is true. Mode 2: its text differs from the last
    // one, which it then replaces. Any other mode: true. False while the
    // error flag is set or the condition does not evaluate.
    bool ConditionMet(const SEvaluationContext& context);

    int32_t GetFileIndex() const { return m_fileIndex; }
    const std::string& GetFileName() const { return m_fileName; }
    // The file name's key for matching (its extensionless last part dropped).
    const std::string& GetNameKey() const { return m_nameKey; }
    int32_t GetLine() const { return m_line; }
    int32_t GetAddress() const { return m_address; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    const std::string& GetCondition() const { return m_condition; }
    const std::string& GetLastValue() const { return m_lastValue; }
    bool HasParsedCondition() const { return m_parsed != nullptr; }
    bool HasConditionError() const { return m_conditionError; }

    // One evaluation serves the error update and the test, which a hit at
    // the breakpoint's address runs one after the other.
    bool UpdateAndTest(const SEvaluationContext& context);

private:
    // The condition's value; false when there is no tree or it is invalid.
    bool EvaluateCondition(const SEvaluationContext& context, CTokenResult& value) const;
    bool UpdateError(bool evaluated);
    bool Test(bool evaluated, const CTokenResult& value);

    int32_t m_fileIndex;
    std::string m_fileName;
    std::string m_nameKey;
    int32_t m_line;
    int32_t m_address;
    bool m_enabled = true;
    int32_t m_mode = kNoCondition;
    std::string m_condition;
    std::string m_lastValue;
    TokenPtr m_parsed;
    bool m_conditionError = false;
};

class CBreakPointList {
public:
    // Appends an entry with these values and the condition parsed.
    void Add(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t address, bool enabled,
             const std::string& condition, int32_t mode);
    // The first enabled entry at the address decides: it stops unless it
    // has a condition that is not met (later entries at the address are
    // then not asked).
    bool Hit(int32_t address, const SEvaluationContext& context);
    // Entries of the file name (compared by key) and line; true when one was
    // removed, or changed.
    bool RemoveMatching(const std::string& fileName, int32_t line);
    bool SetEnabledMatching(const std::string& fileName, int32_t line, bool enabled);
    void Clear();

    const std::list<CBreakPoint>& GetEntries() const { return m_entries; }
    // The entry of that file index and line; null when there is none.
    const CBreakPoint* Find(int32_t fileIndex, int32_t line) const;

private:
    void RebuildFilter();
    bool MayHit(int32_t address) const;

    std::list<CBreakPoint> m_entries;
    // The addresses of the enabled entries, sorted, and a bit for each
    // hashed one: the common miss is answered by the bit alone or by the
    // sorted addresses, without walking the list.
    static constexpr int kFilterBits = 12;
    uint64_t m_filter[(1u << kFilterBits) / 64] = {};
    std::vector<int32_t> m_addresses;
};

}  // namespace zelkanalysis
