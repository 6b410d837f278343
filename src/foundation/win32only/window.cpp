/*
 * Creates a window from the fields in CImpl and routes its messages to the owner's callback.
 * Create registers the class, then passes the state's address as the creation parameter;
 * WindowProc picks it up at WM_NCCREATE and maps the handle to it, so later messages find the
 * state by handle. WM_DESTROY removes the entry, after which messages for that handle go to
 * DefWindowProc.
 */
#include "foundation/win32only/window.h"

#include "platform/window/window.h"

#include <unordered_map>

namespace win32only {
namespace {

// Windows created from wrappers, from WM_NCCREATE to WM_DESTROY. Only the
// window procedure reads and changes it, on the main thread.
std::unordered_map<platform::WindowHandle, CWindow::CImpl*>& WindowMap() {
    static std::unordered_map<platform::WindowHandle, CWindow::CImpl*> map;
    return map;
}

bool UnregisterClassOf(CWindow::CImpl& state) {
    if (!state.classRegistered) return false;
    if (!platform::UnregisterWindowClass(state.className)) return false;
    // Reached only when the window layer agreed; after a refusal the flag stays set and the next
    // RegisterWindowClass returns false.
    state.classRegistered = false;
    return true;
}

}  // namespace

CWindow::CWindow() : m_impl(std::make_unique<CImpl>()) {}

CWindow::~CWindow() {
    CImpl& state = *m_impl;
    // The state must still be alive here, as WM_DESTROY writes to it through the map.
    if (state.windowHandle && platform::DestroyWindow(state.windowHandle)) state.windowHandle = nullptr;
    UnregisterClassOf(state);
}

bool CWindow::RegisterWindowClass() {
    CImpl& state = *m_impl;
    if (state.classRegistered) return false;
    platform::SWindowClass record;
    record.name = state.windowClass.className;
    record.procedure = state.windowClass.procedure;
    record.style = state.windowClass.style;
    if (!platform::RegisterWindowClass(record)) return false;
    state.classRegistered = true;
    return true;
}

bool CWindow::Create() {
    CImpl& state = *m_impl;
    if (state.windowHandle && platform::DestroyWindow(state.windowHandle)) state.windowHandle = nullptr;
    UnregisterClassOf(state);
    state.windowClass.instance = state.instance;
    // The class is registered under windowClass.className but the window is created with
    // state.className, so the two must be equal.
    state.windowClass.className = state.className;
    if (!RegisterWindowClass()) return false;
    const platform::WindowHandle window =
        platform::CreateWindowEx(state.exStyle, state.className, state.windowName, state.style, state.x, state.y,
                                 state.width, state.height, state.parent, state.menu, state.instance, &state);
    if (window) {
        state.windowHandle = window;
        return true;
    }
    UnregisterClassOf(state);
    return false;
}

intptr_t CWindow::WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& map = WindowMap();
    if (message == platform::WM_NCCREATE) {
        const auto* create = reinterpret_cast<const platform::SCreateStruct*>(lParam);
        auto* state = create ? static_cast<CImpl*>(create->createParams) : nullptr;
        if (!state) return platform::DefWindowProc(window, message, wParam, lParam);
        // Stored before CreateWindowEx returns, so messages sent during creation already reach the
        // callback.
        map[window] = state;
    }
    auto it = map.find(window);
    if (it != map.end()) {
        CImpl* state = it->second;
        if (message == platform::WM_DESTROY) {
            // The callback still gets WM_DESTROY through the local state pointer, but GetHandle
            // already gives null by then.
            map.erase(it);
            state->windowHandle = nullptr;
        }
        if (state->callback) return state->callback->WindowProc(window, message, wParam, lParam);
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace win32only
