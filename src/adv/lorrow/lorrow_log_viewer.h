// The log viewer: a running text log that the script shows in a window of
// its own, following its end, saved as a dated text file on request. One
// object from the factory step to the teardown; the script's
// "LorrowLogViewer" library is its interface.
#pragma once

#include <memory>
#include <string>

#include "adv/lorrow/log_list.h"
#include "adv/lorrow/log_viewer_window.h"
#include "foundation/interface.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace lorrow {

class CLorrowLogViewer;

// Registered with the main system's callbacks while a window may be open:
// the main system's release of it closes the window at the end of a run.
class CFinalizer final : public common::NotifyRefCounter<IInterface> {
public:
    explicit CFinalizer(CLorrowLogViewer* viewer) : m_viewer(viewer) {}
    void Notify(int32_t newCount) override;
    // The viewer goes first: a later release finds nobody to close.
    void Detach() { m_viewer = nullptr; }

private:
    CLorrowLogViewer* m_viewer;
};

class CLorrowLogViewer {
public:
    explicit CLorrowLogViewer(void* instance);
    CLorrowLogViewer(const CLorrowLogViewer&) = delete;
    CLorrowLogViewer& operator=(const CLorrowLogViewer&) = delete;
    virtual ~CLorrowLogViewer();

    bool Open();
    bool Close();
    bool IsOpen() const { return m_window && m_window->IsOpen(); }
    void SetTitle(const std::string& title) { m_title = title; }
    bool AddText(const std::string& text);
    bool Clear();
    // Kept to game and user data; a folder outside them is no folder.
    void SetSettingFolder(const std::string& folder);

    const CLogList& GetList() const { return m_list; }
    CLorrowSetting& GetSetting() { return m_setting; }
    CLogViewerWindow* GetWindow() { return m_window.get(); }
    const std::string& GetSettingFolder() const { return m_settingFolder; }

private:
    friend class CFinalizer;
    void OnFinalizerReleased();

    CFinalizer* m_finalizer = nullptr;
    CLorrowSetting m_setting;
    CLogList m_list;
    std::string m_title;
    std::unique_ptr<CLogViewerWindow> m_window;
    std::string m_settingFolder;
    void* m_instance;
};

bool CreateLorrowLogViewer(void* instance);
void DestroyLorrowLogViewer();
CLorrowLogViewer* GetLorrowLogViewer();

enum ELorrowFunction : unsigned {
    kLorrowOpen = 0,
    kLorrowClose = 1,
    kLorrowIsOpen = 2,
    kLorrowSetTitle = 3,
    kLorrowAddText = 4,
    kLorrowClear = 5,
    kLorrowSetSettingFolder = 6,
    kLorrowFunctionCount = 7,
};

void LorrowLogViewerDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterLorrowLogViewerLibrary();

}  // namespace lorrow
