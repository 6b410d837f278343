// A click on a CG part end to end on the headless window layer: the part is
// a real parts view showing a CG from the game's generated CG archive (its
// right fifth transparent, hit by the pixels' alpha), its click sound comes
// from the generated sound archive and plays through the real sound engine
// on the parts' channel set 3. Events are injected into the real main
// window, read by the real input engine through the shell's host record, and
// the engine runs one frame per 16 ms of the virtual clock; the messages
// reach the main scene's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_scene.h"
#include "parts/core/parts_host.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/part_sound.h"
#include "parts/sprites/parts_view.h"
#include "platform/window/headless_input.h"
#include "shell/components.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/main_window_fixture.h"
#include "sound/sound_engine.h"
#include "sound/sound_engine_fixtures.h"
#include "support/fake_main_system.h"
#include "tools/cg/cg_writers.h"

namespace {

namespace headless = platform::headless;
using ClickLines = std::vector<std::string>;

// 50 x 50, its columns from 40 on transparent.
std::string ButtonPicture() {
    cgtools::SPixels pixels;
    pixels.width = pixels.height = 50;
    pixels.rgba.resize(50 * 50 * 4);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            const std::array<uint8_t, 4> c{200, 120, 40, uint8_t(x < 40 ? 255 : 0)};
            std::copy(c.begin(), c.end(), pixels.At(x, y));
        }
    const std::vector<uint8_t> png = cgtools::WritePNG(pixels);
    return std::string(png.begin(), png.end());
}

class PartsCGClickEndToEnd : public testsupport::CMainWindowTest {
protected:
    void SetUp() override {
        CMainWindowTest::SetUp();
        ASSERT_TRUE(MakeWindow());
        headless::InjectSize(1280, 720);
        headless::InjectFocus(true);
        m_window->PumpMessages(false);

        // The game folder is the sound fixture's: both archives beside the
        // code file's name. The window's small main system answers only the
        // second ini interface, so the archive is opened through one that
        // answers the first, as the runtime's does.
        sound.WriteArchive("codeCG.qpk", {{"button.png", ButtonPicture()}});
        sound.WriteArchive("codeSound.qpk", {{"click", soundenginetest::AsText(soundenginetest::ToneWav(300))}});
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
        ASSERT_TRUE(cgmanager::CreateCGManager());
        testsupport::CFakeMainSystem archiveSystem;
        archiveSystem.Register(kIID_IVant0Ini, static_cast<IVant0Ini*>(&m_system.ini));
        mainsystem::SetMainSystem(&archiveSystem);
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(qpkfactory::OpenArchive(2, "CG.qpk"), false));
        mainsystem::SetMainSystem(&m_system);
        // Made before the parts engine, which gives the parts their sets.
        ASSERT_TRUE(murrin::CreateSoundEngine());
        ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(soundenginetest::EXText("A = 1\n"), sound.Factory(),
                                                       &sound.device.timer, sound.dir.InternalPath(), "code.ain",
                                                       false));

        pomble::CreateInputEngine();
        partsengine::SPartsEngineHost host;
        host.viewSize = [] { return common::CSize(1280, 720); };
        mainsystem::AddPartsEngineInput(host);
        partsengine::SetPartsEngineHost(std::move(host));
        partsengine::RegisterPartsView();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        engine = partsengine::GetPartsEngine();
        Frame();
        engine->GetMainScene().GetStack().BeginInput();
    }
    void TearDown() override {
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        partsengine::ClearPartsEngineHost();
        pomble::DestroyInputEngine();
        murrin::DestroySoundEngine();
        cgmanager::DestroyCGManager();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        mainsystem::SetMainSystem(nullptr);
        CMainWindowTest::TearDown();
    }

    void Frame() {
        m_window->PumpMessages(false);
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
    }
    // Part 10 at (100, 100): clickable, its pixels hit by their alpha, the
    // click sound named for state 3 only.
    partsengine::CGUIPartsView& CGPart() {
        const auto c = engine->GetComponent(10);
        partsengine::CGUIModel& m = c->GetModel();
        m.Clickable = true;
        m.PixelHitTest = true;
        m.ReservedA = 7;
        m.PosX = 100;
        m.PosY = 100;
        m.SoundNames[3] = "click";
        auto& view = *c->ViewAs<partsengine::CGUIPartsView>();
        EXPECT_TRUE(view.SetCG("button", 0, 1));
        return view;
    }
    ClickLines Drain() {
        partsengine::CGUIMessageList& messages = engine->GetMainScene().GetMessages();
        ClickLines lines;
        for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList)) {
            if (m.Number != 0 && m.Number != 10) continue;
            std::string line = std::to_string(m.Number) + "/" + std::to_string(m.UserValue1) + " " +
                               partsengine::GUIEventNames[m.Code] + "(";
            for (size_t i = 0; i < m.Variables.size(); ++i) line += (i ? "," : "") + m.Variables[i].ToText();
            lines.push_back(line + ")");
        }
        messages.ClearAll();
        return lines;
    }
    // The playing channels of a multi-channel set.
    static int32_t PlayingInSet(int32_t set) {
        std::vector<murrin::SSoundChannelState> states;
        murrin::GetSoundEngine()->Player()->RecordMultiChannelEvents(states);
        int32_t count = 0;
        for (const auto& s : states) count += s.kind == 0 && s.number == set && s.playing ? 1 : 0;
        return count;
    }

    soundenginetest::CSoundEngineFixture sound;
    partsengine::CGUIEngine* engine = nullptr;
};

