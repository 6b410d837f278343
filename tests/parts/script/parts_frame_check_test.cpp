// The frame check (TOVAR_CHECK_FRAMES): every frame also made the whole
// way and compared with the frame the shortcuts made. A write that marks
// nothing is reported at the very frame it shows, naming the layer and the
// component, and the frame shown is the whole one; and a soak of random
// library calls, pointer moves, clicks and transitions runs with it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cg/sprites/frame_check.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/fast_buffers.h"
#include "foundation/id_manager.h"
#include "parts/controls/control_views.h"
#include "parts/controls/spin_box_view.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_scene.h"
#include "parts/core/main_ex_scope.h"
#include "parts/core/parts_host.h"
#include "parts/core/view_factory.h"
#include "parts/script/parts_engine_library.h"
#include "parts/sprites/cg_sprite.h"
#include "parts/sprites/first_picture_scene.h"
#include "parts/sprites/parts_frame_fixture.h"
#include "parts/sprites/parts_view.h"
#include "vm/heap/page_table.h"
#include "vm/heap/script_hook.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace spritestest {
namespace {

// The string arguments' pages need a table; no script runs.
class CNoScriptHook final : public vant3vm::IScriptHook {
public:
    virtual ~CNoScriptHook() = default;
    bool RunMethod(int32_t, int32_t) override { return true; }
    int32_t GetCurrentLocalPage() override { return -1; }
};

class FrameCheck : public CPartsFrameTest {
public:
    partstest::CMainEXFileScope mainEX;
    partsengine::CGUIEngine* engine = nullptr;
    bool wasOn = false;
    CNoScriptHook scriptHook;
    vant3vm::CPageTable pages{&scriptHook};

    void SetUp() override {
        CPartsFrameTest::SetUp();
        if (HasFatalFailure()) return;
        vant3vm::SetHLLPageTable(&pages);
        wasOn = dalvet::framecheck::IsOn();
        dalvet::framecheck::SetOn(true);
        dalvet::framecheck::ResetDifferences();
        StartCGs(CFirstPictureScene::Archive());
        host.input.x = 600;
        host.input.y = 600;
        partsengine::RegisterPartsView();
        partsengine::RegisterControlViews();
        partsengine::RegisterPartsEngineLibrary();
        ASSERT_TRUE(partsengine::CreatePartsEngine());
        ASSERT_TRUE(partsengine::InitPartsEngine());
        engine = partsengine::GetPartsEngine();
        partsengine::CGUIControllerStack& stack = engine->GetMainScene().GetStack();
        common::CIDManager& ids = stack.GetRegistry().GetSystemIds();
        const int32_t aux = ids.CreateID();
        stack.PushController(aux, ids.CreateID(), -1);
        TakeLog();
    }
    void TearDown() override {
        WaitForLoads();
        partsengine::DestroyPartsEngine();
        partsengine::ResetViewTypes();
        hllbinder::RegisterDispatcher("PartsEngine", nullptr);
        dalvet::framecheck::SetOn(wasOn);
        vant3vm::SetHLLPageTable(nullptr);
        CPartsFrameTest::TearDown();
    }

    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number) { return engine->FindComponent(number); }
    partsengine::CGUIPartsView& View(int32_t number) {
        return *engine->GetComponent(number)->ViewAs<partsengine::CGUIPartsView>();
    }
    void MakePart(int32_t number, float x, float y) {
        engine->GetComponent(number)->CreateView(18, 1);
        ASSERT_TRUE(View(number).SetCG("white.png", 0, 1));
        ASSERT_TRUE(View(number).SetCG("green.png", 0, 2));
        Part(number)->SetPos(x, y);
        Part(number)->SetModelValue(&partsengine::CGUIModel::Clickable, true);
    }
    // The engine's frame, drawn by the sprite engine.
    std::vector<uint8_t> Frame() {
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
        return DrawFrame();
    }

