#include "vm/heap/function_page.h"

#include "vm/ain_file.h"

namespace vant3vm {

CFuncPage::CFuncPage(CPageTable& table) : CVarListPage(kPageFunction, table) {}

CFuncPage::~CFuncPage() = default;

void CFuncPage::Reset() {
    CVarListPage::Reset();
    m_function = nullptr;
    m_thisPage = -1;
    m_parentPage = -1;
}

// Not built yet: every operation below fails until the function page is written.
bool CFuncPage::Clear() { return false; }
bool CFuncPage::Load(fileimage::CFileImageAnalyser&) { return false; }
bool CFuncPage::Save(fileimage::CFileImageMaker&) const { return false; }
const CObjType* CFuncPage::GetVariableType(int32_t) const { return nullptr; }
bool CFuncPage::SetArguments(const int32_t*, int32_t) { return false; }

}  // namespace vant3vm
