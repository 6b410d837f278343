// The one writer and the one reader of every binary image the runtime makes:
// save images, settings files and packed data blocks. All multi-byte values
// are little-endian; strings are 8-bit bytes, either 0-terminated or of a
// fixed length. Nothing here opens files or compresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fileimage {

// A growing byte image; appends cannot fail.
class CFileImageMaker {
public:
    CFileImageMaker() = default;
    virtual ~CFileImageMaker();

    // The low 8 bits of the value.
    void WriteUInt8(uint32_t value);
    void WriteBool(bool value);
    void WriteUInt16(uint16_t value);
    // Floats are stored through this as their 4-byte IEEE pattern.
    void WriteInt32(int32_t value);
    // The bytes alone, no terminator.
    void WriteStringBytes(std::string_view text);
    // The bytes, then one 0 byte.
    void WriteString(std::string_view text);
    // Nothing when data is null or n is 0 or less.
    void WriteBytes(const void* data, int64_t n);

    // Room for at least this many bytes in all, so that a caller who knows the
    // final size avoids regrowth. Only a hint: a reservation that cannot be
    // made is ignored and appends grow the image as usual.
    void Reserve(size_t bytes);

    const std::vector<uint8_t>& GetVector() const { return m_bytes; }
    // Null when the image is empty.
    const uint8_t* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    size_t GetSize() const { return m_bytes.size(); }

protected:
    std::vector<uint8_t> m_bytes;
};

// Asked by a cursor before it copies bytes of its range into a string of
// the reader's: a load that charges what it makes refuses a copy it has no
// room for before the copy is made.
class ICopyGuard {
public:
    // `length` bytes are to be copied, and `remainingAfter` bytes of the
    // range follow them (and their terminator, if any).
    virtual bool AllowCopy(size_t length, size_t remainingAfter) = 0;

protected:
    ~ICopyGuard() = default;
};

// A cursor over a byte range that the caller owns and keeps alive. Every read
// first checks that its bytes lie wholly inside the range; a read that ends
// exactly at the end succeeds. A failed read leaves the out-parameter and the
// position as they were, unless its comment says otherwise.
class CFileImageAnalyser {
public:
    CFileImageAnalyser(const void* data, size_t size);
    virtual ~CFileImageAnalyser();

    bool Skip(size_t n);
    bool ReadUInt8(uint8_t& out);
    // True only for the byte 1; any other byte reads as false.
    bool ReadBool(bool& out);
    bool ReadInt32(int32_t& out);
    bool ReadUInt32(uint32_t& out);
    bool ReadFloat(float& out);
    // Consumes n bytes; the string is their part before the first 0 byte.
    bool ReadFixedString(std::string& out, size_t n);
    // Up to a 0 byte, which is consumed. Without one before the end the read
    // fails and the rest of the range is consumed (out stays untouched).
    bool ReadString(std::string& out);
    // Names stored scrambled: each of the n bytes is rotated left by
    // (n mod 7) + 1 bits and appended to out, which is not cleared first.
    bool ReadRotatedString(std::string& out, size_t n);
    bool ReadBytes(void* destination, size_t n);
    // Fills the vector's existing elements; its size is the caller's.
    bool ReadInt32Array(std::vector<int32_t>& values);
    // For callers that have tested the remaining size themselves. It still
    // checks: with fewer than 4 bytes left it gives 0 and does not move.
    int32_t ReadInt32Unchecked();

    size_t GetRemaining() const { return static_cast<size_t>(m_end - m_current); }

    // Every string read asks it first, and one it refuses fails as if the
    // range ended there; none (the default) asks nothing. Copies of the
    // cursor keep it.
    void SetCopyGuard(ICopyGuard* guard) { m_guard = guard; }

private:
    bool Has(size_t n) const { return n <= GetRemaining(); }
    bool MayCopy(size_t length, size_t remainingAfter) const {
        return !m_guard || m_guard->AllowCopy(length, remainingAfter);
    }

    const uint8_t* m_current;
    const uint8_t* m_end;
    ICopyGuard* m_guard = nullptr;
};

// The byte cursor with a bit position, for bit-packed data. Bits are taken
// most significant first; a field of k bits has its first bit highest. The
// bytes a read needs are all the bytes that hold one of its bits; a failed
// read changes nothing.
class CFileImageBitAnalyser {
public:
    CFileImageBitAnalyser(const void* data, size_t size);
    virtual ~CFileImageBitAnalyser();

    bool SkipBits(size_t n);
    // k from 1 to 8 (any other k fails); the bits land in the low bits of out.
    bool ReadBits(uint8_t& out, int k);
    // The next 8 bits.
    bool ReadByte(uint8_t& out);
    bool ReadBool(bool& out);
    // Four bytes at the bit position, little-endian.
    bool ReadInt32(int32_t& out);
    bool ReadUInt32(uint32_t& out);
    // Four bytes at the bit position; the string is their part before the first 0.
    bool ReadTag4(std::string& out);
    // n bytes at the bit position; n = 0 reads nothing and succeeds.
    bool ReadBytes(void* destination, size_t n);

private:
    size_t Remaining() const { return static_cast<size_t>(m_end - m_current); }
    // Whole bytes read at the bit position touch one byte more when it is not 0.
    bool HasAlignedBytes(size_t n) const;
    uint8_t TakeByte();

    const uint8_t* m_current;
    const uint8_t* m_end;
    int m_bitPos = 0;  // bits of the current byte already consumed, 0 to 7
};

// The bit-packed writer matching CFileImageBitAnalyser. Mixing in the byte
// writes of the base class appends whole bytes regardless of the bit count.
class CFileImageBitMaker : public CFileImageMaker {
public:
    // The low k bits of value, k from 1 to 8 (any other k writes nothing).
    void WriteBits(uint8_t value, int k);
    void WriteByte(uint8_t value);
    // One bit: 1 when the flag is set.
    void WriteBool(bool value);
    // Two little-endian bytes, each through WriteByte.
    void WriteUInt16(uint16_t value);
    // Four little-endian bytes, each through WriteByte.
    void WriteInt32(int32_t value);

    // Bits used in the last byte; 0 when it is full or the image is empty.
    int GetBitCount() const { return m_bitCount; }

private:
    int m_bitCount = 0;
};

}  // namespace fileimage
