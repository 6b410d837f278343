/*
 * Writes and reads binary images, either byte by byte or as a bit stream without padding.
 * Multi-byte integers are stored low byte first, while bits fill each byte from the top. The
 * makers append to a byte vector; the analysers walk a range they do not own, so the caller's data
 * must outlive them. Reads must follow the order and widths of the writes, since the image carries
 * no type marks. Reads check the remaining length before they touch data, and most failures leave
 * the position unmoved.
 */
#include "foundation/fileimage.h"

#include <bit>
#include <cstring>
#include <exception>

namespace fileimage {
namespace {

// Building the value from single bytes works at any alignment and host byte order: 78 56 34 12
// gives 0x12345678.
uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A null pointer can only stand for an empty range.
const uint8_t* BeginOf(const void* data) { return static_cast<const uint8_t*>(data); }
// With null data both ends are null, so the range is empty whatever size was passed.
const uint8_t* EndOf(const void* data, size_t size) { return data ? BeginOf(data) + size : nullptr; }

// The part of the bytes before their first 0 byte.
std::string CutAtZero(const uint8_t* p, size_t n) {
    const void* zero = std::memchr(p, 0, n);
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : n;
    return std::string(reinterpret_cast<const char*>(p), length);
}

}  // namespace

// ---- CFileImageMaker

CFileImageMaker::~CFileImageMaker() = default;

// Only the low 8 bits are kept: 0x1FF is stored as 0xFF.
void CFileImageMaker::WriteUInt8(uint32_t value) { m_bytes.push_back(static_cast<uint8_t>(value)); }

void CFileImageMaker::WriteBool(bool value) { m_bytes.push_back(value ? 1 : 0); }

void CFileImageMaker::WriteUInt16(uint16_t value) {
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void CFileImageMaker::WriteInt32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
}

// Neither a length nor a terminator is stored, so the reader has to know the length.
void CFileImageMaker::WriteStringBytes(std::string_view text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

// A 0 byte inside the text would end the string early when ReadString reads it back.
void CFileImageMaker::WriteString(std::string_view text) {
    WriteStringBytes(text);
    m_bytes.push_back(0);
}

void CFileImageMaker::WriteBytes(const void* data, int64_t n) {
    if (!data || n <= 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void CFileImageMaker::Reserve(size_t bytes) {
    try {
        m_bytes.reserve(bytes);
    } catch (const std::exception&) {
        // A hint only: the appends still grow the image when they need to.
    }
}

// ---- CFileImageAnalyser

CFileImageAnalyser::CFileImageAnalyser(const void* data, size_t size)
    : m_current(BeginOf(data)), m_end(EndOf(data, size)) {}

CFileImageAnalyser::~CFileImageAnalyser() = default;

bool CFileImageAnalyser::Skip(size_t n) {
    if (!Has(n)) return false;
    m_current += n;
    return true;
}

bool CFileImageAnalyser::ReadUInt8(uint8_t& out) {
    if (!Has(1)) return false;
    out = *m_current++;
    return true;
}

bool CFileImageAnalyser::ReadBool(bool& out) {
    if (!Has(1)) return false;
    // Only the value 1 reads as true; 2 or 255 reads as false, without an error.
    out = *m_current++ == 1;
    return true;
}

bool CFileImageAnalyser::ReadInt32(int32_t& out) {
    if (!Has(4)) return false;
    out = static_cast<int32_t>(LoadLE32(m_current));
    m_current += 4;
    return true;
}

bool CFileImageAnalyser::ReadUInt32(uint32_t& out) {
    if (!Has(4)) return false;
    out = LoadLE32(m_current);
    m_current += 4;
    return true;
}

bool CFileImageAnalyser::ReadFloat(float& out) {
    if (!Has(4)) return false;
    out = std::bit_cast<float>(LoadLE32(m_current));
    m_current += 4;
    return true;
}

bool CFileImageAnalyser::ReadFixedString(std::string& out, size_t n) {
    // MayCopy gets the length and the bytes left after the field, and can refuse before anything
    // is copied or the position moves.
    if (!Has(n) || !MayCopy(n, GetRemaining() - n)) return false;
    out = n ? CutAtZero(m_current, n) : std::string();
    // The whole field is passed even when the text was cut: "AB", 0, "X" with n = 4 gives "AB" and
    // moves 4 bytes.
    m_current += n;
    return true;
}

bool CFileImageAnalyser::ReadString(std::string& out) {
    if (m_current == m_end) return false;
    const size_t remaining = GetRemaining();
    const void* zero = std::memchr(m_current, 0, remaining);
    // A string without a terminator uses up the rest of the image, so later reads of data fail
    // too.
    if (!zero) {
        m_current = m_end;
        return false;
    }
    const auto* terminator = static_cast<const uint8_t*>(zero);
    const auto length = static_cast<size_t>(terminator - m_current);
    if (!MayCopy(length, static_cast<size_t>(m_end - terminator) - 1)) return false;
    out.assign(reinterpret_cast<const char*>(m_current), length);
    m_current = terminator + 1;
    return true;
}

bool CFileImageAnalyser::ReadRotatedString(std::string& out, size_t n) {
    if (!Has(n) || !MayCopy(n, GetRemaining() - n)) return false;
    // The rotation depends on the length and lies between 1 and 7: for n = 10 it is 4, which turns
    // 0x12 into 0x21. The characters are appended to what out already holds.
    const int shift = static_cast<int>(n % 7) + 1;
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(std::rotl(m_current[i], shift)));
    m_current += n;
    return true;
}

bool CFileImageAnalyser::ReadBytes(void* destination, size_t n) {
    if (!Has(n)) return false;
    // An empty read skips memcpy, which must not be given null pointers even for 0 bytes.
    if (n) std::memcpy(destination, m_current, n);
    m_current += n;
    return true;
}

bool CFileImageAnalyser::ReadInt32Array(std::vector<int32_t>& values) {
    // The caller sizes the vector beforehand. Dividing the remaining bytes avoids overflow in size
    // * 4, and a short image leaves all values untouched.
    if (values.size() > GetRemaining() / 4) return false;
    for (int32_t& v : values) {
        v = static_cast<int32_t>(LoadLE32(m_current));
        m_current += 4;
    }
    return true;
}

int32_t CFileImageAnalyser::ReadInt32Unchecked() {
    // A short image gives 0 and does not move, which the caller cannot tell from a stored 0.
    int32_t v = 0;
    ReadInt32(v);
    return v;
}

// ---- CFileImageBitAnalyser

CFileImageBitAnalyser::CFileImageBitAnalyser(const void* data, size_t size)
    : m_current(BeginOf(data)), m_end(EndOf(data, size)) {}

CFileImageBitAnalyser::~CFileImageBitAnalyser() = default;

bool CFileImageBitAnalyser::HasAlignedBytes(size_t n) const {
    const size_t remaining = Remaining();
    // Off a byte boundary, n bytes spread over n + 1, so one more must remain: with 4 bytes left
    // and bit position 3, at most 3 can be read.
    return m_bitPos == 0 ? n <= remaining : n < remaining;
}

// Caller has checked the bound. The bit position stays where it is.
uint8_t CFileImageBitAnalyser::TakeByte() {
    uint8_t v = m_current[0];
    // At bit position 3 the low 5 bits of this byte are joined by the top 3 of the next: 0x1F,
    // 0xC0 gives 0xFE.
    if (m_bitPos != 0) v = static_cast<uint8_t>((v << m_bitPos) | (m_current[1] >> (8 - m_bitPos)));
    ++m_current;
    return v;
}

bool CFileImageBitAnalyser::SkipBits(size_t n) {
    // Tested against the bits left rather than as p + n, which could wrap for a huge n.
    const size_t remaining = Remaining();
    // The bit count is capped where remaining * 8 would overflow.
    const size_t bitsLeft = remaining > SIZE_MAX / 8 ? SIZE_MAX : remaining * 8 - static_cast<size_t>(m_bitPos);
    if (n > bitsLeft) return false;
    // Whole bytes and odd bits are added apart so that nothing wraps: position 5 and n = 12 give 9
    // bits, so the reader moves 1 + 1 bytes and stands at bit 1.
    const size_t bits = static_cast<size_t>(m_bitPos) + n % 8;
    m_current += n / 8 + bits / 8;
    m_bitPos = static_cast<int>(bits % 8);
    return true;
}

bool CFileImageBitAnalyser::ReadBits(uint8_t& out, int k) {
    if (k < 1 || k > 8) return false;
    const int t = m_bitPos + k;
    // Rounds up to the bytes the field lies in, so the second byte is read only if it exists.
    const size_t touched = static_cast<size_t>(t / 8 + (t % 8 != 0 ? 1 : 0));
    if (touched > Remaining()) return false;
    // Shifts out the bits already read, leaving the next one on top.
    const auto h = static_cast<uint8_t>(m_current[0] << m_bitPos);
    if (t <= 8) {
        out = static_cast<uint8_t>(h >> (8 - k));
        m_bitPos = t;
        if (m_bitPos == 8) {
            ++m_current;
            m_bitPos = 0;
        }
    } else {
        ++m_current;
        // At bit position 6 with k = 5, the bytes 0x02, 0xA0 give 0x80 | 0x28 = 0xA8, and shifting
        // by 3 leaves 0x15. The old bit position is needed here, so it is updated afterwards.
        out = static_cast<uint8_t>(static_cast<uint8_t>(h | (m_current[0] >> (8 - m_bitPos))) >> (8 - k));
        m_bitPos = t - 8;
    }
    return true;
}

bool CFileImageBitAnalyser::ReadByte(uint8_t& out) {
    if (!HasAlignedBytes(1)) return false;
    out = TakeByte();
    return true;
}

bool CFileImageBitAnalyser::ReadBool(bool& out) {
    uint8_t bit = 0;
    if (!ReadBits(bit, 1)) return false;
    out = bit != 0;
    return true;
}

bool CFileImageBitAnalyser::ReadUInt32(uint32_t& out) {
    // One check covers all four TakeByte calls, which do no checking of their own.
    if (!HasAlignedBytes(4)) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(TakeByte()) << (8 * i);
    out = v;
    return true;
}

bool CFileImageBitAnalyser::ReadInt32(int32_t& out) {
    uint32_t v = 0;
    if (!ReadUInt32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool CFileImageBitAnalyser::ReadTag4(std::string& out) {
    if (!HasAlignedBytes(4)) return false;
    uint8_t bytes[4];
    for (uint8_t& b : bytes) b = TakeByte();
    // A shorter tag is padded with 0 bytes; all four are consumed either way.
    out = CutAtZero(bytes, 4);
    return true;
}

bool CFileImageBitAnalyser::ReadBytes(void* destination, size_t n) {
    if (n == 0) return true;
    if (!HasAlignedBytes(n)) return false;
    auto* d = static_cast<uint8_t*>(destination);
    // The block copy works only on a byte boundary; otherwise each byte is put together from two.
    if (m_bitPos == 0) {
        std::memcpy(d, m_current, n);
        m_current += n;
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = TakeByte();
    }
    return true;
}

// ---- CFileImageBitMaker

void CFileImageBitMaker::WriteBits(uint8_t value, int k) {
    if (k == 8) {
        WriteByte(value);
        return;
    }
    if (k < 1 || k > 8) return;
    // Moves the k bits to the top and drops any above them: 5 with k = 3 becomes 0xA0.
    const auto v = static_cast<uint8_t>(value << (8 - k));
    // m_bitCount is the number of bits used in the last byte; 0 means the next write starts a new
    // byte.
    if (m_bitCount == 0) {
        m_bytes.push_back(v);
        m_bitCount = k;
        return;
    }
    const int old = m_bitCount;
    m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (v >> old));
    // With 6 bits used, writing 0x15 in 5 bits has v = 0xA8: the last byte takes 0x02, t is 11,
    // and a new byte 0xA0 holds the other 3 bits.
    const int t = old + k;
    if (t < 8) {
        m_bitCount = t;
        return;
    }
    m_bitCount = t - 8;
    // When the bits end exactly at the byte's edge no byte is added, as an empty one would shift
    // everything written later.
    if (m_bitCount != 0) m_bytes.push_back(static_cast<uint8_t>(v << (8 - old)));
}

void CFileImageBitMaker::WriteByte(uint8_t value) {
    if (m_bitCount == 0) {
        m_bytes.push_back(value);
        return;
    }
    // The byte is split over the last byte and a new one, so m_bitCount stays the same.
    m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (value >> m_bitCount));
    m_bytes.push_back(static_cast<uint8_t>(value << (8 - m_bitCount)));
}

void CFileImageBitMaker::WriteBool(bool value) { WriteBits(value ? 1 : 0, 1); }

void CFileImageBitMaker::WriteUInt16(uint16_t value) {
    WriteByte(static_cast<uint8_t>(value));
    WriteByte(static_cast<uint8_t>(value >> 8));
}

void CFileImageBitMaker::WriteInt32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // The bytes go in at the current bit position, with no padding to a boundary;
    // CFileImageBitAnalyser::ReadInt32 expects just that.
    for (int i = 0; i < 4; ++i) WriteByte(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace fileimage
