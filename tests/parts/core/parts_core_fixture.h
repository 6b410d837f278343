// Components in a registry map on the test host, with the stand-ins for the
// layers above the core: a controller that notes what it forgets, a
// controller stack that notes what the registry makes, and a message list
// that notes what it hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "noting_observer.h"
#include "parts/core/controller_link.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts_test_host.h"
#include "tools/parts/test_views.h"

namespace partstest {

class CNotingController final : public partsengine::IGUIController {
public:
    virtual ~CNotingController() = default;
    void ForgetComponent(partsengine::CGUIComponent& component) override { forgotten.push_back(component.GetNumber()); }
    void MarkLayerChanged() override { ++marks; }
    void MarkComponentChanged(partsengine::CGUIComponent& component) override {
        ++marks;
        marked.push_back(component.GetNumber());
    }
    std::vector<int32_t> forgotten;
    std::vector<int32_t> marked;
    int32_t marks = 0;
};

class CNotingStack final : public partsengine::IGUIControllerStack {
public:
    virtual ~CNotingStack() = default;
    void MakeGUIComponent(const std::shared_ptr<partsengine::CGUIComponent>& component) override {
        made.push_back(component->GetNumber());
    }
    int32_t GetTopRootNumber() override { return topRoot; }
    std::vector<int32_t> made;
    int32_t topRoot = 0;
};

// A map on the 1280 x 720 host; the test views serve the types a test
// registers and are withdrawn afterwards.
class PartsCoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        map.reset();
        partsengine::ResetViewTypes();
    }

    std::shared_ptr<partsengine::CGUIComponent> Make(int32_t number) { return map->GetOrCreateComponent(number); }
    partstools::CTestView& TestView(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return *c->ViewAs<partstools::CTestView>();
    }
    // A layer root: the component with the controller.
    std::shared_ptr<partsengine::CGUIComponent> MakeRoot(int32_t number) {
        auto root = Make(number);
        root->SetController(&controller);
        return root;
    }
    // child under parent, as the script attaches and lists it.
    void Link(const std::shared_ptr<partsengine::CGUIComponent>& parent, int32_t child) {
        ASSERT_TRUE(parent->AttachChild(child));
        parent->GetModel().AddChild(child);
    }

    CPartsTestHost host;
    CNotingObserver messages;
    CNotingController controller;
    std::unique_ptr<partsengine::CPartsListMap> map =
        std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
};

}  // namespace partstest
