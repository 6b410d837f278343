#include "vm/heap/delegate_page.h"

namespace vant3vm {

CDelegatePage::CDelegatePage(CPageTable& table) : CPage(kPageDelegate, table) {}

CDelegatePage::~CDelegatePage() = default;

void CDelegatePage::Reset() {
    CPage::Reset();
    m_cursor = 0;
    m_end = 0;
}

// Not built yet: every operation below fails until the delegate page is written.
bool CDelegatePage::Clear() { return false; }
bool CDelegatePage::Load(fileimage::CFileImageAnalyser&) { return false; }
bool CDelegatePage::Save(fileimage::CFileImageMaker&) const { return false; }
int32_t CDelegatePage::FindEntry(int32_t, int32_t) const { return -1; }
bool CDelegatePage::AddEntry(int32_t, int32_t, int32_t) { return false; }
int32_t CDelegatePage::GetCapture(int32_t) const { return -1; }
bool CDelegatePage::SetEntry(int32_t, int32_t, int32_t, int32_t) { return false; }
bool CDelegatePage::NextEntry(int32_t&, int32_t&, int32_t&) { return false; }
bool CDelegatePage::AddAll(CDelegatePage&) { return false; }
bool CDelegatePage::RemoveAll(CDelegatePage&) { return false; }
bool CDelegatePage::AddObjectCopy(int32_t, int32_t) { return false; }
bool CDelegatePage::RemoveObject(int32_t) { return false; }
bool CDelegatePage::Set(int32_t, int32_t) { return false; }
bool CDelegatePage::Add(int32_t, int32_t) { return false; }
bool CDelegatePage::Remove(int32_t, int32_t) { return false; }
int32_t CDelegatePage::GetObject(int32_t) { return -1; }
int32_t CDelegatePage::GetFunction(int32_t) { return 0; }
bool CDelegatePage::Exists(int32_t, int32_t) { return false; }
void CDelegatePage::GetNames(IString*) {}

}  // namespace vant3vm
