/*
 * Installs a fake main system with a fake window and turns on in-window notices, so their texts
 * gather in a list.
 */
#include "support/notice_capture.h"

#include "foundation/messages.h"
#include "foundation/usernotice.h"

namespace testsupport {

CNoticeCapture::CNoticeCapture() {
    m_system.Register(kIID_IMainWindow, &m_window);
    mainsystem::SetMainSystem(&m_system);
    usernotice::SetInWindowMode(true);
}

CNoticeCapture::~CNoticeCapture() {
    usernotice::SetInWindowMode(false);
    // Leaves no main system set, whatever was there before.
    mainsystem::SetMainSystem(nullptr);
}

std::vector<std::string> CNoticeCapture::Notices() const {
    const std::string& heading = messages::Text(messages::Id::ErrorHeading);
    std::vector<std::string> out;
    for (const std::string& shown : m_window.shownErrors)
        out.push_back(shown.compare(0, heading.size(), heading) == 0 ? shown.substr(heading.size()) : shown);
    return out;
}

}  // namespace testsupport
