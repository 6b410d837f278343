// The one page of the global variables (kind 0).
//
// The page holds one slot per global of the code file (placeholders after
// multi-word globals included). The variable list is the code file's global
// table, attached by the machine right after creation and again after a heap
// image is loaded; without it, look-ups by index fail the range check.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/heap/page.h"
#include "vm/heap/vm_views.h"

namespace vant3vm {

class CGlobalPage final : public CVarListPage, public IVMGlobal {
public:
    explicit CGlobalPage(CPageTable& table);
    ~CGlobalPage() override;

    // When the table's global page number is -1: true at once (so a second
    // clear does nothing). Otherwise releases the variables of the page that
    // number names, last to first, and sets that number to -1. False without
    // that page or without its list.
    bool Clear() override;
    // Reference count; byte count n; n bytes. The list is not in the record.
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // 0, reference count, byte count, bytes.
    bool Save(fileimage::CFileImageMaker& image) const override;
    // Without the list.
    void Reset() override;
    const CObjType* GetVariableType(int32_t i) const override;

    // The list stays owned by the code file, which outlives the page.
    void SetVariableList(const std::vector<SVariable>* variables) { m_variables = variables; }
    const std::vector<SVariable>* GetVariableList() const { return m_variables; }
    // Length of the list, 0 without one.
    int32_t GetVariableCount() const;
    // 0 <= i < GetVariableCount(); otherwise reports the range message.
    bool CheckIndex(int32_t i) const;

    // ---- IVMGlobal
    const char* GetName(int32_t i) override;
    int32_t GetCount() override;
    int32_t GetTypeCode(int32_t i) override;
    void* Get(int32_t i) override;
    bool Set(int32_t i, const void* value) override;

private:
    const std::vector<SVariable>* m_variables = nullptr;
};

}  // namespace vant3vm
