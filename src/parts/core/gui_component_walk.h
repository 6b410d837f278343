// The walk down a component's subtree that the component's operations share.
// Included by the component's own sources only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"

namespace partsengine {

template <class Visit>
void CGUIComponent::WalkDescendants(int32_t rootValue, Visit visit) const {
    if (!m_map) return;
    struct SFrame {
        const CGUIComponent* node;
        std::shared_ptr<CGUIComponent> hold;
        size_t next;
        int32_t value;
    };
    std::vector<SFrame> stack;
    stack.push_back({this, nullptr, 0, rootValue});
    size_t budget = WalkBudget();
    while (!stack.empty()) {
        SFrame& frame = stack.back();
        const std::vector<int32_t>& children = frame.node->m_model.Children;
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int32_t number = children[frame.next++];
        std::shared_ptr<CGUIComponent> child = m_map->FindComponent(number);
        if (!child) continue;
        if (budget == 0) return;
        --budget;
        const CGUIComponent& parent = *frame.node;
        int32_t value = 0;
        if (!visit(child, parent, frame.value, value)) return;
        CGUIComponent* node = child.get();
        stack.push_back({node, std::move(child), 0, value});
    }
}

}  // namespace partsengine
