// The parts viewer plug-in: while its tool is attached the parts engine
// knows it, hands it the message text after every update when the tool
// asks for it (flag A; flag B adds the user values), and writes the GUI
// state's and a part's images on request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "debugger/host/debug_plugin.h"
#include "debugger/host/tool_hub.h"

namespace fileimage {
class CFileImageMaker;
}

namespace zelkparts {

inline constexpr char kPartsToolFile[] = "Zelk/ZelkParts";
inline constexpr uint32_t kGUIStateImage = 0x501;
inline constexpr uint32_t kPartImage = 0x502;
inline constexpr uint32_t kFlagA = 0x503;
inline constexpr uint32_t kText = 0x504;
inline constexpr uint32_t kFlagB = 0x505;

class CZelkParts;

// What the plug-in needs of the parts engine, handed in by the module that
// joins the two; each may be absent, and then its request is not answered.
struct SPartsDebugHooks {
    // The engine keeps the plug-in (null: lets it go).
    std::function<void(CZelkParts* plugin)> setPlugin;
    std::function<bool(fileimage::CFileImageMaker& image)> writeGUIStateImage;
    std::function<bool(int32_t part, fileimage::CFileImageMaker& image)> writePartImage;
};
void SetPartsDebugHooks(SPartsDebugHooks hooks);

class CZelkParts final : public common::SuicideRefCounter<IStrellDebugPlugin> {
public:
    explicit CZelkParts(platform::WindowHandle window) : m_window(window) {}
    ~CZelkParts() override = default;

    bool Initialize() override { return true; }
    bool IsToolRunning() override { return m_tool != 0; }
    bool Activate() override;
    bool Close() override;
    std::string GetMenuText() override;
    void* QueryInterface(const GUID&) override { return nullptr; }
    void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam) override;

    bool IsFlagASet() const { return m_flagA; }
    bool IsFlagBSet() const { return m_flagB; }
    // The engine's text, its length carried by the frame.
    void SendText(const char* text);

    debugplugin::ToolHandle GetTool() const { return m_tool; }

private:
    void SendImage(uint32_t message, const std::function<bool(fileimage::CFileImageMaker&)>& write);

    platform::WindowHandle m_window;
    debugplugin::ToolHandle m_tool = 0;
    debugplugin::CToolStart m_start;
    bool m_flagA = false;
    bool m_flagB = false;
};

}  // namespace zelkparts
