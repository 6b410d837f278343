// The walk down a component's subtree that the component's operations share.
// Included by the component's own sources only.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"

namespace partsengine {

template <bool kHold, class Visit>
void CGUIComponent::WalkTree(int32_t rootValue, Visit visit) const {
    if (!m_map) return;
    // Holding a reference keeps a child alive through a visit that could
    // release it; the per-frame walks release nothing and save the counts.
    using THandle = std::conditional_t<kHold, std::shared_ptr<CGUIComponent>, CGUIComponent*>;
    struct SFrame {
        const CGUIComponent* node;
        THandle hold;
        size_t next;
        int32_t value;
    };
    std::vector<SFrame> stack;
    stack.push_back({this, nullptr, 0, rootValue});
    size_t budget = WalkBudget();
    while (!stack.empty()) {
        SFrame& frame = stack.back();
        const CChildNumbers& children = frame.node->m_model.Children;
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int32_t number = children[frame.next++];
        THandle child;
        if constexpr (kHold)
            child = m_map->FindComponent(number);
        else
            child = m_map->PeekComponent(number);
        if (!child) continue;
        if (budget == 0) return;
        --budget;
        const CGUIComponent& parent = *frame.node;
        int32_t value = 0;
        if (!visit(child, parent, frame.value, value)) return;
        CGUIComponent* node = &*child;
        stack.push_back({node, std::move(child), 0, value});
    }
}

}  // namespace partsengine
