/*
 * Gives the script's global variables typed access by index, pairing the page's slots with an
 * attached variable list. The list decides the valid indexes and how a word is read: as a number
 * in place, or as the number of a string, struct or array page that the table looks up. Since list
 * and buffer have separate lengths, accessors check the index against the list first and the slot
 * afterwards.
 */
#include "vm/heap/global_page.h"

#include <cstring>
#include <string_view>

#include "foundation/fileimage.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/heap/array_page.h"
#include "vm/heap/page_table.h"
#include "vm/heap/string_page.h"
#include "vm/heap/struct_page.h"

namespace vant3vm {

CGlobalPage::CGlobalPage(CPageTable& table) : CVarListPage(kPageGlobal, table) {}

CGlobalPage::~CGlobalPage() = default;

void CGlobalPage::Reset() {
    CVarListPage::Reset();
    m_variables = nullptr;
}

int32_t CGlobalPage::GetVariableCount() const { return m_variables ? static_cast<int32_t>(m_variables->size()) : 0; }

bool CGlobalPage::Clear() {
    CPageTable& table = GetTable();
    const int32_t number = table.GetGlobalPageNumber();
    if (number == -1) return true;
    // The page cleared is the one the table names, which need not be this object.
    CGlobalPage* page = table.GetGlobalPage(number);
    if (!page || !page->m_variables) return false;
    if (!ReleasePageVariables(page->GetBuffer(), *page->m_variables, table)) return false;
    // Set only after the releases succeed, so destructor code they run still finds the number in
    // the table, and a failed release leaves it in place.
    table.SetGlobalPageNumber(-1);
    return true;
}

bool CGlobalPage::Load(fileimage::CFileImageAnalyser& image) { return ReadRefCount(image) && ReadBuffer(image); }

bool CGlobalPage::Save(fileimage::CFileImageMaker& image) const {
    WriteHeader(image);
    WriteBuffer(image);
    return true;
}

const CObjType* CGlobalPage::GetVariableType(int32_t i) const {
    // Answers null silently, whereas CheckIndex reports a message.
    if (i < 0 || i >= GetVariableCount()) return nullptr;
    return &(*m_variables)[static_cast<size_t>(i)].type;
}

bool CGlobalPage::CheckIndex(int32_t i) const {
    if (i >= 0 && i < GetVariableCount()) return true;
    return usernotice::Error(messages::Text(messages::Id::GlobalPageOutOfRange));
}

// ---- IVMGlobal

const char* CGlobalPage::GetName(int32_t i) {
    if (!CheckIndex(i)) return nullptr;
    // The page's list and the code file's global table are one list in a
    // running machine; a page given another list must not index past the
    // table.
    const CAinFile* file = CAinFile::GetCurrent();
    if (!file || static_cast<size_t>(i) >= file->globals.size()) return nullptr;
    return file->globals[static_cast<size_t>(i)].name.c_str();
}

// Counts the buffer's slots, not the list's entries, so it can be nonzero while no list is
// attached.
int32_t CGlobalPage::GetCount() { return GetSlotCount(); }

int32_t CGlobalPage::GetTypeCode(int32_t i) {
    if (!CheckIndex(i)) return -1;
    return (*m_variables)[static_cast<size_t>(i)].type.code;
}

void* CGlobalPage::Get(int32_t i) {
    if (!CheckIndex(i)) return nullptr;
    int32_t word = -1;
    // A list longer than the buffer passes CheckIndex and is caught here; every case then gives
    // null.
    const bool inSlots = GetSlot(i, word);
    switch ((*m_variables)[static_cast<size_t>(i)].type.code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    // Points into the page's own buffer: writing through it changes the variable, and resizing the
    // buffer can invalidate it.
    case kTypeEnum: return inSlots ? GetSlots() + i : nullptr;
    case kTypeString: {
        CStringPage* page = inSlots ? GetTable().GetStringPage(word) : nullptr;
        // Converting to the interface first matters because void* loses the type: a base can lie
        // at another address than the whole object, and the receiver can only cast back to the
        // type that went in.
        return page ? static_cast<void*>(static_cast<IString*>(page)) : nullptr;
    }
    case kTypeStruct: {
        CStructPage* page = inSlots ? GetTable().GetStructPage(word) : nullptr;
        return page ? static_cast<void*>(static_cast<IVMStruct*>(page)) : nullptr;
    }
    case kTypeArray: {
        CArrayPage* page = inSlots ? GetTable().GetArrayPage(word) : nullptr;
        return page ? static_cast<void*>(static_cast<IVMArray*>(page)) : nullptr;
    }
    default: return nullptr;
    }
}

bool CGlobalPage::Set(int32_t i, const void* value) {
    if (!CheckIndex(i)) return false;
    const int32_t code = (*m_variables)[static_cast<size_t>(i)].type.code;
    if (code == kTypeStruct || code == kTypeArray)
        return usernotice::Error(messages::Text(messages::Id::GlobalPageCannotSet));
    if (!value) return false;
    if (code == kTypeString) {
        int32_t word = -1;
        // The text goes into the page the slot already names, so neither the slot nor a reference
        // count changes.
        CStringPage* page = GetSlot(i, word) ? GetTable().GetStringPage(word) : nullptr;
        return page && page->SetText(std::string_view(static_cast<const char*>(value)));
    }
    int32_t word = 0;
    // Four bytes are read whatever the type code, so value must point to that many even for a
    // bool; memcpy puts no alignment demand on it.
    std::memcpy(&word, value, sizeof(word));
    return SetSlot(i, word);
}

}  // namespace vant3vm
