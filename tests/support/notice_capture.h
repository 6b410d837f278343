// Collects error notices in a fake main window's error view for the life of
// the object, so a test can read exactly what a user would have been shown.
#pragma once

#include <string>
#include <vector>

#include "support/fake_main_system.h"

namespace testsupport {

class CNoticeCapture {
public:
    CNoticeCapture();
    ~CNoticeCapture();
    CNoticeCapture(const CNoticeCapture&) = delete;
    CNoticeCapture& operator=(const CNoticeCapture&) = delete;

    // Every text shown, as the error view received it.
    const std::vector<std::string>& Shown() const { return m_window.shownErrors; }
    // The same without the heading the error view puts before an error.
    std::vector<std::string> Notices() const;
    void Clear() { m_window.shownErrors.clear(); }

    CFakeMainSystem& System() { return m_system; }

private:
    CFakeMainSystem m_system;
    CFakeMainWindow m_window;
};

}  // namespace testsupport
