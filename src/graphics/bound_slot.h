// One entry of a binding cache: what was last handed to the device for one
// binding, so that binding the same thing again costs a comparison. After
// Forget the next binding always reaches the device, even of nothing (an
// empty handle): the device may hold anything by then.
#pragma once

#include <utility>

namespace graphengined3d11 {

template <typename T>
class CBoundSlot {
public:
    // True when the caller must make the device call: value differs from
    // what is bound, or nothing is known.
    bool Change(const T& value) {
        if (m_known && m_value == value) return false;
        m_value = value;
        m_known = true;
        return true;
    }
    void Forget() {
        m_value = T{};
        m_known = false;
    }
    const T& Get() const { return m_value; }

private:
    T m_value{};
    bool m_known = false;
};

}  // namespace graphengined3d11
