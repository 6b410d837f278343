/*
 * Stores the words of one call's local variables and interprets them through the attached function
 * record. Clearing, argument storing and type look-ups all take their types from that record, so
 * each fails or answers null until one is attached. Page counts are changed through the page
 * table. In a heap image the record appears as signature text, which Load resolves against the
 * current code file.
 */
#include "vm/heap/function_page.h"

#include <string>

#include "foundation/fileimage.h"
#include "vm/ain_file.h"
#include "vm/heap/page_table.h"
#include "vm/heap/type_class.h"

namespace vant3vm {

CFuncPage::CFuncPage(CPageTable& table) : CVarListPage(kPageFunction, table) {}

CFuncPage::~CFuncPage() = default;

bool CFuncPage::Clear() {
    if (!m_function) return false;
    // The slots keep the released page numbers, since releasing does not change the words; Reset
    // empties the buffer.
    return ReleasePageVariables(m_slots, m_function->variables, GetTable());
}

bool CFuncPage::Load(fileimage::CFileImageAnalyser& image) {
    if (!ReadRefCount(image)) return false;
    std::string signature;
    if (!image.ReadString(signature)) return false;
    const SFunction* function = nullptr;
    if (!signature.empty()) {
        const CAinFile* file = CAinFile::GetCurrent();
        if (!file) return false;
        const auto found = file->functionsBySignature.find(signature);
        if (found == file->functionsBySignature.end()) return false;
        function = file->GetFunction(found->second);
        if (!function) return false;
    }
    int32_t thisPage = -1;
    int32_t parentPage = -1;
    if (!image.ReadInt32(thisPage) || !image.ReadInt32(parentPage) || !ReadBuffer(image)) return false;
    // Assigned only once every read has succeeded; a failed record can still have replaced the
    // reference count or the buffer.
    m_function = function;
    m_thisPage = thisPage;
    m_parentPage = parentPage;
    return true;
}

bool CFuncPage::Save(fileimage::CFileImageMaker& image) const {
    WriteHeader(image);
    image.WriteString(m_function ? m_function->signature : std::string());
    image.WriteInt32(m_thisPage);
    image.WriteInt32(m_parentPage);
    WriteBuffer(image);
    return true;
}

const CObjType* CFuncPage::GetVariableType(int32_t i) const {
    if (!m_function || i < 0 || i >= m_function->variableCount) return nullptr;
    // variableCount is a field apart from the list's length, so the index must pass both.
    if (static_cast<size_t>(i) >= m_function->variables.size()) return nullptr;
    return &m_function->variables[static_cast<size_t>(i)].type;
}

bool CFuncPage::SetArguments(const int32_t* words, int32_t n) {
    if (!m_function) return false;
    if (n <= 0) return true;
    if (!words) return false;
    CPageTable& table = GetTable();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = n - 1 - k;
        const CObjType* type = GetVariableType(i);
        // A word for a variable the function does not have has no slot either.
        if (!type) continue;
        int32_t code = type->code;
        if (code == kTypeOptional) {
            // The empty flag is the optional's last slot, which the reversed
            // words put s - 1 words before this one; a short argument list
            // can leave it outside the words altogether.
            const int64_t flag = int64_t(k) - type->GetSlotCount() + 1;
            // Example: an optional of two slots at variable 0 with n = 2 has its value in word 1
            // and its flag in word 1 - 2 + 1 = 0.
            const bool holdsValue = k >= 1 && flag >= 0 && flag < n && words[flag] == 0;
            code = holdsValue ? type->GetEffectiveType() : kTypeVoid;
        }
        const EValueClass kind = ClassOfTypeCode(code);
        if (kind == EValueClass::Reference) {
            (void)table.AddRef(words[k]);
        } else if (kind == EValueClass::None && code != kTypeVoid) {
            // Words of earlier rounds stay stored, with their references counted.
            return false;
        }
        (void)SetSlot(i, words[k]);
    }
    return true;
}

}  // namespace vant3vm
