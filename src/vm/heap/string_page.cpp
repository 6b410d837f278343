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

bool CStringPage::Append(std::string_view text) {
    const int32_t size = GetDataSize();
    const size_t length = size > 0 ? static_cast<size_t>(size) - 1 : 0;
    const size_t needed = length + text.size() + 1;
    if (needed > INT32_MAX) return false;
    if (m_slots.GetSize() < needed && !m_slots.Resize(static_cast<uint32_t>(needed))) return false;
    if (!text.empty()) std::memcpy(m_slots.GetData() + length, text.data(), text.size());
    m_slots.GetData()[length + text.size()] = 0;
    return true;
}

const char* CStringPage::Get() const {
    return m_slots.GetSize() == 0 ? nullptr : reinterpret_cast<const char*>(m_slots.GetData());
}

bool CStringPage::Set(const char* text) {
    if (SetText(text ? std::string_view(text) : std::string_view())) return true;
    return usernotice::Error(messages::Text(messages::Id::StringPageSetFailed));
}

namespace {

bool IsLead(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// Whether the text ends at byte p: its 0 byte, the end of the buffer, or a
// lead byte with no trail byte before the 0 (a half character is not one).
bool IsTextEnd(const uint8_t* bytes, uint32_t size, uint32_t p) {
    if (p >= size || bytes[p] == 0) return true;
    return IsLead(bytes[p]) && (p + 1 >= size || bytes[p + 1] == 0);
}

// The byte offset of character n (n <= 0: the first); false when the text
// ends first.
bool FindChar(const uint8_t* bytes, uint32_t size, int32_t n, uint32_t& p) {
    p = 0;
    for (; n > 0; --n) {
        if (IsTextEnd(bytes, size, p)) return false;
        p += IsLead(bytes[p]) ? 2 : 1;
    }
    return true;
}

}  // namespace

int32_t CStringPage::GetCharAt(int32_t n) const {
    const uint8_t* bytes = m_slots.GetData();
    const uint32_t size = m_slots.GetSize();
    uint32_t p = 0;
    if (!FindChar(bytes, size, n, p) || IsTextEnd(bytes, size, p)) return 0;
    return IsLead(bytes[p]) ? bytes[p] * 256 + bytes[p + 1] : bytes[p];
}

bool CStringPage::SetCharAt(int32_t code, int32_t n) {
    uint32_t p = 0;
    if (!FindChar(m_slots.GetData(), m_slots.GetSize(), n, p) || IsTextEnd(m_slots.GetData(), m_slots.GetSize(), p))
        return true;
    const uint32_t value = static_cast<uint32_t>(code) & 0xFFFF;
    const bool wide = value > 0xFF;
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value & 0xFF);
    // Moving the rest of the text needs its 0 byte inside the buffer; only a
    // raw edit through the memory view can have removed it.
    const void* zero = std::memchr(m_slots.GetData() + p, 0, m_slots.GetSize() - p);
    if (!zero) return false;
    const uint32_t end = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - m_slots.GetData());

    if (IsLead(m_slots.GetData()[p])) {
        uint8_t* bytes = m_slots.GetData();
        if (wide) {
            bytes[p] = high;
            bytes[p + 1] = low;
        } else {
            // The byte size stays: the freed byte becomes a stale one.
            bytes[p] = low;
            std::memmove(bytes + p + 1, bytes + p + 2, end - (p + 2) + 1);
        }
        return true;
    }
    if (!wide) {
        m_slots.GetData()[p] = low;
        return true;
    }
    if (m_slots.GetSize() >= INT32_MAX || !m_slots.Resize(m_slots.GetSize() + 1)) return false;
    uint8_t* bytes = m_slots.GetData();
    // The new byte is saved with the page even when it ends up stale.
    bytes[m_slots.GetSize() - 1] = 0;
    std::memmove(bytes + p + 2, bytes + p + 1, end - (p + 1) + 1);
    bytes[p] = high;
    bytes[p + 1] = low;
    return true;
}

}  // namespace vant3vm
