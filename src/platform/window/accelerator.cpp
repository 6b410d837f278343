/*
 * Keeps accelerator tables in one process-wide map and turns a matching key-down into a WM_COMMAND
 * sent to the window. A handle is a map key cast to a pointer, not an address, so a destroyed
 * table's handle is simply not found and must never be dereferenced. Creation copies the caller's
 * entries; translation finds the table, reads the held modifiers and sends the command of the
 * first entry that fits.
 */
#include "platform/window/accelerator.h"

#include "platform/window/window.h"

#include <map>
#include <vector>

namespace platform {
namespace {

struct STables {
    std::map<uintptr_t, std::vector<SAccelerator>> tables;
    // Starts at 1 because id 0 would cast to the null handle, which stands for no table.
    uintptr_t nextId = 1;
};

STables& Tables() {
    static STables tables;
    return tables;
}

bool Held(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace

AcceleratorHandle CreateAcceleratorTable(std::span<const SAccelerator> entries) {
    if (entries.empty()) return nullptr;
    STables& tables = Tables();
    const uintptr_t id = tables.nextId++;
    tables.tables.emplace(id, std::vector<SAccelerator>(entries.begin(), entries.end()));
    return reinterpret_cast<AcceleratorHandle>(id);
}

bool DestroyAcceleratorTable(AcceleratorHandle table) {
    return Tables().tables.erase(reinterpret_cast<uintptr_t>(table)) != 0;
}

int TranslateAccelerator(WindowHandle window, AcceleratorHandle table, const SMessage& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return 0;
    if (!IsWindow(window)) return 0;
    STables& tables = Tables();
    auto it = tables.tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == tables.tables.end()) return 0;
    uint8_t held = 0;
    if (Held(VK_SHIFT)) held |= FSHIFT;
    if (Held(VK_CONTROL)) held |= FCONTROL;
    if (Held(VK_MENU)) held |= FALT;
    const uint16_t key = static_cast<uint16_t>(message.wParam & 0xFF);
    for (const SAccelerator& entry : it->second) {
        if (!(entry.flags & FVIRTKEY) || entry.key != key) continue;
        // Equality, not a subset test: with Ctrl and Shift held, an entry flagged only FCONTROL is
        // passed over.
        if ((entry.flags & (FSHIFT | FCONTROL | FALT)) != held) continue;
        // The table may go with the window the command closes.
        const uint16_t command = entry.command;
        SendMessage(window, WM_COMMAND, MakeWParam(command, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace platform
