#include "shell/mainwindow/menu_bar_view.h"

#include <algorithm>
#include <cstring>

#include "foundation/clock.h"
#include "graphics/surface_factory.h"
#include "platform/services/font.h"
#include "platform/services/menu.h"
#include "platform/text/codepage.h"
#include "shell/mainwindow/main_window.h"

namespace mainwindow {

namespace {

constexpr uint8_t kMenuBarBackground = 0xF0;
constexpr int32_t kMenuBarPadding = 8;
constexpr int32_t kMenuBarTitleGap = 14;
// The vertex layout of the screen quad: position (x, y, z, w), colour, uv.
struct SMenuBarVertex {
    float x, y, z, w;
    uint8_t color[4];
    float u, v;
};
constexpr int32_t kMenuBarVertexCodes[] = {0, 4, 6};

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> MenuBarCodePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3Fu);
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

// The menu bar's titles as shown: UTF-8 without the access marks.
std::vector<std::string> MenuBarTitles(platform::services::MenuHandle bar) {
    std::vector<std::string> titles;
    const int32_t count = platform::services::GetMenuItemCount(bar);
    for (int32_t i = 0; i < count; ++i) {
        platform::services::SMenuItem item;
        if (!platform::services::GetMenuItemInfo(bar, static_cast<uint32_t>(i), true, platform::services::MIIM_STRING,
                                                 item))
            continue;
        std::string title = platform::text::CodePageToUtf8Lossy(item.text);
        title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
        titles.push_back(title);
    }
    return titles;
}

}  // namespace

bool DrawMenuBarStrip(ISurface& strip, const std::vector<std::string>& titlesUtf8) {
    const int32_t width = strip.GetWidth();
    const int32_t height = strip.GetHeight();
    if (width <= 0 || height <= 0 || strip.GetBitsPerPixel() != 32) return false;
    platform::services::SFontRequest request;
    const int32_t em = std::max(6, height - 6);
    request.height = -em;
    platform::services::FontHandle font = platform::services::CreateFontFace(request);
    if (!font) return false;
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int32_t penX = kMenuBarPadding;
    const int32_t top = (height - em) / 2;
    for (const std::string& title : titlesUtf8) {
        for (const uint32_t point : MenuBarCodePoints(title)) {
            // Latin letters of a CJK face take a little over half its em.
            const int32_t advance = point < 0x80 ? (em * 3 + 4) / 5 : em;
            if (penX + advance > width) break;
            platform::services::DrawGlyph8(font, point, coverage.data() + static_cast<size_t>(top) * width + penX,
                                           width, width - penX, height - top, true);
            penX += advance;
        }
        penX += kMenuBarTitleGap;
    }
    platform::services::DestroyFontFace(font);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = strip.GetPixelAddress(0, y);
        if (!row) return false;
        for (int32_t x = 0; x < width; ++x) {
            // Black text over the light strip: the coverage darkens it.
            const auto shade = static_cast<uint8_t>(
                kMenuBarBackground - kMenuBarBackground * coverage[static_cast<size_t>(y) * width + x] / 255);
            uint8_t* pixel = row + static_cast<size_t>(x) * 4;
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = 0xFF;
        }
    }
    return true;
}

bool CMenuBarView::RequiresDrawing() { return !m_window->MenuBar().IsClosed(); }

bool CMenuBarView::Detach() {
    if (m_engine) m_engine->RemovePlugin(this);
    m_engine = nullptr;
    return true;
}

bool CMenuBarView::Draw() {
    CMenuBar& bar = m_window->MenuBar();
    if (bar.IsClosed() || !m_engine) return true;
    const int32_t width = m_engine->GetViewWidth();
    const int32_t height = bar.GetHeight();
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (width <= 0 || height <= 0 || !factory.IsValid()) return true;
    common::CInterfacePtr<ISurface> strip(factory->CreateSurface(width, height, 32));
    if (!strip.IsValid() || !DrawMenuBarStrip(*strip.Get(), MenuBarTitles(m_window->GetMainMenu()))) return true;
    common::CInterfacePtr<ITexture> texture(m_engine->CreateTexture());
    if (!texture.IsValid() || !texture->Create(strip.Get(), false) || !texture->SetToStage(0, 0, 0, true))
        return false;
    const auto top = static_cast<float>(bar.GetTop(thread::GetMonotonicTime()));
    const auto right = static_cast<float>(width);
    const float bottom = top + static_cast<float>(height);
    const SMenuBarVertex quad[4] = {{0, top, 0, 1, {255, 255, 255, 255}, 0, 0},
                                    {right, top, 0, 1, {255, 255, 255, 255}, 1, 0},
                                    {0, bottom, 0, 1, {255, 255, 255, 255}, 0, 1},
                                    {right, bottom, 0, 1, {255, 255, 255, 255}, 1, 1}};
    common::CInterfacePtr<IVertexBuffer> vertices(m_engine->CreateVertexBuffer());
    if (!vertices.IsValid() || !vertices->CreateStatic(4, kMenuBarVertexCodes, 3, quad)) return false;
    if (!m_engine->SetupScreenShader(true, false, false, false, true, 0xFFFFFFFF)) return false;
    return vertices->Bind() && vertices->DrawTriangleStrip();
}

}  // namespace mainwindow
