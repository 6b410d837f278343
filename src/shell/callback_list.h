// The objects whose release finishes a module's work for one game run (the
// sound engine and the parts engine register theirs). The main system
// releases them after every run of the script.
#pragma once

#include <vector>

#include "foundation/interface.h"
#include "foundation/main_system.h"

namespace mainsystem {

class CSetCallback final : public ISetCallback {
public:
    CSetCallback() = default;
    CSetCallback(const CSetCallback&) = delete;
    CSetCallback& operator=(const CSetCallback&) = delete;
    // Releases what is still listed, first registered first.
    ~CSetCallback() override;

    void Add(IInterface* object) override;

    // Releases the listed objects, first registered first, and empties the
    // list. An object added while they are released stays for the next time.
    void ReleaseAll();
    int GetCount() const { return static_cast<int>(m_objects.size()); }

private:
    std::vector<IInterface*> m_objects;
};

}  // namespace mainsystem
