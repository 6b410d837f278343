// The VarrowEngine functions of a scene's settings, and the histogram of
// its view.
#include "varrow_script_fixture.h"

namespace scene3dtest {

namespace {

// A renderer whose view is 2 x 2 black pixels.
class CBlackRenderer final : public varrowengine::ISceneRenderer {
public:
    bool Init(varrowengine::CPluginScene&, IGraphEngine*) override { return true; }
    void SetThreadLoading(bool) override {}
    bool BuildViews(int32_t, thread::CWorkerThreadQueue*, varrowengine::CGameTextureCache&,
                    varrowengine::CResourceManager&) override {
        return true;
    }
    bool Draw() override { return true; }
    // Reporting no loading from the start, with views that build at once, leaves a test nothing to
    // wait for.
    bool IsLoading() override { return false; }
    void ReleaseDevice() override {}
    void MarkFullFrame() override {}
    // Four pixels with three colour channels each, all zero, make 12 entries for value 0. They are
    // added, not assigned, so a count left from an earlier call stays visible in the sum.
    bool RenderHistogram(std::array<uint32_t, 256>& counts) override {
        counts[0] += 4 * 3;
        return true;
    }
};

TEST_F(VarrowEngineLibraryTest, CameraProjectionAndRenderSettings) {
    // Each row holds the arguments, the function and the expected result. The rows run in order on
    // one scene, so a later row can overwrite a setting or a global: "&8" first receives the yaw
    // and then the pitch.
    RunCalls({
        {{"0", "-30.0"}, "SetCameraYaw", {1}},
        {{"0", "&8"}, "GetCameraYaw", {1}},
        {{"0", "&7"}, "GetCameraYaw", {1}},
        {{"0", "720.0"}, "SetCameraYaw", {1}},
        {{"0", "&9"}, "GetCameraYaw", {1}},
        // So far from zero that subtracting 360 changes nothing.
        {{"0", "100000000000000000000.0"}, "SetCameraPitch", {1}},
        {{"0", "&8"}, "GetCameraPitch", {1}},
        {{"0", "360.0"}, "SetCameraPitch", {1}},
        {{"0", "&10", "&11", "&12"}, "GetCameraAxisZ", {1}},
        {{"0", "&13", "&14", "&15"}, "GetCameraAxisX", {1}},
        {{"0", "1279.9", "719.5", "10.0", "70.0", "45.0"}, "SetProjection", {1}},
        {{"0", "3", "1"}, "SetOrderValue", {0}},
        {{"0", "3"}, "GetOrderValue", {0}},
        {{"0", "2", "7"}, "SetOrderValue", {1}},
        {{"0", "2"}, "GetOrderValue", {7}},
        {{"0", "9", "1.0"}, "SetFloatParam", {1}},
        {{"0", "9"}, "GetFloatParam", {Word(0.0f)}},
        {{"0", "8", "1.5"}, "SetFloatParam", {1}},
        {{"0", "8"}, "GetFloatParam", {Word(1.5f)}},
        {{"0", "4", "0.5"}, "SetShadowValue", {0}},
        {{"0", "3", "0.5"}, "SetShadowValue", {1}},
        {{"0", "3"}, "GetShadowValue", {Word(0.5f)}},
        {{"0", "13"}, "SetShadowMapCount", {1}},
        {{"0"}, "GetShadowMapCount", {13}},
        {{"0", "1.0", "2.0", "3.0"}, "SetShadowDirection", {1}},
        {{"0", "&0", "&1", "&2"}, "GetShadowLightDirection", {1}},
        {{"0", "5"}, "SetOrderInt5", {1}},
        {{"0"}, "GetOrderInt5", {5}},
        {{"0"}, "GetOrderInt4", {0}},
        {{"0", "7", "1"}, "SetBuildOption", {0}},
        {{"0", "6", "1"}, "SetBuildOption", {1}},
        {{"0", "6"}, "GetBuildOption", {1}},
        {{"0", "0.5", "0.5", "0.5"}, "SetSettingColour", {1}},
        {{"0", "&3", "&4", "&5"}, "GetSettingColour", {}},
        {{"0"}, "GetDrawMode", {0}},
        {{"0"}, "GetSettingH", {1}},
    });
    // The yaw of -30 comes back as -30 + 360 = 330. The float lies in an integer slot, so its bits
    // are compared.
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 7), Word(330.0f));
    // This global holds the pitch read after the huge value was set, the yaw before it being
    // overwritten. Only the range is checked, with 360 itself excluded.
    EXPECT_GE(FloatGlobal(0), 0.0f);
    EXPECT_LT(FloatGlobal(0), 360.0f);
    EXPECT_EQ(FloatGlobal(1), 0.0f);
    // Both angles are zero again when the axes are read (720 and 360 are whole turns), so Z is (0,
    // 0, 1) and X begins with 1.
    EXPECT_NEAR(FloatGlobal(2), 0.0f, 1e-6f);
    EXPECT_NEAR(FloatGlobal(3), 0.0f, 1e-6f);
    EXPECT_NEAR(FloatGlobal(4), 1.0f, 1e-6f);
    EXPECT_NEAR(FloatGlobal(5), 1.0f, 1e-6f);
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 0), Word(1.0f));
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 2), Word(3.0f));
    EXPECT_EQ(vmtest::GlobalSlot(vm, kIntSlot + 3), Word(0.5f));
    varrowengine::CPluginScene& scene = Scene(0);
    // The fractions are cut off, not rounded: 1279.9 would otherwise give 1280 and 719.5 would
    // give 720.
    EXPECT_EQ(scene.GetProjection().width, 1279);
    EXPECT_EQ(scene.GetProjection().height, 719);
    EXPECT_EQ(scene.cameraPitch, 0.0f);
    // The script passes three components only; the fourth must be 1.
    EXPECT_EQ(scene.settingColour.w, 1.0f);
    EXPECT_EQ(scene.shadow.lightDirection.y, 2.0f);
}

TEST_F(VarrowEngineLibraryTest, HistogramAddsTheRenderersCountsWithoutClearing) {
    // The maker is set before the script runs so that the histogram calls reach the black
    // renderer.
    varrowengine::SetSceneRendererMaker(
        []() -> std::unique_ptr<varrowengine::ISceneRenderer> { return std::make_unique<CBlackRenderer>(); });
    RunCalls({
        {{"0", "2"}, "SetDrawMode", {1}},
        {{"0"}, "GetDrawMode", {2}},
        {{"0", "@17"}, "GetViewHistogram", {1}},
        {{"0", "@17"}, "GetViewHistogram", {1}},
    });
    ASSERT_EQ(Counts().GetCount(), 256);
    // Two calls on the same array give 12 + 12; clearing it in between would leave 12.
    EXPECT_EQ(*Counts().GetIntPointer(0), 24);
    EXPECT_EQ(*Counts().GetIntPointer(1), 0);
}

}  // namespace

}  // namespace scene3dtest
