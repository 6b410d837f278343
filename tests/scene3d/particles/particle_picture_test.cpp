// A particle effect drawn by the real renderer on the headless engine: the
// billboard of an emitter moving along its keys shows, frame by frame,
// where the keys put it (set TOVAR_SCREENSHOT_DIR to keep the pictures);
// and the effect's sound, heard in the sound engine's mix from the frame
// the effect starts at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "platform/gpu/png_file.h"
#include "scene3d/data/poly_fixture.h"
#include "scene3d/engine/app.h"
#include "scene3d/engine/engine_fixture.h"
#include "scene3d/particles/particle_effect.h"
#include "scene3d/render/render_fixture.h"
#include "scene3d/render/renderer.h"
#include "scene3d/scene/instance.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "support/audio_analysis.h"
#include "tools/scene3d/particle_effect_writer.h"
#include "tools/sound/sound_fixtures.h"

namespace scene3dtest {
namespace {

constexpr int32_t kPictureWidth = 160;
constexpr int32_t kPictureHeight = 120;

// Runs a scene plugin on an engine fixture with a real renderer. A test calls Effect to put a
// particle instance into the scene, adjusts its motion, then calls Render, which drives the clock
// and returns the pixels.
class ParticlePictures : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp, so it has to be checked here
        // before going on.
        if (HasFatalFailure()) return;
        // The test folder needs the shader archive in place before the graphics engine is created.
        std::filesystem::create_directories(std::filesystem::path(dir.Native("Data")));
        std::filesystem::copy_file(std::filesystem::path(ShaderGameFolder().Native("Data/Shader.slk")),
                                   std::filesystem::path(dir.Native("Data/Shader.slk")),
                                   std::filesystem::copy_options::overwrite_existing);
        // An opaque white dot picture for the billboard.
        AddEntry("fx\\glow\\dot.png.qnt", QntPicture(Solid(4, 4, 255, 255, 255, 255)));
        WriteWorld();
        ASSERT_TRUE(graphEngine->Create());
        // Both makers are set before any effect is loaded: this one supplies the renderer, the one
        // below builds the effect object for a name.
        varrowengine::SetSceneRendererMaker(&varrowengine::MakeSceneRenderer);
        plugin = StartEngine();
        ASSERT_GE(plugin, 0);
        Manager().SetParticleEffectMaker([](const std::string& name) -> std::shared_ptr<varrowengine::IParticleEffect> {
            return std::make_shared<varrowengine::CParticleEffect>(name);
        });
        ASSERT_TRUE(graphEngine->AddPlugin(App().GetPlugin(plugin)));
    }
    void TearDown() override {
        // googletest calls TearDown even after a failed SetUp, when plugin may still be -1 or the
        // engines absent. The plugin has to leave the graphics engine before the base takes the
        // fixture down.
        if (graphEngine.IsValid() && plugin >= 0 && varrowengine::GetApp() && App().GetPlugin(plugin))
            graphEngine->RemovePlugin(App().GetPlugin(plugin));
        EngineFixture::TearDown();
    }

    varrowengine::CPluginScene& TheScene() { return Scene(plugin); }

    // Instance 0 of kind 8 showing fx\glow as the text defines it.
    std::shared_ptr<varrowengine::CInstance> Effect(const scene3dtools::SEffectText& text) {
        varrowengine::CPluginScene& scene = TheScene();
        // Failures are recorded with EXPECT because ASSERT cannot be used in a function that
        // returns a value. Callers check the returned pointer instead.
        EXPECT_TRUE(scene.SetDrawMode(2));
        scene.viewport = common::CRect(0, 0, kPictureWidth, kPictureHeight);
        scene.SetProjection(kPictureWidth, kPictureHeight, 1.0f, 100.0f, 60.0f);
        // Ten units in front of the origin, so things at z 0 lie well inside the depth range of 1
        // to 100.
        scene.cameraPosition = Vector3{0.0f, 0.0f, -10.0f};
        const int32_t slot = scene.AddInstance();
        std::shared_ptr<varrowengine::CInstance> instance = scene.GetInstances().GetAt(slot);
        if (!instance) return nullptr;
        instance->SetKind(varrowengine::kInstanceParticles);
        EXPECT_TRUE(scene.LoadInstance(slot, "fx\\glow"));
        // Loading may still be running on the worker queue. The definition is replaced only once
        // it is idle, so that the load cannot finish later and interfere.
        App().GetWorkerQueue().WaitIdle();
        EXPECT_TRUE(Manager().ReplaceParticleDefinition("fx\\glow", scene3dtools::WriteEffectEXText(text),
                                                        *instance->GetParticleEffect()));
        return instance;
    }

