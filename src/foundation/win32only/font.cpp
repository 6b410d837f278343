#include "foundation/win32only/font.h"

#include "foundation/strings.h"
#include "platform/text/codepage.h"

namespace win32only {
namespace {

// GDI keeps a face name in 32 bytes with its terminator.
constexpr size_t kMaxFaceBytes = 31;

// At most the limit, never half a two-byte character.
std::string CutFaceName(const std::string& face) {
    size_t end = 0;
    while (end < face.size() && face[end] != '\0') {
        const size_t n = common::IsLeadByte(static_cast<unsigned char>(face[end])) ? 2 : 1;
        if (end + n > kMaxFaceBytes || end + n > face.size()) break;
        end += n;
    }
    return face.substr(0, end);
}

}  // namespace

CFont::~CFont() {
    platform::services::DestroyFontFace(m_font);
    m_font = nullptr;
    m_faceName.clear();
}

bool CFont::Create() {
    platform::services::DestroyFontFace(m_font);
    m_font = nullptr;
    platform::services::SFontRequest request;
    request.height = m_size == INT32_MIN ? INT32_MAX : -m_size;
    request.weight = m_weight;
    request.italic = false;
    request.underline = m_underline;
    request.strikeOut = m_strikeOut;
    request.charSet = platform::services::GB2312_CHARSET;
    request.pitch = platform::services::FIXED_PITCH;
    // A name without a UTF-8 form names no installed face: the fallback.
    if (!platform::text::CodePageToUtf8(CutFaceName(m_faceName), request.faceName)) request.faceName.clear();
    m_font = platform::services::CreateFontFace(request);
    return m_font != nullptr;
}

}  // namespace win32only
