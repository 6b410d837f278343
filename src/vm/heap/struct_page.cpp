#include "vm/heap/struct_page.h"

#include "vm/ain_file.h"

namespace vant3vm {

CStructPage::CStructPage(CPageTable& table) : CVarListPage(kPageStruct, table) {}

CStructPage::~CStructPage() = default;

void CStructPage::Reset() {
    CVarListPage::Reset();
    m_backReferences.clear();
    m_struct = nullptr;
    m_noDestructor = false;
}

int32_t CStructPage::GetStructIndex() const {
    const CAinFile* file = CAinFile::GetCurrent();
    if (!m_struct || !file) return -1;
    const auto found = file->structsByName.find(m_struct->name);
    return found == file->structsByName.end() ? -1 : found->second;
}

int32_t CStructPage::GetMemberCount() const { return m_struct ? static_cast<int32_t>(m_struct->members.size()) : 0; }

// Not built yet: every operation below fails until the struct page is written.
bool CStructPage::Clear() { return false; }
bool CStructPage::Load(fileimage::CFileImageAnalyser&) { return false; }
bool CStructPage::Save(fileimage::CFileImageMaker&) const { return false; }
const CObjType* CStructPage::GetVariableType(int32_t) const { return nullptr; }
bool CStructPage::CheckIndex(int32_t) const { return false; }
void CStructPage::RemoveBackReference(int32_t) {}
bool CStructPage::RemoveFromDelegates() { return false; }
bool CStructPage::CopyFrom(IVMStruct*) { return false; }
bool CStructPage::BindCopy(int32_t) { return false; }
const char* CStructPage::GetName() { return nullptr; }
int32_t CStructPage::GetTypeCode(int32_t) { return -1; }
int32_t* CStructPage::GetIntPointer(int32_t) { return nullptr; }
float* CStructPage::GetFloatPointer(int32_t) { return nullptr; }
IString* CStructPage::GetString(int32_t) { return nullptr; }
IVMStruct* CStructPage::GetStruct(int32_t) { return nullptr; }
IVMArray* CStructPage::GetArray(int32_t) { return nullptr; }
bool CStructPage::SetInt(int32_t, int32_t) { return false; }
bool CStructPage::SetFloat(int32_t, float) { return false; }
bool CStructPage::SetString(int32_t, const char*) { return false; }

bool VisitDelegates(int32_t, int32_t, CPageTable&, const std::function<bool(CDelegatePage&)>&) { return false; }

}  // namespace vant3vm
