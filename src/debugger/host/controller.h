// The analysis debugger plug-in: one controller per process, which outlives
// restarts and is initialised again by each boot's load. It owns the model
// of the machine's state and the link to the analysis tool, and it is the
// machine's per-instruction trace callback: it stops the machine at
// breakpoints and at the end of a step. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "debugger/host/debug_plugin.h"
#include "foundation/main_system.h"

class IDebugFile;
class IVMDebug;
class IVMDebugPage;
class IVMDebugAinFile;
class IVMSetTraceCallback;

namespace zelkanalysis {

class CModel;
class CToolLink;

// Step modes.
inline constexpr int32_t kStepNone = 0;
inline constexpr int32_t kStepLine = 1;
inline constexpr int32_t kStepLine2 = 2;
inline constexpr int32_t kStepOut = 3;
inline constexpr int32_t kStepOver = 4;

inline constexpr char kAnalysisToolFile[] = "Zelk/ZelkAnalysis";

class CController final : public common::SuicideRefCounter<IStrellDebugPlugin>, public IVMTraceCallback {
public:
    CController(platform::WindowHandle window, void* instance);
    ~CController() override;
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    // ---- IStrellDebugPlugin
    bool Initialize() override;
    bool IsToolRunning() override;
    bool Activate() override;
    bool Close() override;
    std::string GetMenuText() override;
    void* QueryInterface(const GUID&) override { return nullptr; }
    void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam) override;

    // ---- IVMTraceCallback
    bool OnTrace(int32_t address) override { return OnInstruction(address); }
    bool OnInstruction(int32_t address);

    // Takes the machine's run control, trace registration, page view and
    // code view; false as soon as one is missing.
    bool BindVM();
    // The trace callback registered, or let go (a tool that left must not
    // leave the machine stopping where nobody resumes it).
    void RegisterTrace(bool on);
    void Refresh();
    void StepLine();
    void StepLine2();
    void StepOut();
    void StepOver();
    // Asks the development environment to show the file at the line.
    void OpenSourceFile(int32_t fileIndex, int32_t line);

    // Stops the machine when it may run, noting that the debugger did.
    void Pause();
    // Lets a machine the debugger stopped run again.
    void ResumeForStep();

    CModel* GetModel() const { return m_model.get(); }
    CToolLink* GetLink() const { return m_link.get(); }
    const IDebugFile* GetDebugFile() const { return m_debugFile; }
    IVMDebug* GetRunControl() const { return m_control; }
    IVMDebugPage* GetPageView() const { return m_pages; }
    bool IsPausedByDebugger() const { return m_pausedByDebugger; }
    void SetPausedByDebugger(bool paused) { m_pausedByDebugger = paused; }
    int32_t GetStepMode() const { return m_stepMode; }
    platform::WindowHandle GetMainWindow() const { return m_window; }
    // The machine's current code address; -1 without its run control.
    int32_t CurrentAddress() const;
    void PositionOf(int32_t address, int32_t& file, int32_t& line) const;

private:
    int32_t CallDepth() const;
    void StartStep(int32_t mode, bool position, bool depth);
    void StopStep();

    platform::WindowHandle m_window;
    void* m_instance;
    IIDEWnd* m_ide = nullptr;
    std::unique_ptr<CModel> m_model;
    const IDebugFile* m_debugFile = nullptr;
    IVMDebug* m_control = nullptr;
    IVMSetTraceCallback* m_traceSetter = nullptr;
    IVMDebugPage* m_pages = nullptr;
    IVMDebugAinFile* m_code = nullptr;
    bool m_pausedByDebugger = false;
    // The machine was held by an activation for a tool not yet heard from.
    bool m_heldForTool = false;
    bool m_traceRegistered = false;
    int32_t m_stepMode = kStepNone;
    int32_t m_stepFile = -1;
    int32_t m_stepLine = -1;
    int32_t m_stepDepth = 0;
    std::unique_ptr<CToolLink> m_link;
};

// The singleton, made when absent; a new reference.
common::CInterfacePtr<CController> GetController(platform::WindowHandle window, void* instance);
// Replaces the singleton, taking over the caller's reference.
void SetController(CController* controller);
// The singleton's Activate; false without one.
bool ActivateController();
// Lets the singleton go (the end of the process, and tests).
void ReleaseController();

}  // namespace zelkanalysis
