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

// What an entry makes, counted for the bound on what a reload makes: the
// entry with its file name twice (the name and its key), its condition's
// text and, for a text short enough to parse, its tree and the parse's work.
size_t BreakPointCost(const std::string& fileName, const std::string& condition);
// What the entries of the list may make together, those of a reload and
// those toggled on from the tool alike. A point names a file
// by key, and every file of that key gets an entry with the point's
// condition parsed anew, so a few bytes of point may make an entry for each
// of a debug file's million files.
inline constexpr size_t kMaxBreakPointCost = size_t(64) << 20;

class CBreakPointList {
public:
    // Appends an entry with these values and the condition parsed.
    void Add(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t address, bool enabled,
             const std::string& condition, int32_t mode);
    // The same without making the entries' index anew: a reload appends
    // every entry, then makes the index once with Reindex.
    void Append(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t address, bool enabled,
                const std::string& condition, int32_t mode);
    void Reindex() { RebuildFilter(); }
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
    // What the entries make, counted by BreakPointCost.
    size_t GetCost() const { return m_cost; }
    // The entry of that file index and line; null when there is none.
    const CBreakPoint* Find(int32_t fileIndex, int32_t line) const;

private:
    void RebuildFilter();
    // The first enabled entry at the address in list order, or null.
    CBreakPoint* FirstAt(int32_t address) const;

    struct SAddressEntry {
        int32_t address;
        CBreakPoint* entry;
    };

    std::list<CBreakPoint> m_entries;
    size_t m_cost = 0;
    // The enabled entries by address, in list order within an address, and
    // a bit for each hashed address: the common miss is answered by the bit
    // alone, and a hit finds its entry by a search, without walking the list.
    static constexpr int kFilterBits = 12;
    uint64_t m_filter[(1u << kFilterBits) / 64] = {};
    std::vector<SAddressEntry> m_addresses;
};

}  // namespace zelkanalysis
