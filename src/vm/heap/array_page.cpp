#include "vm/heap/array_page.h"

namespace vant3vm {

CArrayPage::CArrayPage(CPageTable& table) : CVarListPage(kPageArray, table) {}

CArrayPage::~CArrayPage() = default;

void CArrayPage::Reset() {
    CVarListPage::Reset();
    m_elementType.code = kTypeInvalid;
    m_elementType.index = -1;
    m_elementType.subTypes.clear();
    m_allocated = false;
    m_slotsPerElement = 0;
}

void CArrayPage::SetElementType(const CObjType& type) {
    m_elementType = type;
    m_slotsPerElement = type.GetSlotCount();
}

int32_t CArrayPage::GetCount() {
    if (!m_allocated || m_slotsPerElement < 1) return 0;
    return static_cast<int32_t>(m_slots.GetSize() / (4u * static_cast<uint32_t>(m_slotsPerElement)));
}

// Not built yet: every operation below fails until the array page is written.
bool CArrayPage::Clear() { return false; }
bool CArrayPage::Load(fileimage::CFileImageAnalyser&) { return false; }
bool CArrayPage::Save(fileimage::CFileImageMaker&) const { return false; }
const CObjType* CArrayPage::GetVariableType(int32_t) const { return nullptr; }
bool CArrayPage::Alloc(int32_t, bool) { return false; }
bool CArrayPage::Reserve(int32_t) { return false; }
bool CArrayPage::CopyFrom(CArrayPage&) { return false; }
bool CArrayPage::SelectFrom(CArrayPage&, const std::vector<int32_t>&) { return false; }
bool CArrayPage::Swap(CArrayPage&) { return false; }
int32_t CArrayPage::GetElementIndex() const { return -1; }
int32_t CArrayPage::GetRank() const { return 0; }
bool CArrayPage::CheckIndex(int32_t) const { return false; }
int32_t* CArrayPage::ElementAt(int32_t) { return nullptr; }
bool CArrayPage::InitElement(int32_t, bool) { return false; }
bool CArrayPage::ReleaseElement(int32_t) { return false; }
bool CArrayPage::CopyElement(int32_t, CArrayPage&, int32_t) { return false; }
int32_t CArrayPage::GetElementTypeCode() { return -1; }
const char* CArrayPage::GetElementStructName() { return nullptr; }
int32_t* CArrayPage::GetIntPointer(int32_t) { return nullptr; }
float* CArrayPage::GetFloatPointer(int32_t) { return nullptr; }
IString* CArrayPage::GetString(int32_t) { return nullptr; }
IVMStruct* CArrayPage::GetStruct(int32_t) { return nullptr; }
IVMArray* CArrayPage::GetArray(int32_t) { return nullptr; }
int32_t CArrayPage::GetPageAt(int32_t) { return -1; }
int32_t CArrayPage::GetRefSlotAt(int32_t) { return 0; }
int32_t CArrayPage::GetOptionalAt(int32_t) { return 0; }
bool CArrayPage::SetInt(int32_t, int32_t) { return false; }
bool CArrayPage::SetFloat(int32_t, float) { return false; }
bool CArrayPage::SetString(int32_t, const char*) { return false; }
bool CArrayPage::SetPageAt(int32_t, int32_t) { return false; }
bool CArrayPage::SetRefSlotAt(int32_t, int32_t) { return false; }
bool CArrayPage::SetOptionalAt(int32_t, int32_t) { return false; }
bool CArrayPage::Alloc(int32_t) { return false; }
bool CArrayPage::Resize(int32_t) { return false; }
bool CArrayPage::Free() { return false; }
bool CArrayPage::Insert(int32_t) { return false; }
bool CArrayPage::Erase(int32_t) { return false; }
bool CArrayPage::SwapElements(int32_t, int32_t) { return false; }

}  // namespace vant3vm
