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
#include "parts/core/debug_parts_plugin.h"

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

// What the plug-in needs of the parts engine; each may be absent, and then
// its request is not answered. By default the plug-in is handed to the
// running parts engine, which also writes the images.
struct SPartsDebugHooks {
    // The engine keeps the plug-in's engine side (null: lets it go).
    std::function<void(partsengine::IZelkParts* plugin)> setPlugin;
    std::function<bool(fileimage::CFileImageMaker& image)> writeGUIStateImage;
    std::function<bool(int32_t part, fileimage::CFileImageMaker& image)> writePartImage;
};
void SetPartsDebugHooks(SPartsDebugHooks hooks);
// The parts engine of this boot as the default.
SPartsDebugHooks EngineHooks();

// The side of the plug-in the parts engine holds: it may outlive the
// plug-in, and then answers as a plug-in whose tool wants nothing.
class CPartsEngineSide final : public common::SuicideRefCounter<partsengine::IZelkParts> {
public:
    explicit CPartsEngineSide(CZelkParts* plugin) : m_plugin(plugin) {}
    bool IsFlagASet() override;
    bool IsFlagBSet() override;
    void SendText(const char* text) override;
    void Forget() { m_plugin = nullptr; }

private:
    CZelkParts* m_plugin;
};

class CZelkParts final : public common::SuicideRefCounter<IStrellDebugPlugin> {
public:
    explicit CZelkParts(platform::WindowHandle window);
    ~CZelkParts() override;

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
    void TellEngine(bool attach);
    void SendImage(uint32_t message, const std::function<bool(fileimage::CFileImageMaker&)>& write);

    platform::WindowHandle m_window;
    debugplugin::ToolHandle m_tool = 0;
    debugplugin::CToolStart m_start;
    bool m_flagA = false;
    bool m_flagB = false;
    common::CInterfacePtr<CPartsEngineSide> m_engineSide;
};

}  // namespace zelkparts