    // Each pass moves the clock by 16 ms, builds the model, draws and waits for the workers, so
    // work queued by one pass is ready for the next. Only the last pass is returned. An empty keep
    // saves no picture.
    std::vector<uint8_t> Render(const std::string& keep, int frames = 4) {
        common::CInterfacePtr<ISurface> surface(surfacefactory::GetSurfaceFactory()->CreateSurface(kPictureWidth, kPictureHeight, 32));
        for (int i = 0; i < frames; ++i) {
            clock.now += 16;
            EXPECT_TRUE(TheScene().BuildModel());
            EXPECT_TRUE(graphEngine->RenderToSurface(surface.Get()));
            App().GetWorkerQueue().WaitIdle();
        }
        std::vector<uint8_t> rgba(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
        // Copied row by row through the surface's own addresses, so its rows need not be packed
        // like those of the result.
        for (int32_t y = 0; y < kPictureHeight; ++y)
            std::memcpy(&rgba[static_cast<size_t>(y) * kPictureWidth * 4], surface->GetPixelAddress(0, y),
                        static_cast<size_t>(kPictureWidth) * 4);
        const char* folder = std::getenv("TOVAR_SCREENSHOT_DIR");
        if (!keep.empty() && folder && *folder)
            platform::gpu::WritePngRgba(std::string(folder) + "/" + keep + ".png", kPictureWidth, kPictureHeight, rgba);
        return rgba;
    }

    int32_t plugin = -1;
};

struct SBrightArea {
    int32_t count = 0;
    double x = 0.0, y = 0.0;
};

// The bright pixels' count and centre.
SBrightArea Bright(const std::vector<uint8_t>& rgba) {
    SBrightArea area;
    for (int32_t y = 0; y < kPictureHeight; ++y)
        for (int32_t x = 0; x < kPictureWidth; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)) * 4];
            // White sums to 765 and passes; a pixel needs an average of 200 per channel. The sum
            // also makes the order of the colour channels irrelevant.
            if (p[0] + p[1] + p[2] < 600) continue;
            ++area.count;
            // Half a pixel is added to measure from pixel centres: a single pixel in column 80
            // gives 80.5.
            area.x += x + 0.5;
            area.y += y + 0.5;
        }
    // With no bright pixel the centre stays at 0, 0 and count tells the caller that it means
    // nothing.
    if (area.count > 0) {
        area.x /= area.count;
        area.y /= area.count;
    }
    return area;
}

