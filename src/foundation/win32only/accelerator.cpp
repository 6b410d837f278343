#include "foundation/win32only/accelerator.h"

namespace win32only {

// Tables loaded from module resources are freed with the module; ours are
// made by the layer, so the holder gives its table back.
CAccelerator::~CAccelerator() { platform::DestroyAcceleratorTable(m_table); }

bool CAccelerator::Load(std::span<const platform::SAccelerator> entries) {
    platform::DestroyAcceleratorTable(m_table);
    m_table = platform::CreateAcceleratorTable(entries);
    return m_table != nullptr;
}

int CAccelerator::Translate(platform::WindowHandle window, const platform::SMessage& message) const {
    if (!m_table) return 0;
    return platform::TranslateAccelerator(window, m_table, message);
}

}  // namespace win32only
