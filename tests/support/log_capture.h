// The log line of the runtime, caught for a test: a main system that answers
// only the output-log service, whose script channel keeps every text.
#pragma once

#include <string>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "support/fake_main_system.h"

namespace testsupport {

class CLogCapture {
public:
    CLogCapture() : m_old(mainsystem::GetMainSystem()) {
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        AcquireOutputLog();
    }
    ~CLogCapture() {
        ResetOutputLog();
        mainsystem::SetMainSystem(m_old);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::string All() const {
        std::string all;
        for (const std::string& text : log.texts) all += text;
        return all;
    }

    CFakeMainSystem system;
    CFakeOutputLog log;

private:
    IMainSystem* m_old;
};

}  // namespace testsupport