TEST_F(ParticlePictures, TheBillboardFollowsItsEmittersKeysFrameByFrame) {
    // One particle of half a unit, living all the while and linked to its
    // emitter, which moves from x -3 to 3 over frames 0 to 30.
    scene3dtools::SEffectText text;
    text.emitters.push_back(scene3dtools::SEmitterText("0")
                                .String("テクスチャ", "dot")
                                .Int("ブレンド类型", 0)
                                .IntArray("寿命", {100, 0})
                                .Int("エミッタ連動类型", 1)
                                .Array("尺寸", {0.5, 0.0, 0.5})
                                .Keys("位置列表", {{0, 1, -3.0, 0, 0}, {30, 0, 3.0, 0, 0}}));
    const std::shared_ptr<varrowengine::CInstance> instance = Effect(text);
    ASSERT_TRUE(instance);
    // Stopped, so that the clock steps in Render leave the frame set below alone and all four
    // passes draw the same moment.
    instance->GetMotion().mode = varrowengine::kMotionStopped;
    for (const float frame : {0.0f, 10.0f, 20.0f, 30.0f}) {
        SCOPED_TRACE(frame);
        instance->GetMotion().frame = frame;
        const std::vector<uint8_t> picture = Render("particle_frame_" + std::to_string(static_cast<int>(frame)));
        const SBrightArea area = Bright(picture);
        common::CPoint expected;
        // The keys cover 6 units in 30 frames, or a fifth of a unit per frame: frame 10 expects x
        // -1. The scene's own projection turns this into pixels, so the check doesn't depend on
        // camera numbers.
        ASSERT_TRUE(TheScene().WorldToScreen(Vector3{-3.0f + frame / 5.0f, 0.0f, 0.0f}, expected));
        // A quad one unit wide ten units away: about 14 pixels across.
        EXPECT_GT(area.count, 100);
        // About 14 by 14 pixels make 196. The limits leave room for edge pixels but catch a
        // missing or wrongly scaled quad.
        EXPECT_LT(area.count, 400);
        EXPECT_NEAR(area.x, expected.x, 1.5);
        EXPECT_NEAR(area.y, expected.y, 1.5);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

// The sound's first half is a 440 Hz tone and its second 880 Hz: started at
// frame 18 (600 ms in), only the higher tone may sound.
TEST_F(ParticlePictures, TheEffectsSoundIsMixedFromTheFrameTheEffectStartsAt) {
    // Sound is mixed on a virtual clock that advances only through Run, which makes the amount of
    // sound exact. It is declared first because the engine gets a pointer to its timer.
    soundtest::CVirtualClockSound mix;
    // The save folder is global to the process, so the old one is kept to be put back at the end.
    const std::string oldSave = mainsystem::GetSaveFolder();
    mainsystem::SetSaveFolder(dir.Internal("SaveData") + "\\");
    ASSERT_TRUE(murrin::CreateSoundEngine());
    ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(
        soundenginetest::EXText(soundenginetest::kGroupTableText),
        common::CInterfacePtr<murrin::ISoundBufferFactory>(mix.Factory(), common::kAddRef), &mix.timer,
        dir.InternalPath(), "code.ain", false));
    soundtools::SWavSpec wav;
    // 22050 samples at 44100 Hz are half a second. A start at 600 ms thus falls 100 ms into the
    // second tone and leaves 400 ms of it to hear.
    wav.pcm = soundtools::MakeTonePcm(440.0, 8000.0, 22050, 44100, 2, 16);
    const std::vector<uint8_t> high = soundtools::MakeTonePcm(880.0, 8000.0, 22050, 44100, 2, 16);
    wav.pcm.insert(wav.pcm.end(), high.begin(), high.end());
    const std::vector<uint8_t> bytes = soundtools::MakeWav(wav);

    // No emitters are needed, as this test only listens.
    const std::shared_ptr<varrowengine::CInstance> instance = Effect(scene3dtools::SEffectText{});
    ASSERT_TRUE(instance);
    instance->GetParticleEffect()->SetSoundData(
        common::CInterfacePtr<IMemory>(new common::CIMemory(bytes.data(), bytes.size())));
    // Paused while the view is built: nothing sounds.
    instance->GetMotion().mode = varrowengine::kMotionStopped;
    Render({});
    mix.Run(100);
    // A tone of amplitude 8000 has an RMS near 5657, so anything under 50 counts as silence.
    EXPECT_LT(testaudio::Rms(mix.Left()), 50.0);
    // A loop of 60 frames (the definition given after the load leaves the
    // instance's own range at 0 to 0).
    varrowengine::SMotionState& motion = instance->GetMotion();
    motion.start = motion.loopStart = 0.0f;
    motion.end = motion.loopEnd = 60.0f;
    motion.mode = varrowengine::kMotionLoop;
    // Set before the next Render, because the sound's starting point is taken from the frame at
    // which the motion begins to play.
    motion.frame = 18.0f;
    // A single pass, so the motion has hardly moved on from frame 18 when the sound starts.
    Render({}, 1);
    // The mix keeps everything since its beginning; this mark separates the silent part from what
    // follows.
    const size_t before = mix.Left().size();
    // 300 ms stay within the 400 ms left of the higher tone and end long before the loop wraps.
    mix.Run(300);
    const std::vector<double> left = mix.Left();
    // More than 100 ms must have been added, which also guarantees that the range taken below
    // isn't empty.
    ASSERT_GT(left.size(), before + 4410);
    const std::vector<double> heard(left.begin() + static_cast<std::ptrdiff_t>(before), left.end());
    EXPECT_GT(testaudio::Rms(heard), 1000.0);
    // The search runs from 400 to 1000 Hz in steps of 20. 880 lies exactly on a step, so equality
    // is a fair test, and 440 is in range to be found if the wrong half plays.
    EXPECT_EQ(testaudio::DominantFrequency(heard, 44100.0, 400.0, 1000.0, 20.0), 880.0);
    // The dominant tone alone could hide a short piece of the first half, so windows of 441
    // samples, 10 ms each, are searched for 440 Hz as well.
    EXPECT_TRUE(testaudio::ToneBursts(heard, 44100.0, 440.0, 441, 1000.0).empty());
    // Destroyed while mix still exists, since the engine was given its timer and buffer factory.
    murrin::DestroySoundEngine();
    mainsystem::SetSaveFolder(oldSave);
}

}  // namespace
}  // namespace scene3dtest
