// The sound viewer plug-in: on request, a snapshot of every sound channel
// with the chain of groups each belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "debugger/host/debug_plugin.h"
#include "debugger/host/tool_hub.h"

namespace murrin {
struct SSoundChannelState;
}

namespace zelksound {

inline constexpr char kSoundToolFile[] = "Zelk/ZelkSound";
inline constexpr uint32_t kSoundSnapshot = 0x702;

// The group's parent, or a negative number for none.
using ParentOfGroup = std::function<int32_t(int32_t group)>;

// The top group and the chain of groups from the entry's group up: the top
// climbs while above 5 to the first parent of 5 or less; the chain ends with
// 0, also where it would go round.
void GroupChain(int32_t group, const ParentOfGroup& parentOf, int32_t& top, std::vector<int32_t>& chain);
std::vector<uint8_t> MakeSoundSnapshotImage(const std::vector<murrin::SSoundChannelState>& entries,
                                            const ParentOfGroup& parentOf);

class CZelkSound final : public common::SuicideRefCounter<IStrellDebugPlugin> {
public:
    explicit CZelkSound(platform::WindowHandle window) : m_window(window) {}
    ~CZelkSound() override = default;

    bool Initialize() override { return true; }
    bool IsToolRunning() override { return m_tool != 0; }
    bool Activate() override;
    bool Close() override;
    std::string GetMenuText() override;
    void* QueryInterface(const GUID&) override { return nullptr; }
    void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam) override;

    debugplugin::ToolHandle GetTool() const { return m_tool; }

private:
    platform::WindowHandle m_window;
    debugplugin::ToolHandle m_tool = 0;
    debugplugin::CToolStart m_start;
};

}  // namespace zelksound