    // A PartsEngine function called as the script's call instruction calls
    // it, its arguments of the row's kinds (I, F, B; S from `texts`).
    static void Call(const partsengine::SPartsFunctionRow& row, const std::vector<int32_t>& words,
                     const std::vector<std::string>& texts) {
        const size_t count = std::strlen(row.kinds);
        std::vector<vant3vm::SHLLArg> owned(count);
        std::vector<vant3vm::SHLLArg*> args(std::max<size_t>(count, 16), nullptr);
        vant3vm::CPageTable* table = vant3vm::GetHLLPageTable();
        for (size_t i = 0; i < count; ++i) {
            const char kind = row.kinds[i];
            if (kind == 'S') {
                if (!table) return;
                owned[i].type = vant3vm::CObjType(vant3vm::kTypeString);
                owned[i].page = table->CreateStringPage(texts[i]);
            } else {
                const int32_t code =
                    kind == 'F' ? vant3vm::kTypeFloat : (kind == 'B' ? vant3vm::kTypeBool : vant3vm::kTypeInt);
                memory::CFastIntVector stack;
                EXPECT_TRUE(stack.PushBack(words[i]));
                EXPECT_TRUE(owned[i].PopFromStack(vant3vm::CObjType(code), stack)) << row.name << " " << i;
            }
            args[i] = &owned[i];
        }
        vant3vm::SVMValue result;
        partsengine::PartsEngineDispatch(&result, row.index, args.data());
    }
};

// Rows that take values only, of the groups that write parts; the ones that
// reach files, activities, motions or the layers left out.
std::vector<const partsengine::SPartsFunctionRow*> PartRows() {
    std::vector<const partsengine::SPartsFunctionRow*> rows;
    for (uint32_t i = 0; i < partsengine::kPartsFunctionCount; ++i) {
        const partsengine::SPartsFunctionRow& row = *partsengine::GetPartsFunctionRow(i);
        using G = partsengine::EPartsGroup;
        if (row.group == G::Engine || row.group == G::Activity || row.group == G::Message ||
            row.group == G::Motion || row.group == G::PartsFlat || row.group == G::SystemScene)
            continue;
        const std::string name = row.name;
        if (name.find("Save") != std::string::npos || name.find("Load") != std::string::npos ||
            name.find("File") != std::string::npos || name.find("Flat") != std::string::npos ||
            name.find("Delete") != std::string::npos || name.find("Release") != std::string::npos)
            continue;
        if (std::strspn(row.kinds, "IFBS") != std::strlen(row.kinds)) continue;
        rows.push_back(&row);
    }
    return rows;
}

TEST_F(FrameCheck, AWriteThatMarksNothingIsReportedAndTheWholeFrameShown) {
    MakePart(1, 10.0f, 10.0f);
    MakePart(2, 100.0f, 10.0f);
    WaitForLoads();
    for (int i = 0; i < 3; ++i) static_cast<void>(Frame());
    ASSERT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference();
    TakeLog();
    // The model written past its marking writer.
    const_cast<partsengine::CGUIModel&>(std::as_const(*Part(2)).GetModel()).PosX = 300.0f;
    const std::vector<uint8_t> shown = Frame();
    EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 1u);
    const std::string root = std::to_string(Part(2)->FindParent()->GetNumber());
    const std::string line = "frame check: frame " + std::to_string(dalvet::framecheck::FrameNumber() - 1) +
                             ": the layer of root " + root +
                             ", component 2 (its sprite 0): the placement the shortcuts drew is stale";
    EXPECT_EQ(TakeLog(), line + "\n");
    EXPECT_TRUE(ColourNear(FramePixel(shown, 310, 20), kSceneWhite));
    EXPECT_TRUE(ColourNear(FramePixel(shown, 110, 20), {0, 0, 0}));
    // The difference was this test's own doing, and is no stale frame.
    dalvet::framecheck::ResetDifferences();
}

