// The family record of a component: the tree operations that work on the
// numbers in the models and resolve them through the parts list map.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/format.h"
#include "foundation/usernotice.h"
#include "parts/core/controller_link.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_component_walk.h"
#include "parts/core/parts_list.h"

namespace partsengine {

namespace {

enum ETreeText : size_t { kTreeCycleMessage, kTreeCycleChild, kTreeCycleParent, kTreeTextCount };

constexpr const char* kTreeTextsUtf8[kTreeTextCount] = {
    "组件の親子関係に循環が発生しました。\n%s",
    "子 %d",
    " 親",
};

const CGameTexts<kTreeTextCount>& TreeTexts() {
    static const CGameTexts<kTreeTextCount> texts(kTreeTextsUtf8);
    return texts;
}

}  // namespace

bool CGUIComponent::AttachChild(int32_t number) {
    MarkDrawnChanged();
    if (!m_map || !m_map->CheckNumber(number)) return false;
    const std::shared_ptr<CGUIComponent> child = m_map->GetOrCreateComponent(number);
    if (!child || child->m_controller) return false;
    if (HasParentCycle(*child)) return false;
    CGUIComponent* root = GetLayerRoot();
    if (root && root == child->GetLayerRoot() && root->m_controller) root->m_controller->ForgetComponent(*child);
    if (const std::shared_ptr<CGUIComponent> parent = child->FindParent()) parent->m_model.RemoveChild(number);
    child->m_model.ParentNumber = m_number;
    ForgetKeptZ();
    return true;
}

bool CGUIComponent::InsertChild(int32_t position, int32_t number) {
    MarkDrawnChanged();
    if (!AttachChild(number)) return false;
    CChildNumbers& children = m_model.Children;
    if (int64_t(position) >= int64_t(children.size())) {
        m_model.AddChild(number);
        return true;
    }
    m_model.RemoveChild(number);
    children.Insert(size_t(std::max(position, 0)), number);
    return true;
}

void CGUIComponent::RemoveChild(int32_t number) {
    MarkDrawnChanged();
    if (!m_model.Children.Contains(number) || m_controller || !m_map) return;
    HandChildToRoot(number, GetLayerRoot());
}

void CGUIComponent::HandChildToRoot(int32_t number, CGUIComponent* root) {
    MarkDrawnChanged();
    if (!root) return;
    const std::shared_ptr<CGUIComponent> child = m_map->GetOrCreateComponent(number);
    if (!child) return;
    m_model.RemoveChild(number);
    // A layer root named as a child (only an image can do that) is no
    // child: hung under itself it would be its own parent.
    if (child->m_controller) return;
    child->m_model.ParentNumber = root->m_number;
    ForgetKeptZ();
    root->m_model.AddChild(number);
}

void CGUIComponent::RemoveAllChildren() {
    MarkDrawnChanged();
    if (m_model.Children.empty() || m_controller || !m_map) return;
    // One walk up for all the children: they all go to the same layer root.
    CGUIComponent* root = GetLayerRoot();
    const std::vector<int32_t> children = m_model.Children.ToVector();
    for (const int32_t number : children)
        if (m_model.Children.Contains(number)) HandChildToRoot(number, root);
}

void CGUIComponent::DetachFromTree() {
    MarkDrawnChanged();
    RemoveAllChildren();
    if (const std::shared_ptr<CGUIComponent> parent = FindParent()) parent->m_model.RemoveChild(m_number);
}

void CGUIComponent::MoveUnderLayerRoot() {
    MarkDrawnChanged();
    if (m_controller) return;
    const std::shared_ptr<CGUIComponent> parent = FindParent();
    if (!parent) return;
    CGUIComponent* root = GetLayerRoot();
    if (!root) return;
    parent->m_model.RemoveChild(m_number);
    root->m_model.AddChild(m_number);
    m_model.ParentNumber = root->m_number;
    ForgetKeptZ();
}

bool CGUIComponent::HasParentCycle(const CGUIComponent& child) const {
    std::unordered_set<const CGUIComponent*> visited{&child};
    std::string chain = common::Format(TreeTexts()[kTreeCycleChild], child.m_number);
    const CGUIComponent* current = this;
    std::shared_ptr<CGUIComponent> hold;
    while (current) {
        chain += common::Format(" -> %d", current->m_number);
        if (visited.count(current) != 0) {
            chain += TreeTexts()[kTreeCycleParent];
            usernotice::Error(common::Format(TreeTexts()[kTreeCycleMessage], chain));
            return true;
        }
        visited.insert(current);
        hold = current->FindParent();
        current = hold.get();
    }
    return false;
}

bool CGUIComponent::FindParentCycle(const CGUIComponent& child, bool cutOthers) {
    MarkDrawnChanged();
    std::unordered_set<const CGUIComponent*> visited{&child};
    CGUIComponent* previous = nullptr;
    CGUIComponent* current = this;
    std::shared_ptr<CGUIComponent> hold;
    while (current) {
        if (visited.count(current) != 0) {
            // A cycle among the ancestors that does not pass through the
            // child was closed by the last parent number followed.
            if (current != &child && cutOthers && previous) {
                previous->m_model.ParentNumber = 0;
                ForgetKeptZ();
            }
            return true;
        }
        visited.insert(current);
        previous = current;
        hold = current->FindParent();
        current = hold.get();
    }
    return false;
}

void CGUIComponent::RelinkChildren() {
    MarkDrawnChanged();
    if (!m_map) return;
    // Every component met below this one has this one's layer root, and the
    // ancestors of the component being relinked are the path walked down
    // to it and this one's own ancestors: both are known as the walk goes,
    // so each attach costs no walk up the tree, and a chain of any depth is
    // relinked in one pass without recursion. Each component is relinked
    // once, though a list may name it again.
    CGUIComponent* const layerRoot = GetLayerRoot();
    std::unordered_set<const CGUIComponent*> above;
    {
        // A cycle among this one's ancestors is cut where it closes.
        FindParentCycle(*this, true);
        std::shared_ptr<CGUIComponent> parent = FindParent();
        for (size_t steps = WalkBudget(); parent && steps > 0 && above.insert(parent.get()).second; --steps)
            parent = parent->FindParent();
    }
    std::unordered_set<const CGUIComponent*> onPath;
    std::unordered_set<const CGUIComponent*> relinked;
    // The layer root of a component as it is now: the walk up stops at a
    // component relinked already, whose layer root is the walk's.
    const auto currentLayerRoot = [&](CGUIComponent& c) -> CGUIComponent* {
        CGUIComponent* node = &c;
        std::shared_ptr<CGUIComponent> hold;
        for (size_t steps = WalkBudget(); node && steps > 0; --steps) {
            if (node->m_controller) return node;
            if (node->m_owner) return node->GetLayerRoot();
            if (relinked.count(node) != 0 || onPath.count(node) != 0) return layerRoot;
            hold = node->FindParent();
            node = hold.get();
        }
        return nullptr;
    };
    // Children that leave another parent's list go from it in one pass once
    // the list they join is rebuilt (nothing reads that list meanwhile):
    // one at a time, each from the middle of a long list moved the rest of
    // it, and a saved state of 65,536 such children took 1.5 s to relink.
    std::unordered_map<CGUIComponent*, std::vector<int32_t>> leaving;
    std::vector<std::shared_ptr<CGUIComponent>> leftParents;
    const auto rebuild = [&](CGUIComponent& c) {
        const std::vector<int32_t> saved = c.m_model.Children.ToVector();
        c.m_model.Children.clear();
        for (const int32_t number : saved) {
            // Missing components, layer roots and links that would close a
            // cycle are dropped; the saved order is kept.
            const CPartsList* list = m_map->FindList(number);
            if (!list || !list->IsInUse(number)) continue;
            const std::shared_ptr<CGUIComponent> child = list->Find(number);
            if (child->m_controller || onPath.count(child.get()) != 0 || above.count(child.get()) != 0) continue;
            CGUIComponent* childRoot = currentLayerRoot(*child);
            if (layerRoot && layerRoot == childRoot && layerRoot->m_controller)
                layerRoot->m_controller->ForgetComponent(*child);
            if (std::shared_ptr<CGUIComponent> parent = child->FindParent()) {
                if (parent.get() == &c) {
                    parent->m_model.RemoveChild(number);
                } else {
                    std::vector<int32_t>& numbers = leaving[parent.get()];
                    if (numbers.empty()) leftParents.push_back(std::move(parent));
                    numbers.push_back(number);
                }
            }
            child->m_model.ParentNumber = c.m_number;
            ForgetKeptZ();
            c.m_model.AddChild(number);
        }
        for (const std::shared_ptr<CGUIComponent>& parent : leftParents) {
            const std::vector<int32_t>& numbers = leaving[parent.get()];
            // One alone leaves as before, from the nearer end.
            if (numbers.size() == 1)
                parent->m_model.RemoveChild(numbers.front());
            else
                parent->m_model.Children.RemoveEach(numbers);
        }
        leaving.clear();
        leftParents.clear();
    };
    struct SFrame {
        CGUIComponent* node;
        std::shared_ptr<CGUIComponent> hold;
        size_t next;
    };
    std::vector<SFrame> path;
    path.push_back({this, nullptr, 0});
    onPath.insert(this);
    rebuild(*this);
    while (!path.empty()) {
        SFrame& frame = path.back();
        const CChildNumbers& children = frame.node->m_model.Children;
        if (frame.next >= children.size()) {
            onPath.erase(frame.node);
            relinked.insert(frame.node);
            path.pop_back();
            continue;
        }
        std::shared_ptr<CGUIComponent> child = m_map->GetOrCreateComponent(children[frame.next++]);
        if (!child || relinked.count(child.get()) != 0 || onPath.count(child.get()) != 0) continue;
        CGUIComponent* node = child.get();
        path.push_back({node, std::move(child), 0});
        onPath.insert(node);
        rebuild(*node);
    }
}

void CGUIComponent::CollectDescendantNumbers(std::vector<int32_t>& list) const {
    WalkDescendants(0, [&](const std::shared_ptr<CGUIComponent>& c, const CGUIComponent&, int32_t, int32_t&) {
        list.push_back(c->m_number);
        return true;
    });
}

void CGUIComponent::CollectDescendantModelIds(std::vector<int32_t>& list) const {
    WalkDescendants(0, [&](const std::shared_ptr<CGUIComponent>& c, const CGUIComponent&, int32_t, int32_t&) {
        list.push_back(c->m_model.ReservedA);
        return true;
    });
}

void CGUIComponent::RefreshRadioGroup() {
    MarkDrawnChanged();
    CGUIView* view = GetView();
    if (view && GetViewType(1) == 9 && m_viewEntry.refreshGroup) m_viewEntry.refreshGroup(*view);
}

}  // namespace partsengine
