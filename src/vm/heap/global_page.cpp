#include "vm/heap/global_page.h"

#include "vm/ain_file.h"

namespace vant3vm {

CGlobalPage::CGlobalPage(CPageTable& table) : CVarListPage(kPageGlobal, table) {}

CGlobalPage::~CGlobalPage() = default;

void CGlobalPage::Reset() {
    CVarListPage::Reset();
    m_variables = nullptr;
}

int32_t CGlobalPage::GetVariableCount() const { return m_variables ? static_cast<int32_t>(m_variables->size()) : 0; }

// Not built yet: every operation below fails until the global page is written.
bool CGlobalPage::Clear() { return false; }
bool CGlobalPage::Load(fileimage::CFileImageAnalyser&) { return false; }
bool CGlobalPage::Save(fileimage::CFileImageMaker&) const { return false; }
const CObjType* CGlobalPage::GetVariableType(int32_t) const { return nullptr; }
bool CGlobalPage::CheckIndex(int32_t) const { return false; }
const char* CGlobalPage::GetName(int32_t) { return nullptr; }
int32_t CGlobalPage::GetCount() { return 0; }
int32_t CGlobalPage::GetTypeCode(int32_t) { return -1; }
void* CGlobalPage::Get(int32_t) { return nullptr; }
bool CGlobalPage::Set(int32_t, const void*) { return false; }

}  // namespace vant3vm