// A picture whose worker finishes while the check makes the frame the whole
// way: it stays held back in both, as the frame the shortcuts made, and shows
// from the next frame on.
class CArrivingSurface final : public common::SuicideRefCounter<ISurface> {
public:
    explicit CArrivingSurface(ISurface* picture) : m_picture(picture, common::kAddRef) {}
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return Ready() ? m_picture->GetPixelAddress(x, y) : nullptr; }
    uint8_t* GetExtraPlaneAddress(int32_t x, int32_t y) override {
        return Ready() ? m_picture->GetExtraPlaneAddress(x, y) : nullptr;
    }
    int32_t GetWidth() override { return Ready() ? m_picture->GetWidth() : 0; }
    int32_t GetHeight() override { return Ready() ? m_picture->GetHeight() : 0; }
    int32_t GetBitsPerPixel() override { return m_picture->GetBitsPerPixel(); }
    int32_t GetPitch() override { return Ready() ? m_picture->GetPitch() : 0; }
    int32_t GetExtraPlanePitch() override { return Ready() ? m_picture->GetExtraPlanePitch() : 0; }
    bool HasPixels() override { return Ready() && m_picture->HasPixels(); }
    bool HasAlpha() override { return Ready() && m_picture->HasAlpha(); }

private:
    // Arrives the first time the whole pass looks.
    bool Ready() {
        m_arrived = m_arrived || dalvet::framecheck::InWholePass();
        return m_arrived;
    }
    common::CInterfacePtr<ISurface> m_picture;
    bool m_arrived = false;
};

TEST_F(FrameCheck, APictureArrivingDuringTheWholePassShowsFromTheNextFrame) {
    MakePart(1, 10.0f, 10.0f);
    WaitForLoads();
    for (int i = 0; i < 2; ++i) static_cast<void>(Frame());
    partsengine::CSpriteSurface& surface =
        static_cast<partsengine::CCGSprite*>(View(1).GetParts().GetSprite(1))->Surface();
    const common::CInterfacePtr<ISurface> picture = surface.GetSurface();
    ASSERT_TRUE(picture.IsValid());
    const common::CInterfacePtr<ISurface> arriving(new CArrivingSurface(picture.Get()));
    surface.SetSurface(arriving.Get());
    Part(1)->MarkChanged();
    TakeLog();
    const std::vector<uint8_t> loading = Frame();
    EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference();
    EXPECT_TRUE(ColourNear(FramePixel(loading, 20, 20), {0, 0, 0}));
    const std::vector<uint8_t> arrived = Frame();
    EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference();
    EXPECT_TRUE(ColourNear(FramePixel(arrived, 20, 20), kSceneWhite));
    EXPECT_EQ(TakeLog(), "");
}

// Every row called on a fresh part of a standing layer, twice (the first
// call makes the part the kind the row writes, the second writes other
// values, flags cleared, on the part as it stands), each call followed by a
// frame: each must mark what it changed.
TEST_F(FrameCheck, EachLibraryCallMarksWhatItChanged) {
    const auto frame = [this] {
        engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
        EXPECT_TRUE(Sprites().UpdateFrame());
    };
    for (const partsengine::SPartsFunctionRow* row : PartRows()) {
        engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({1, 2});
        MakePart(1, 10.0f, 10.0f);
        MakePart(2, 100.0f, 10.0f);
        WaitForLoads();
        for (int pass = 0; pass < 2; ++pass) {
            frame();
            frame();
            dalvet::framecheck::ResetDifferences();
            std::vector<int32_t> words;
            std::vector<std::string> texts;
            const std::string names = std::string(" ") + row->argumentNames + " ";
            for (size_t i = 0; row->kinds[i]; ++i) {
                const char kind = row->kinds[i];
                // The state a row names is the part's first.
                const bool lastIsState = !row->kinds[i + 1] && names.ends_with(" state ");
                words.push_back(kind == 'F'             ? std::bit_cast<int32_t>(pass == 0 ? 0.5f + float(i) : 2.0f)
                                : kind == 'B'           ? 1 - pass
                                : i == 0 || lastIsState ? 1
                                                        : (pass == 0 ? 2 + int32_t(i) : 40 + int32_t(i)));
                texts.push_back(pass == 0 ? "green.png" : "white.png");
            }
            Call(*row, words, texts);
            WaitForLoads();
            frame();
            EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u)
                << row->name << " (pass " << pass << "): " << dalvet::framecheck::LastDifference();
        }
    }
}

