// One text of the script (kind 2). The buffer holds the text's bytes and a 0
// byte. Its byte size is exactly length + 1 after the page is made with a
// text, and never shrinks while the page holds a text: a shorter text leaves
// stale bytes after its 0 byte, and a pooled page keeps its capacity, so
// that temporary strings reuse their buffers instead of allocating. A
// retired page holds no bytes.
//
// Texts are 8-bit multibyte: a byte from 0x81 to 0xFE starts a two-byte
// character, and character positions step over such a pair as one.
#pragma once

#include <cstdint>
#include <string_view>

#include "vm/heap/page.h"
#include "vm/heap/vm_views.h"

namespace vant3vm {

class CStringPage final : public CPage, public IString {
public:
    // Holds "".
    explicit CStringPage(CPageTable& table);
    ~CStringPage() override;

    // Byte size 0.
    bool Clear() override;
    // Reference count; byte count n; n bytes. The bytes must hold a 0 byte
    // (so n >= 1): every reader of the page relies on finding it.
    bool Load(fileimage::CFileImageAnalyser& image) override;
    // 2, reference count, byte size, every byte (stale ones included).
    bool Save(fileimage::CFileImageMaker& image) const override;
    // Length of the text up to its first 0 byte, + 1; 0 without bytes.
    int32_t GetDataSize() const override;

    // Byte size exactly length + 1; the text and a 0 byte. False (nothing
    // changed) when the buffer cannot grow.
    bool Assign(std::string_view text);
    // Byte size 1, the 0 byte.
    void SetEmpty();
    // Grows the byte size to length + 1 when it is below that, never shrinks
    // it, and writes the text and a 0 byte at the start. The text may lie in
    // this page's own buffer.
    bool SetText(std::string_view text);
    // The text followed by `text`, with SetText's byte size; the buffer
    // grows by more than it needs, so that appending in steps stays
    // linear. False (nothing changed) when it cannot grow.
    bool Append(std::string_view text);
    // The text; null when the page holds no bytes.
    const char* Get() const;
    // SetText (null counts as ""); when the buffer cannot grow, reports it
    // and keeps the old text.
    bool Set(const char* text);
    int32_t GetByteSize() const { return static_cast<int32_t>(m_slots.GetSize()); }

    // The code of character n (counting from 0; a negative n gives the
    // first): lead byte × 256 + trail byte for a two-byte character, else the
    // byte. 0 when the text ends first; a lead byte right before the 0 byte
    // ends the text.
    int32_t GetCharAt(int32_t n) const;
    // Replaces character n by the code's low 16 bits (up to 0xFF: one byte,
    // above: two bytes, high first), moving the rest of the text when the
    // width changes. Past the end: nothing, true. False only when the
    // buffer cannot grow.
    bool SetCharAt(int32_t code, int32_t n);

    // ---- IString
    const char* GetString() override { return Get(); }
    void SetString(const char* text) override { Set(text); }
};

}  // namespace vant3vm
