// Script tests that look at frames of controls: text in the installed font
// and faces built through the construction service, as the runtime draws
// them.
#pragma once

#include "cg/text/text_surface_cache.h"
#include "parts/construction/construction_cache.h"
#include "parts/controls/control_views.h"
#include "parts/core/construction_service.h"
#include "parts_script_fixture.h"

namespace partsscripttest {

class CPartsScriptTextTest : public CPartsScriptTest {
protected:
    void SetUp() override {
        CPartsScriptTest::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::LoadFontPack());
        partsengine::RegisterControlViews();
        partsengine::RegisterConstructionService();
        RestartEngine();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::SetConstructionServiceMaker(nullptr);
        textsurface::DestroyTextSurfaceManager();
        CPartsScriptTest::TearDown();
    }
};

}  // namespace partsscripttest
