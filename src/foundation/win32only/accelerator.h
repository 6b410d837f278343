// Holds an accelerator table and matches key-downs against it.
#pragma once

#include <span>

#include "platform/window/accelerator.h"

namespace win32only {

class CAccelerator {
public:
    CAccelerator() = default;
    virtual ~CAccelerator();
    CAccelerator(const CAccelerator&) = delete;
    CAccelerator& operator=(const CAccelerator&) = delete;

    // Replaces a held table; false for an empty one.
    bool Load(std::span<const platform::SAccelerator> entries);
    bool IsLoaded() const { return m_table != nullptr; }
    platform::AcceleratorHandle GetHandle() const { return m_table; }

    // 1 when the message was an accelerator key and its WM_COMMAND has been
    // sent to window (the message is then not to be dispatched); 0 otherwise
    // and without a table.
    int Translate(platform::WindowHandle window, const platform::SMessage& message) const;

private:
    platform::AcceleratorHandle m_table = nullptr;
};

}  // namespace win32only
