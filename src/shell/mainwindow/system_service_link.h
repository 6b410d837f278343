// What the main window needs of the SystemService script library: whether
// the script takes over closing, the event list the script reads, and the
// backups written before an orderly end. The library registers itself here
// while its object exists; without it the window does without.
#pragma once

#include <cstdint>

namespace mainwindow {

class ISystemServiceLink {
public:
    // The script asked to be told of close requests instead of closing.
    virtual bool IsCloseByScript() = 0;
    // Appends one item to the script's event list.
    virtual void PushEventInt(int32_t value) = 0;
    virtual void PushEventString(const char* text) = 0;
    // Writes the library's backups before the game ends.
    virtual void SaveBackups() = 0;

protected:
    ~ISystemServiceLink() = default;
};

// The registered library; null while there is none. Main thread only.
ISystemServiceLink* GetSystemServiceLink();
void SetSystemServiceLink(ISystemServiceLink* link);

}  // namespace mainwindow
