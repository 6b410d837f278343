// What the control tests with real pictures share: the sprite tests' picture
// modules and CG archive, a construction cache that builds at once, every
// control view registered, and a component map whose parts build through
// that cache.
#pragma once

#include <memory>

#include "parts/construction/construction_fixture.h"
#include "parts/controls/control_views.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace controlstest {

class CControlFixture : public constructiontest::CConstructionFixture {
protected:
    void SetUp() override {
        CConstructionFixture::SetUp();
        if (HasFatalFailure()) return;
        context.construction = cache.get();
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        map = std::make_unique<partsengine::CPartsListMap>(&messages, &context);
    }
    void TearDown() override {
        map.reset();
        partsengine::ResetViewTypes();
        CConstructionFixture::TearDown();
    }

    partsengine::SPartsContext context;
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map;
};

}  // namespace controlstest
