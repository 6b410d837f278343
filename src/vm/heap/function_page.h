// The local variables of one call (kind 1): one slot per variable of the
// called function, parameters first. The call that creates the page records
// the struct it runs on and, for a closure, the caller's local page; the
// calls count those two pages, the page itself does not.
#pragma once

#include <cstdint>

#include "vm/heap/page.h"

namespace vant3vm {

struct SFunction;

class CFuncPage final : public CVarListPage {
public:
    explicit CFuncPage(CPageTable& table);
    ~CFuncPage() override;

    // Releases the function's variables, last to first; false without a
    // function.
    bool Clear() override;
    // Reference count; the function's signature (empty: none), looked up in
    // the current code file, an unknown one failing the record; this page;
    // parent page; byte count n; n bytes.
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // 1, reference count, signature text (empty without function), this
    // page, parent page, byte count, bytes.
    bool Save(fileimage::CFileImageMaker& image) const override;
    // Without function, this page -1, parent page -1. Inline: the fast
    // return resets a page through it without the virtual call.
    void Reset() override {
        CVarListPage::Reset();
        m_function = nullptr;
        m_thisPage = -1;
        m_parentPage = -1;
    }
    const CObjType* GetVariableType(int32_t i) const override;

    // The record stays owned by the code file, which outlives the page.
    void SetFunction(const SFunction* function) { m_function = function; }
    const SFunction* GetFunction() const { return m_function; }
    int32_t GetThisPage() const { return m_thisPage; }
    void SetThisPage(int32_t page) { m_thisPage = page; }
    int32_t GetParentPage() const { return m_parentPage; }
    void SetParentPage(int32_t page) { m_parentPage = page; }

    // Stores the n argument words of a call. The caller pushed them in
    // order, so word 0 is the last slot's value: word k goes to variable
    // n - 1 - k. Pages passed by value are handed over without a new
    // reference; references take one. An optional parameter is stored by its
    // inner type when its empty flag (word k - s + 1, s its slot count) is 0
    // and that word lies within the n words; otherwise as a plain word.
    // Stores past the slot count are skipped. False without a function or
    // for a parameter type that cannot be passed.
    bool SetArguments(const int32_t* words, int32_t n);

private:
    const SFunction* m_function = nullptr;
    int32_t m_thisPage = -1;
    int32_t m_parentPage = -1;
};

}  // namespace vant3vm
