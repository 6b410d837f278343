// A font made from a face name, a character height and a weight, in the
// runtime's fixed form: GB2312 character set, fixed pitch, not italic.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/font.h"

namespace win32only {

class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    virtual ~CFont();

    // Code-page text; only its first 31 bytes (whole characters) are used.
    void SetFaceName(const std::string& faceName) { m_faceName = faceName; }
    // The character height in pixels.
    void SetSize(int32_t size) { m_size = size; }
    void SetWeight(int32_t weight) { m_weight = weight; }
    void SetUnderline(bool underline) { m_underline = underline; }
    void SetStrikeOut(bool strikeOut) { m_strikeOut = strikeOut; }

    const std::string& GetFaceName() const { return m_faceName; }
    int32_t GetSize() const { return m_size; }
    int32_t GetWeight() const { return m_weight; }
    bool IsUnderline() const { return m_underline; }
    bool IsStrikeOut() const { return m_strikeOut; }

    // Deletes a held font and makes one from the members; false when none
    // can be made. A face that is not installed gives the CJK fallback.
    bool Create();
    // Null before a successful Create.
    platform::services::FontHandle GetHandle() const { return m_font; }

private:
    platform::services::FontHandle m_font = nullptr;
    int32_t m_size = 0;
    std::string m_faceName;
    int32_t m_weight = 0;
    bool m_underline = false;
    bool m_strikeOut = false;
};

}  // namespace win32only
