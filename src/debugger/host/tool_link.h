// The analysis tool's requests and the runtime's replies: messages 0x900 to
// 0x913, each reply a frame with its image to the tool's connection. Every
// message, the other tools' included, first refreshes the call frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "debugger/host/tool_hub.h"
#include "platform/window/handle.h"

namespace fileimage {
class CFileImageMaker;
}

namespace zelkanalysis {

class CController;
class CModel;

enum EAnalysisMessage : uint32_t {
    kHello = 0x900,
    kGoodbye = 0x901,
    kCatalogue = 0x902,
    kBreakPointList = 0x903,
    kRunState = 0x904,
    kRunCommand = 0x905,
    kPosition = 0x906,
    kToggleBreakPoint = 0x907,
    kToggleBreakPointEnabled = 0x908,
    kValue = 0x909,
    kOpenSource = 0x90A,
    kShowVariableRequest = 0x90B,
    kSlotList = 0x90C,
    kElement = 0x90D,
    kPageList = 0x90E,
    kPageContent = 0x90F,
    kValueChange = 0x910,
    kShowVariable = 0x911,
    kAudit = 0x912,
    kReferenceSearch = 0x913,
};

class CToolLink {
public:
    CToolLink(CController& controller, CModel& model) : m_controller(controller), m_model(model) {}

    // Starts the tool; its hello attaches it later.
    bool Start();
    void OnMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam);
    // Shows the page in the tool's variable view, or keeps it for when the
    // tool can take it.
    void ShowVariable(int32_t page, int32_t slot);

    // Called when a started tool ends or closes its connection before its
    // hello.
    void SetOnToolGone(std::function<void()> onGone) { m_start.SetOnGone(std::move(onGone)); }

    debugplugin::ToolHandle GetTool() const { return m_tool; }
    // A started tool has not said hello yet.
    bool IsStartPending() const { return m_start.IsPending(); }
    void ForgetTool() {
        m_tool = 0;
        m_start.Reset();
    }
    int32_t GetPendingPage() const { return m_pendingPage; }
    int32_t GetPendingSlot() const { return m_pendingSlot; }

    // ---- the replies' images; false when one cannot be built
    bool BuildCatalogue(fileimage::CFileImageMaker& image) const;
    // Applies a value edit's image; false when nothing was stored.
    bool ApplyValueChange(const std::vector<uint8_t>& image);

private:
    void Reattach();
    void Send(uint32_t message, int64_t wParam, int64_t lParam, const fileimage::CFileImageMaker* image = nullptr);
    void OnRunCommand(int64_t command);
    void SendPosition();
    void SendRunState();
    void OnValue(int32_t file, int32_t index, bool show);
    void OnSlotList(int32_t page, int64_t asked);
    void OnElement(int32_t page, int32_t slot);
    void OnPageContent(int32_t page, int32_t slot);
    void OnBreakPointList();

    CController& m_controller;
    CModel& m_model;
    debugplugin::ToolHandle m_tool = 0;
    debugplugin::CToolStart m_start;
    int32_t m_pendingPage = -1;
    int32_t m_pendingSlot = -1;
};

}  // namespace zelkanalysis