// Rows whose writes reach what a control or a part shows only at a later
// update: the control rebuilds from its model, the picture arrives from its
// worker. Each is called once to make the part its kind (a name that shows
// the kind's own look), then with a picture name on the standing layer, a
// frame made before the picture can have arrived and more after: every
// frame must be the whole one, and the write must show.
struct SMarkedWriteCase {
    uint32_t row;
    const char* first;
    const char* second;
};
constexpr SMarkedWriteCase kMarkedWriteCases[] = {
    {245, "", "green.png"},           // SetCheckBoxCGName
    {282, "", "green.png"},           // SetVScrollbarCGName
    {321, "", "green.png"},           // SetHScrollbarCGName
    {592, "", "green.png"},           // SetVSliderBarCGName
    {617, "", "green.png"},           // SetHSliderBarCGName
    {660, "", "green.png"},           // SetFormIcon
    {698, "white.png", "green.png"},  // SetPartsCGAsync
};

TEST_F(FrameCheck, ControlNamesAndAsynchronousPicturesMarkWhatTheyChange) {
    for (const SMarkedWriteCase& c : kMarkedWriteCases) {
        const partsengine::SPartsFunctionRow& row = *partsengine::GetPartsFunctionRow(c.row);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.access, partsengine::EPartsAccess::Write);
        engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({1, 2});
        MakePart(1, 10.0f, 10.0f);
        MakePart(2, 200.0f, 10.0f);
        WaitForLoads();
        Call(row, {1, 0, 1}, {"", c.first, ""});
        WaitForLoads();
        for (int i = 0; i < 3; ++i) static_cast<void>(Frame());
        const std::vector<uint8_t> before = Frame();
        dalvet::framecheck::ResetDifferences();
        Call(row, {1, 0, 1}, {"", c.second, ""});
        std::vector<uint8_t> after = Frame();
        WaitForLoads();
        for (int i = 0; i < 3; ++i) after = Frame();
        EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference();
        EXPECT_NE(after, before);
        TakeLog();
    }
}

// The frame check with text drawn: what controls write into their texts is
// compared too.
class FrameCheckText : public FrameCheck {
public:
    void SetUp() override {
        FrameCheck::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::LoadFontPack());
    }
    void TearDown() override {
        WaitForLoads();
        partsengine::DestroyPartsEngine();
        textsurface::DestroyTextSurfaceManager();
        FrameCheck::TearDown();
    }
};

// A spin box's size and limits written on the standing layer, a frame after
// each write and a few more: each must be the whole one, and the value must
// rest where the limits put it. With the minimum above the maximum the
// box's text, read back as the user's typing, must not move the value again.
struct SSpinWrite {
    uint32_t row;
    int32_t first;
    int32_t second;
};
struct SSpinWriteCase {
    const char* name;
    std::vector<SSpinWrite> writes;
    float value;
};

TEST_F(FrameCheckText, SpinBoxSizesAndLimitsShowTheWholeFrame) {
    const auto f = [](float v) { return std::bit_cast<int32_t>(v); };
    constexpr uint32_t kSize = 545, kValue = 550, kMax = 554, kMin = 556;
    const SSpinWriteCase cases[] = {
        {"resized", {{kSize, 160, 24}, {kSize, 90, 40}}, 0.0f},
        {"the minimum above the maximum", {{kMax, f(3.0f), 0}, {kMin, f(5.0f), 0}}, 5.0f},
        {"the maximum below the minimum", {{kMin, f(5.0f), 0}, {kMax, f(3.0f), 0}}, 3.0f},
        {"crossed, then a value between", {{kMax, f(3.0f), 0}, {kMin, f(5.0f), 0}, {kValue, f(4.0f), 0}}, 5.0f},
    };
    for (const SSpinWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine->GetMainScene().GetStack().GetRegistry().RemoveComponents({1});
        Call(*partsengine::GetPartsFunctionRow(kSize), {1, 120, 30}, {});
        for (int i = 0; i < 3; ++i) static_cast<void>(Frame());
        dalvet::framecheck::ResetDifferences();
        for (const SSpinWrite& w : c.writes) {
            Call(*partsengine::GetPartsFunctionRow(w.row), {1, w.first, w.second}, {});
            for (int i = 0; i < 3; ++i) static_cast<void>(Frame());
        }
        EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference();
        auto* box = dynamic_cast<partsengine::CGUISpinBoxView*>(engine->GetSpinBoxViewByNumber(1));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Model().value, c.value);
        TakeLog();
    }
}

