// What the component core needs of the layers that sit above it: a layer's
// controller forgets a component that leaves it, and the controller stack
// hears of every component the registry creates and names its active layer.
// The layers implement both.
#pragma once

#include <cstdint>
#include <memory>

namespace partsengine {

class CGUIComponent;

// The controller of a layer, whose pointer sits in the layer's root.
class IGUIController {
public:
    // The component is being destroyed or moved within the layer: when its
    // view has the focus the focus subtree is cleared (LostFocus raised),
    // and the component leaves the controller's focus slots.
    virtual void ForgetComponent(CGUIComponent& component) = 0;
    // A change this layer's whole tree must take: this layer updates, the
    // others may replay.
    virtual void MarkLayerChanged() = 0;
    // A value of a component in this layer's tree changed: the layer
    // updates that component's subtree at its next frame.
    virtual void MarkComponentChanged(CGUIComponent& component) = 0;

protected:
    ~IGUIController() = default;
};

// The controller stack's hook for the components the registry creates.
class IMakeGUIComponent {
public:
    virtual void MakeGUIComponent(const std::shared_ptr<CGUIComponent>& component) = 0;

protected:
    ~IMakeGUIComponent() = default;
};

class IGUIControllerStack : public IMakeGUIComponent {
public:
    // The number of the root component of the controller at the top of the
    // stack; an empty stack first gets its default controller.
    virtual int32_t GetTopRootNumber() = 0;

protected:
    ~IGUIControllerStack() = default;
};

}  // namespace partsengine
