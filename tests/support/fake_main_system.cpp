/*
 * Answers service lookups from a list of GUID entries that tests fill through Register, counting
 * each lookup that finds one. CFakeVMServices fills the same list in one call, and the fake window
 * collects error texts.
 */
#include "support/fake_main_system.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"

namespace testsupport {

std::string Cp(const std::string& utf8) {
    std::string out;
    // A failed conversion marks the test as failed but does not stop it.
    EXPECT_TRUE(platform::text::Utf8ToCodePage(utf8, out)) << utf8;
    return out;
}

void CFakeMainWindow::ShowErrorText(const char* text) {
    if (std::this_thread::get_id() != m_windowThread) {
        ADD_FAILURE() << "an error text was shown off the window's thread: " << text;
        return;
    }
    shownErrors.emplace_back(text);
}

void CFakeMainSystem::Register(const GUID& id, void* service) {
    for (auto& e : m_entries) {
        if (IsEqualGUID(e.id, id)) {
            // Registering an id again swaps the service and keeps its lookup count, so each id has
            // one entry.
            e.service = service;
            return;
        }
    }
    m_entries.push_back({id, service, 0});
}

int CFakeMainSystem::LookupCount(const GUID& id) const {
    for (const auto& e : m_entries)
        if (IsEqualGUID(e.id, id)) return e.lookups;
    return 0;
}

void* CFakeMainSystem::QueryInterface(const GUID& id) {
    for (auto& e : m_entries) {
        if (IsEqualGUID(e.id, id)) {
            ++e.lookups;
            return e.service;
        }
    }
    return nullptr;
}

void CFakeVMServices::RegisterWith(CFakeMainSystem& system, const std::vector<GUID>& missing) {
    for (const auto& [id, service] : List()) {
        bool skip = false;
        // A skipped service is simply not registered; an entry the system already had for that id
        // stays.
        for (const GUID& m : missing) skip = skip || IsEqualGUID(m, id);
        if (!skip) system.Register(id, service);
    }
}

}  // namespace testsupport