TEST_F(PartsCGClickEndToEnd, AClickOnACGPartPlaysItsClickSoundOnSetThree) {
    partsengine::CGUIPartsView& view = CGPart();
    // Over the picture's transparent columns: only the layer hears of it.
    headless::InjectMouseMove(145, 130);
    Frame();
    EXPECT_EQ(Drain(), (ClickLines{"0/-1 MouseMove(145,130)"}));
    headless::InjectMouseMove(120, 130);
    Frame();
    EXPECT_EQ(Drain(), (ClickLines{"0/-1 MouseMove(120,130)", "10/7 MouseOnCursor(120,130,0)",
                                   "10/7 MouseMove(120,130)", "10/7 MouseEnter(120,130)"}));
    EXPECT_EQ(view.GetState(), 1);
    Frame();
    Drain();
    headless::InjectMouseButton(0, true, 120, 130);
    Frame();
    EXPECT_EQ(Drain(), (ClickLines{"0/-1 KeyTrigger(1)", "0/-1 KeyDown(1)", "0/-1 KeyPress(1)",
                                   "10/7 MouseOnCursor(120,130,32)", "10/7 KeyTrigger(1)", "10/7 KeyDown(1)",
                                   "10/7 KeyPress(1)", "10/7 Focus()"}));
    EXPECT_EQ(PlayingInSet(partsengine::kPartSoundChannelSet), 0);
    headless::InjectMouseButton(0, false, 120, 130);
    Frame();
    EXPECT_EQ(Drain(), (ClickLines{"0/-1 KeyUp(1)", "0/-1 MouseClick(120,130,1)", "10/7 MouseOnCursor(120,130,48)",
                                   "10/7 MouseClick(120,130,1)", "10/7 KeyUp(1)"}));
    EXPECT_EQ(engine->GetMainScene().GetStack().GetCurrent()->GetInput().clickedNumber, 10);
    // The click sound plays on the parts' set, and is heard.
    EXPECT_EQ(PlayingInSet(partsengine::kPartSoundChannelSet), 1);
    EXPECT_TRUE(soundtest::WaitUntil([&] { return sound.device.Playing() == 1; }));

    // A press on empty space is the layer's auxiliary root's: no part is
    // clicked and nothing more plays.
    headless::InjectMouseMove(600, 400);
    Frame();
    headless::InjectMouseButton(0, true, 600, 400);
    Frame();
    headless::InjectMouseButton(0, false, 600, 400);
    Frame();
    const ClickLines lines = Drain();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0/-1 MouseClick(600,400,1)"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "10/7 MouseClick(600,400,1)"), lines.end());
    EXPECT_EQ(engine->GetMainScene().GetStack().GetCurrent()->GetInput().clickedNumber, 0);
    EXPECT_EQ(PlayingInSet(partsengine::kPartSoundChannelSet), 1);
}

}  // namespace