// Random library calls on a few dozen parts (any row whose arguments are
// values: setters of every module, control kinds made on the way, reads),
// the pointer moved, clicks, and transitions begun and run: no frame may
// differ from the whole one.
TEST_F(FrameCheck, ASoakOfRandomWritesPointerMovesClicksAndTransitionsMatchesTheWholeFrames) {
    constexpr int32_t kParts = 30;
    constexpr int kFrames = 400;
    for (int32_t n = 1; n <= kParts; ++n) MakePart(n, float(n % 6) * 110.0f, float(n / 6) * 60.0f);
    WaitForLoads();
    Call(*partsengine::GetPartsFunctionRow(14), {}, {});  // BeginInputGuard

    const std::vector<const partsengine::SPartsFunctionRow*> rows = PartRows();
    ASSERT_GT(rows.size(), 300u);

    std::mt19937 random(105);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    const std::vector<std::string> names = {"white.png", "green.png", "duo.png", "bands.png", "text", ""};
    std::vector<std::string> calls;
    for (int frame = 0; frame < kFrames; ++frame) {
        // One call a frame at most: a call that marks every layer hides
        // what another of the same frame failed to mark.
        for (int c = pick(0, 3) == 0 ? 0 : 1; c > 0; --c) {
            const partsengine::SPartsFunctionRow& row = *rows[size_t(pick(0, int32_t(rows.size()) - 1))];
            std::vector<int32_t> words;
            std::vector<std::string> texts;
            std::string call = std::string(row.name) + "(";
            for (size_t i = 0; row.kinds[i]; ++i) {
                const char kind = row.kinds[i];
                int32_t word = 0;
                std::string text;
                if (kind == 'F') {
                    const float value = float(pick(-4, 400)) / 4.0f;
                    word = std::bit_cast<int32_t>(value);
                    call += std::to_string(value);
                } else if (kind == 'B') {
                    word = pick(0, 1);
                    call += std::to_string(word);
                } else if (kind == 'S') {
                    text = names[size_t(pick(0, int32_t(names.size()) - 1))];
                    call += "\"" + text + "\"";
                } else {
                    // The first argument names a part; the others are small values.
                    word = i == 0 ? pick(1, kParts) : pick(-1, 300);
                    call += std::to_string(word);
                }
                words.push_back(word);
                texts.push_back(text);
                call += row.kinds[i + 1] ? ", " : ")";
            }
            if (!row.kinds[0]) call += ")";
            calls.push_back("frame " + std::to_string(frame) + ": " + call);
            Call(row, words, texts);
        }
        if (pick(0, 3) == 0) {
            host.input.x = pick(0, 700);
            host.input.y = pick(0, 400);
        }
        if (pick(0, 9) == 0) host.input.down[1] = !host.input.down[1];
        if (pick(0, 39) == 0) {
            engine->UpdateFrame(16, 16, true, 1.0f, 1.0f);
            ASSERT_TRUE(Sprites().BeginTransition(1));
            for (const float rate : {0.0f, 0.5f, 1.0f}) {
                EXPECT_TRUE(Sprites().UpdateTransition(rate));
                EXPECT_TRUE(Sprites().Renderer()->Draw(CPartsFrameTest::engine.get()));
            }
            ASSERT_TRUE(Sprites().EndTransition());
            calls.push_back("frame " + std::to_string(frame) + ": a transition");
        }
        static_cast<void>(Frame());
        if (dalvet::framecheck::DifferenceCount() != 0) break;
    }
    std::string tail;
    for (size_t i = calls.size() > 12 ? calls.size() - 12 : 0; i < calls.size(); ++i) tail += calls[i] + "\n";
    EXPECT_EQ(dalvet::framecheck::DifferenceCount(), 0u) << dalvet::framecheck::LastDifference() << "\nafter\n"
                                                         << tail;
}

}  // namespace
}  // namespace spritestest
