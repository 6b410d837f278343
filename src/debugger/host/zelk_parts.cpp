/*
 * Connects the parts engine with its viewer tool through window messages. A hello stores the
 * tool's handle and hands the engine a small reference-counted side object, through which the
 * engine reads the flags and sends text. Image requests go through replaceable hooks and are
 * answered to the stored handle. A goodbye from the current tool, or Close, clears the handle and
 * withdraws the side object.
 */
#include "debugger/host/zelk_parts.h"

#include <cstring>
#include <utility>

#include "debugger/host/plugin_texts.h"
#include "foundation/fileimage.h"
#include "parts/core/gui_engine.h"

namespace zelkparts {

namespace {

// Built from the engine defaults on first use; a later replacement overwrites this same object.
SPartsDebugHooks& Hooks() {
    static SPartsDebugHooks hooks = EngineHooks();
    return hooks;
}

}  // namespace

SPartsDebugHooks EngineHooks() {
    SPartsDebugHooks hooks;
    // The engine is looked up on every call instead of being captured, so the hooks may be made
    // before it exists.
    hooks.setPlugin = [](partsengine::IZelkParts* plugin) {
        if (partsengine::CGUIEngine* engine = partsengine::GetPartsEngine()) engine->SetDebugPartsPlugin(plugin);
    };
    hooks.writeGUIStateImage = [](fileimage::CFileImageMaker& image) {
        partsengine::CGUIEngine* engine = partsengine::GetPartsEngine();
        return engine && engine->WriteGUIStateImage(image);
    };
    hooks.writePartImage = [](int32_t part, fileimage::CFileImageMaker& image) {
        partsengine::CGUIEngine* engine = partsengine::GetPartsEngine();
        return engine && engine->WriteComponentPictureImage(part, image);
    };
    return hooks;
}

void SetPartsDebugHooks(SPartsDebugHooks hooks) { Hooks() = std::move(hooks); }

bool CPartsEngineSide::IsFlagASet() { return m_plugin && m_plugin->IsFlagASet(); }
bool CPartsEngineSide::IsFlagBSet() { return m_plugin && m_plugin->IsFlagBSet(); }
void CPartsEngineSide::SendText(const char* text) {
    if (m_plugin) m_plugin->SendText(text);
}

CZelkParts::CZelkParts(platform::WindowHandle window)
    : m_window(window), m_engineSide(new CPartsEngineSide(this)) {}

// The engine may still hold a reference to the side object, so its back pointer is cleared before
// this plug-in is gone.
CZelkParts::~CZelkParts() { m_engineSide->Forget(); }

void CZelkParts::TellEngine(bool attach) {
    if (Hooks().setPlugin) Hooks().setPlugin(attach ? m_engineSide.Get() : nullptr);
}

bool CZelkParts::Activate() {
    if (m_tool != 0)
        debugplugin::SendToTool(m_tool, platform::ipc::kToolRaiseMessage, 0, 0);
    else
        (void)m_start.Start(kPartsToolFile);
    return true;
}

bool CZelkParts::Close() {
    if (m_tool != 0) {
        TellEngine(false);
        // The goodbye needs the handle, which is therefore cleared last.
        debugplugin::SendToTool(m_tool, debugplugin::kPartsGoodbye, 0, 0);
        m_tool = 0;
    }
    return true;
}

std::string CZelkParts::GetMenuText() { return debugplugin::Text(debugplugin::EText::MenuParts); }

void CZelkParts::SendImage(uint32_t message, const std::function<bool(fileimage::CFileImageMaker&)>& write) {
    fileimage::CFileImageMaker image;
    // A failed write sends nothing, not even an empty frame.
    if (!write || !write(image)) return;
    debugplugin::SendToTool(m_tool, message, 0, 0, image.GetData(), image.GetSize());
}

void CZelkParts::OnWindowMessage(platform::WindowHandle, uint32_t message, int64_t, int64_t lParam) {
    switch (message) {
    case debugplugin::kPartsHello:
        m_tool = lParam;
        m_start.Reset();
        TellEngine(true);
        break;
    case kGUIStateImage: SendImage(kGUIStateImage, Hooks().writeGUIStateImage); break;
    case kPartImage: {
        const auto& write = Hooks().writePartImage;
        // Checked before narrowing: 0x100000001 would otherwise turn into part 1.
        if (!write || lParam < INT32_MIN || lParam > INT32_MAX) break;
        const auto part = static_cast<int32_t>(lParam);
        SendImage(kPartImage, [&](fileimage::CFileImageMaker& image) { return write(part, image); });
        break;
    }
    case kFlagA: m_flagA = lParam != 0; break;
    case kFlagB: m_flagB = lParam != 0; break;
    case debugplugin::kPartsGoodbye:
        // A goodbye from an earlier tool must not detach the one attached now.
        if (lParam != m_tool) break;
        m_tool = 0;
        TellEngine(false);
        break;
    default: break;
    }
}

void CZelkParts::SendText(const char* text) {
    // Null text goes out as a frame of length zero.
    const size_t length = text ? std::strlen(text) : 0;
    debugplugin::SendToTool(m_tool, kText, 0, 0, text, length);
}

}  // namespace zelkparts
