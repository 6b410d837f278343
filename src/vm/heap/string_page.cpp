#include "vm/heap/string_page.h"

#include <climits>
#include <cstring>
#include <functional>

#include "foundation/fileimage.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"

namespace vant3vm {

namespace {

// Writes the text and a 0 byte at the start of the buffer. With exactSize
// the byte size becomes length + 1; otherwise it only grows, when the text
// does not fit. The text may lie in the buffer itself, which growing moves.
bool WriteText(memory::CFastMemory& buffer, std::string_view text, bool exactSize) {
    const uint64_t needed = uint64_t(text.size()) + 1;
    if (needed > INT32_MAX) return false;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* begin = buffer.GetData();
    const std::less<const uint8_t*> before;
    const bool inside = begin && source && !before(source, begin) && before(source, begin + buffer.GetSize());
    const size_t offset = inside ? static_cast<size_t>(source - begin) : 0;
    if (exactSize || buffer.GetSize() < needed) {
        if (!buffer.Resize(static_cast<uint32_t>(needed))) return false;
        if (inside) source = buffer.GetData() + offset;
    }
    if (!text.empty()) std::memmove(buffer.GetData(), source, text.size());
    buffer.GetData()[text.size()] = 0;
    return true;
}

}  // namespace

CStringPage::CStringPage(CPageTable& table) : CPage(kPageString, table) { SetEmpty(); }

CStringPage::~CStringPage() = default;

bool CStringPage::Clear() { return m_slots.Resize(0); }

bool CStringPage::Load(fileimage::CFileImageAnalyser& image) {
    if (!ReadRefCount(image) || !ReadBuffer(image)) return false;
    // Readers of the text stop at its 0 byte; a record without one would
    // send them past the buffer.
    return m_slots.GetSize() >= 1 && std::memchr(m_slots.GetData(), 0, m_slots.GetSize()) != nullptr;
}

bool CStringPage::Save(fileimage::CFileImageMaker& image) const {
    WriteHeader(image);
    WriteBuffer(image);
    return true;
}

int32_t CStringPage::GetDataSize() const {
    const uint32_t size = m_slots.GetSize();
    if (size == 0) return 0;
    const void* zero = std::memchr(m_slots.GetData(), 0, size);
    const uint32_t length = zero ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - m_slots.GetData()) : size;
    return static_cast<int32_t>(length + 1);
}

bool CStringPage::Assign(std::string_view text) { return WriteText(m_slots, text, true); }

void CStringPage::SetEmpty() { (void)WriteText(m_slots, std::string_view(), true); }

bool CStringPage::SetText(std::string_view text) { return WriteText(m_slots, text, false); }

const char* CStringPage::Get() const {
    return m_slots.GetSize() == 0 ? nullptr : reinterpret_cast<const char*>(m_slots.GetData());
}

bool CStringPage::Set(const char* text) {
    if (SetText(text ? std::string_view(text) : std::string_view())) return true;
    return usernotice::Error(messages::Text(messages::Id::StringPageSetFailed));
}

// Not built yet: these fail until the character operations are written.
int32_t CStringPage::GetCharAt(int32_t) const { return 0; }
bool CStringPage::SetCharAt(int32_t, int32_t) { return false; }

}  // namespace vant3vm
