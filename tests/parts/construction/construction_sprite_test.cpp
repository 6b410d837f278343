// The construction sprite (kind 26) over the real construction service: the
// builders' step table, builds now and on the worker with the area shown,
// builds that fail, the save record at the current and older data versions,
// records cut short, EX definitions and dumps, and the parts view's
// construction accessors.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "construction_fixture.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/gui_state_image.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_sprite.h"
#include "parts/sprites/construction_step_record.h"
#include "parts/sprites/parts_view.h"
#include "support/fake_main_system.h"
#include "tools/construction/construction_record_writer.h"
#include "tools/construction/step_list_writer.h"

namespace constructiontest {
namespace {

using partsengine::CConstructionSprite;
using partsengine::IConstructionService;
using testsupport::Cp;

// Passes builds on to the cache, or refuses them.
class CSwitchedService final : public IConstructionService {
public:
    explicit CSwitchedService(IConstructionService& inner) : m_inner(inner) {}
    common::CInterfacePtr<ISurface> ExecuteConstruction(const CConstructionProcessList& steps, bool& failed) override {
        ++builds;
        if (refuse) return {};
        return m_inner.ExecuteConstruction(steps, failed);
    }
    common::CInterfacePtr<ISurface> CreateConstructionThreadSurface(const CConstructionProcessList& steps) override {
        ++builds;
        if (refuse) return {};
        return m_inner.CreateConstructionThreadSurface(steps);
    }
    bool IsBusy() const override { return m_inner.IsBusy(); }

    bool refuse = false;
    int builds = 0;

private:
    IConstructionService& m_inner;
};

class ConstructionSpriteTest : public CConstructionFixture {
protected:
    void SetUp() override {
        CConstructionFixture::SetUp();
        if (HasFatalFailure()) return;
        StartCGs({{"pic.png", cgtools::WritePNG(spritestest::Solid(16, 12, {10, 20, 30, 255}))}});
        service = std::make_unique<CSwitchedService>(*cache);
        sprite = common::CInterfacePtr<CConstructionSprite>(new CConstructionSprite(service.get()));
    }
    void TearDown() override {
        sprite.Reset();
        WaitIdle();
        service.reset();
        CConstructionFixture::TearDown();
    }

    void WaitIdle() {
        while (cache && cache->IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CConstructionSprite& S() { return *sprite.Get(); }
    std::vector<uint8_t> SaveRecord(CConstructionSprite& s) {
        fileimage::CFileImageMaker maker;
        EXPECT_TRUE(s.Save(maker));
        return maker.GetVector();
    }
    static bool LoadRecord(CConstructionSprite& s, const std::vector<uint8_t>& bytes, int32_t version = 48) {
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        return s.Load(version, reader, false);
    }
    common::CInterfacePtr<CConstructionSprite> Fresh() {
        return common::CInterfacePtr<CConstructionSprite>(new CConstructionSprite(service.get()));
    }

    std::unique_ptr<CSwitchedService> service;
    common::CInterfacePtr<CConstructionSprite> sprite;
};

TEST_F(ConstructionSpriteTest, BuildersPlaceTheirParametersAsTheTableSays) {
    // What each builder appends, against the step its setter (or the plain
    // fields for codes 0 to 3) gives.
    const auto made = [](auto set) {
        CConstructionProcess step;
        set(step);
        return step;
    };
    const struct {
        const char* name;
        std::function<bool(CConstructionSprite&)> build;
        CConstructionProcess expected;
    } rows[] = {
        {"surface", [](CConstructionSprite& s) { return s.AddCreateSurface(40, 30); }, Create(40, 30, 0)},
        {"pixel-only surface", [](CConstructionSprite& s) { return s.AddCreatePixelOnlySurface(40, 30); },
         Create(40, 30, 1)},
        {"CG surface", [](CConstructionSprite& s) { return s.AddCreateCGSurface("pic"); }, CreateCG("pic")},
        // The fills draw from (0, 0) whatever x and y say, and never whole.
        {"fill", [](CConstructionSprite& s) { return s.AddFill(10, 10, 30, 20, 1, 2, 3, true); },
         Fill(0, 0, 30, 20, 1, 2, 3)},
        {"blend fill", [](CConstructionSprite& s) { return s.AddBlendFill(10, 10, 30, 20, 1, 2, 3, 9, true); },
         made([](CConstructionProcess& p) { p.SetBlendFill(0, 0, 30, 20, 1, 2, 3, 255, false); })},
        {"alpha fill", [](CConstructionSprite& s) { return s.AddAlphaFill(10, 10, 30, 20, 77, true); },
         made([](CConstructionProcess& p) { p.SetAlphaFill(0, 0, 30, 20, 0, false); })},
        {"fill with alpha", [](CConstructionSprite& s) { return s.AddFillWithAlpha(5, 5, 30, 20, 1, 2, 3, 4, true); },
         made([](CConstructionProcess& p) { p.SetFillWithAlpha(0, 0, 30, 20, 1, 2, 3, 4, false); })},
        {"gradation",
         [](CConstructionSprite& s) { return s.AddGradation(5, 5, 30, 20, 1, 2, 3, 4, 5, 6, true); },
         made([](CConstructionProcess& p) { p.SetGradation(0, 0, 30, 20, 1, 2, 3, 4, 5, 6, false); })},
        {"rectangle", [](CConstructionSprite& s) { return s.AddDrawRectPixel(3, 4, 30, 20, 1, 2, 3); },
         made([](CConstructionProcess& p) { p.SetDrawRectPixel(3, 4, 30, 20, 1, 2, 3, 1, false, 0); })},
        {"CG partial copy",
         [](CConstructionSprite& s) { return s.AddCGPartialCopy("pic", 1, 2, 8, 6, 3, 4, 5, 7, 0); },
         made([](CConstructionProcess& p) { p.SetCGPartialCopy("pic", 0, 0, 8, 6, 0, 0, 5, 7, 1); })},
        {"line", [](CConstructionSprite& s) { return s.AddDrawLinePixelAlpha(1, 2, 3, 4, 5, 6, 7, 8); },
         made([](CConstructionProcess& p) { p.SetDrawLinePixelAlpha(1, 2, 3, 4, 5, 6, 7, 255, 1, false, 0); })},
        {"vertical alpha gradation",
         [](CConstructionSprite& s) { return s.AddAlphaGradationVertical(7, 8, 30, 20, 10, 20, true); },
         made([](CConstructionProcess& p) { p.SetAlphaGradationVertical(0, 8, 30, 20, 10, 20, false); })},
        {"horizontal alpha gradation",
         [](CConstructionSprite& s) { return s.AddAlphaGradationHorizontal(7, 8, 30, 20, 10, 20, true); },
         made([](CConstructionProcess& p) { p.SetAlphaGradationHorizontal(7, 0, 30, 20, 10, 20, false); })},
    };
    for (const auto& row : rows) {
        const common::CInterfacePtr<CConstructionSprite> s = Fresh();
        s->AddFillWithAlpha(0, 0, 1, 1, 1, 1, 1, 1, false);
        ASSERT_TRUE(row.build(*s.Get())) << row.name;
        const bool starts = row.expected.command <= 2;
        // The surface builders start the list afresh; the others append.
        ASSERT_EQ(s->GetProcessCount(), starts ? 1 : 2) << row.name;
        EXPECT_TRUE(s->GetProcess(s->GetProcessCount() - 1).Equals(row.expected)) << row.name;
    }
    // A CG the CG manager does not know: the surface builder leaves the list
    // empty, the partial copy appends nothing.
    S().AddCreateSurface(4, 4);
    EXPECT_FALSE(S().AddCGPartialCopy("gone", 0, 0, 1, 1, 0, 0, 1, 1, 1));
    EXPECT_EQ(S().GetProcessCount(), 1);
    EXPECT_FALSE(S().AddCreateCGSurface("gone"));
    EXPECT_EQ(S().GetProcessCount(), 0);
    // Outside the list a default step comes back.
    S().AddCreateSurface(4, 4);
    EXPECT_EQ(S().GetProcess(-1).command, -1);
    EXPECT_EQ(S().GetProcess(1).command, -1);
    EXPECT_EQ(S().GetProcess(0).command, 0);
    S().ClearProcesses();
    EXPECT_EQ(S().GetProcessCount(), 0);
}

TEST_F(ConstructionSpriteTest, BuildsInstallTheServiceSurfaceAndTheAreaCutsIt) {
    // Nothing to build: true, and nothing shows.
    EXPECT_TRUE(S().Build());
    EXPECT_FALSE(S().HasSprite());
    EXPECT_EQ(service->builds, 0);
    partsengine::SDrawState state;
    S().Draw(state);

    S().AddCreateSurface(40, 30);
    S().AddFillWithAlpha(0, 0, 40, 30, 200, 100, 50, 255, false);
    ASSERT_TRUE(S().Build());
    ASSERT_TRUE(S().HasSprite());
    EXPECT_EQ(S().GetWidth(), 40);
    EXPECT_EQ(S().GetHeight(), 30);
    EXPECT_EQ(At(S().Surface().GetSurface().Get(), 5, 5), (Pixel{200, 100, 50, 255}));
    // The area: x 10 to the surface's right edge; negative values refused.
    S().SetSurfaceArea(10, 0, 50, 50);
    EXPECT_EQ(S().GetWidth(), 30);
    EXPECT_EQ(S().GetHeight(), 30);
    S().SetSurfaceArea(0, 0, -1, 10);
    EXPECT_EQ(S().GetSurfaceArea(), common::CRect(10, 0, 50, 50));
    S().SetSurfaceArea(0, 0, 0, 0);
    EXPECT_EQ(S().GetWidth(), 40);
    S().SetSurfaceArea(10, 0, 50, 50);
    S().ClearDirty();
    S().Draw(state);
    EXPECT_EQ(state.AreaX, 10);
    EXPECT_EQ(state.AreaWidth, 50);

    // An equal list shares the cached surface.
    const common::CInterfacePtr<CConstructionSprite> twin = Fresh();
    twin->GetProcessList() = S().GetProcessList();
    ASSERT_TRUE(twin->Build());
    EXPECT_EQ(twin->Surface().GetSurface().Get(), S().Surface().GetSurface().Get());

    // On the worker: a surface at once, read as empty until built.
    const common::CInterfacePtr<CConstructionSprite> later = Fresh();
    later->AddCreateSurface(24, 8);
    later->AddFill(0, 0, 24, 8, 1, 2, 3, false);
    ASSERT_TRUE(later->BuildAsync());
    EXPECT_TRUE(later->HasSprite());
    WaitIdle();
    EXPECT_EQ(later->GetWidth(), 24);
    EXPECT_EQ(At(later->Surface().GetSurface().Get(), 3, 3)[2], 3);

    // A failed step: false, the steps before it still show.
    S().AddCGPartialCopy("pic", 0, 0, 4, 4, 0, 0, 4, 4, 1);
    S().GetProcessList().Get(2).cgName = "gone";
    EXPECT_FALSE(S().Build());
    EXPECT_TRUE(S().HasSprite());
    EXPECT_EQ(At(S().Surface().GetSurface().Get(), 5, 5), (Pixel{200, 100, 50, 255}));
    TakeLog();
    // A service that builds nothing: false and nothing shows.
    service->refuse = true;
    EXPECT_FALSE(S().Build());
    EXPECT_FALSE(S().HasSprite());
    EXPECT_FALSE(later->BuildAsync());
    EXPECT_FALSE(later->HasSprite());
    // Without a service nothing is built either.
    CConstructionSprite* bare = new CConstructionSprite(nullptr);
    bare->AddCreateSurface(2, 2);
    EXPECT_FALSE(bare->Build());
    EXPECT_FALSE(bare->BuildAsync());
    bare->Release();
}

// Every field of a step set, for any code.
CConstructionProcess EveryField(int32_t code) {
    CConstructionProcess s;
    s.command = code;
    s.interpolation = 2;
    s.source = {11, 12, 13, 14};
    s.dest = {1, 2, 3, 4, 5, 6};
    s.color1 = {31, 32, 33, 34};
    s.color2 = {41, 42, 43, 44};
    s.blur = 3;
    s.charSpacing = 1;
    s.lineSpacing = 2;
    s.textProperty = textsurface::CTextSurfaceProperty(0, 16, 10, 20, 30, 0.5f, 1.0f, 40, 50, 60);
    s.text = "t";
    s.cgName = "gone";
    s.whole = true;
    s.radius1 = 5;
    s.radius2 = 6;
    s.lineWidth = 2;
    s.endRounding = true;
    s.cornerRounding = true;
    s.rotation = 7;
    s.arcStart = 8;
    s.arcSweep = 9;
    s.points = {1, 2, 3, 4, 5, 6};
    return s;
}

TEST_F(ConstructionSpriteTest, EveryCodeSavesAndLoadsBackEqual) {
    constructiontools::SConstructionRecordSpec spec;
    spec.steps.Add(Create(8, 8));
    for (int32_t code = 0; code <= partsengine::kLastConstructionCommand; ++code) spec.steps.Add(EveryField(code));
    spec.area = {1, 2, 3, 4};
    // What the step record keeps of each step: read back one at a time.
    CConstructionProcessList expected;
    for (int32_t i = 0; i < spec.steps.GetCount(); ++i) {
        fileimage::CFileImageMaker one;
        partsengine::WriteConstructionStep(one, spec.steps.Get(i));
        fileimage::CFileImageAnalyser reader(one.GetData(), one.GetSize());
        CConstructionProcess step;
        ASSERT_TRUE(partsengine::ReadConstructionStep(48, reader, step));
        expected.Add(step);
    }
    const std::vector<uint8_t> record = constructiontools::ConstructionSpriteRecord(spec);
    ASSERT_TRUE(LoadRecord(S(), record));
    TakeLog();
    ASSERT_TRUE(S().GetProcessList().Equals(expected));
    EXPECT_EQ(S().GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    EXPECT_EQ(SaveRecord(S()), record);
    const common::CInterfacePtr<CConstructionSprite> again = Fresh();
    ASSERT_TRUE(LoadRecord(*again.Get(), SaveRecord(S())));
    TakeLog();
    EXPECT_TRUE(again->GetProcessList().Equals(S().GetProcessList()));

    // The record of a step list that builds: loading builds it and then
    // takes the area.
    constructiontools::SConstructionRecordSpec built;
    built.steps.Add(Create(40, 30));
    built.steps.Add(Fill(0, 0, 40, 30, 9, 8, 7));
    built.area = {10, 0, 50, 50};
    ASSERT_TRUE(LoadRecord(S(), constructiontools::ConstructionSpriteRecord(built)));
    EXPECT_EQ(S().GetWidth(), 30);
    EXPECT_EQ(At(S().Surface().GetSurface().Get(), 0, 0)[0], 9);
    // A negative area member leaves the area as it was.
    built.area = {0, -1, 0, 0};
    ASSERT_TRUE(LoadRecord(S(), constructiontools::ConstructionSpriteRecord(built)));
    EXPECT_EQ(S().GetSurfaceArea(), common::CRect(10, 0, 50, 50));
}

// A GUI state load charges a saved list's build before it runs, the
// writer the same: within the figure the part builds, one byte short it is
// refused with a line and nothing is built. A surface counts 12 units of
// work a pixel, and the largest one more than any image may make.
TEST_F(ConstructionSpriteTest, ARecordsBuildIsChargedBeforeItRuns) {
    const struct {
        int32_t width, height;
        bool fill;
    } kCases[] = {{64, 48, true}, {1000, 700, false}, {partsengine::kMaxConstructionSide, 4096, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(Create(c.width, c.height));
        if (c.fill) spec.steps.Add(Fill(0, 0, c.width, c.height, 9, 8, 7));
        const std::vector<uint8_t> record = constructiontools::ConstructionSpriteRecord(spec);
        // The writer's figure, from a list that was never built.
        const common::CInterfacePtr<CConstructionSprite> writer = Fresh();
        writer->GetProcessList() = spec.steps;
        int64_t charge = 0;
        {
            const partsengine::CStateChargeScope counting;
            EXPECT_EQ(SaveRecord(*writer.Get()), record);
            charge = counting.Total();
        }
        const int64_t pixels = int64_t(c.width) * c.height;
        EXPECT_GE(charge, partsengine::kConstructionChargePerUnit * 12 * pixels);
        if (pixels * 12 * partsengine::kConstructionChargePerUnit > partsengine::kMaxStateImageSize) {
            // No image may make it.
            EXPECT_GT(charge, partsengine::kMaxStateImageSize);
            continue;
        }
        for (const int64_t limit : {charge, charge - 1}) {
            SCOPED_TRACE(limit);
            service->builds = 0;
            const common::CInterfacePtr<CConstructionSprite> loaded = Fresh();
            const partsengine::CStateChargeScope scope(limit);
            EXPECT_EQ(LoadRecord(*loaded.Get(), record), limit == charge);
            EXPECT_EQ(service->builds, limit == charge ? 1 : 0);
            EXPECT_EQ(loaded->GetWidth(), limit == charge ? c.width : 0);
            EXPECT_EQ(TakeLog().find("construction sprite record: its build ("), limit == charge ? std::string::npos : 0u);
        }
    }
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
    fileimage::CFileImageMaker maker;
    for (const int32_t v : values) maker.WriteInt32(v);
    return maker.GetVector();
}

TEST_F(ConstructionSpriteTest, OldLayoutsUnknownCodesAndCutRecordsLoad) {
    // Code 200 loads as the default step the executor passes over.
    constructiontools::SConstructionRecordSpec unknown;
    unknown.steps.Add(Create(4, 4));
    unknown.rawSteps = Ints({200});
    unknown.extraSteps = 1;
    ASSERT_TRUE(LoadRecord(S(), constructiontools::ConstructionSpriteRecord(unknown)));
    ASSERT_EQ(S().GetProcessCount(), 2);
    EXPECT_EQ(S().GetProcess(1).command, -1);
    EXPECT_TRUE(S().HasSprite());

    // The older layouts, each followed by a step and the area, which must
    // still be read in place.
    const struct {
        int32_t version;
        std::vector<uint8_t> step;
        std::function<void(const CConstructionProcess&)> check;
    } old[] = {
        // A fill without the whole-surface flag.
        {41, Ints({3, 1, 2, 3, 4, 5, 6, 7}),
         [](const CConstructionProcess& s) {
             EXPECT_EQ(s.dest.h, 4);
             EXPECT_EQ(s.color1.b, 7);
             EXPECT_FALSE(s.whole);
         }},
        // A pixel line with a trailing int32 nothing reads.
        {43, Ints({18, 1, 2, 3, 4, 5, 6, 7, 99}),
         [](const CConstructionProcess& s) {
             EXPECT_EQ(s.dest.y2, 4);
             EXPECT_EQ(s.lineWidth, 1);
         }},
        // A rectangle without width, rounding and angle.
        {44, Ints({10, 1, 2, 3, 4, 5, 6, 7}),
         [](const CConstructionProcess& s) {
             EXPECT_EQ(s.color1.b, 7);
             EXPECT_EQ(s.lineWidth, 1);
         }},
    };
    for (const auto& o : old) {
        constructiontools::SConstructionRecordSpec spec;
        spec.steps.Add(Create(4, 4));
        spec.rawSteps = o.step;
        const std::vector<uint8_t> tail = Ints({1, 4, 4});
        spec.rawSteps.insert(spec.rawSteps.end(), tail.begin(), tail.end());
        spec.extraSteps = 2;
        spec.area = {1, 1, 2, 2};
        ASSERT_TRUE(LoadRecord(S(), constructiontools::ConstructionSpriteRecord(spec), o.version)) << o.version;
        ASSERT_EQ(S().GetProcessCount(), 3) << o.version;
        o.check(S().GetProcess(1));
        EXPECT_EQ(S().GetProcess(2).dest.w, 4) << o.version;
        EXPECT_EQ(S().GetSurfaceArea(), common::CRect(1, 1, 2, 2)) << o.version;
    }
    // Version 38 stored the interpolation as an int32.
    CConstructionProcess copy;
    copy.SetCGPartialCopy("pic", 0, 0, 4, 4, 0, 0, 4, 4, 0);
    fileimage::CFileImageMaker v38;
    v38.WriteInt32(1);
    v38.WriteInt32(12);
    v38.WriteString("pic");
    for (int i = 0; i < 8; ++i) v38.WriteInt32(4);
    v38.WriteInt32(0);
    for (int i = 0; i < 4; ++i) v38.WriteInt32(0);
    ASSERT_TRUE(LoadRecord(S(), v38.GetVector(), 38));
    EXPECT_EQ(S().GetProcess(0).interpolation, 0);
    EXPECT_EQ(S().GetProcess(0).cgName, "pic");

    // A text step's colour is clamped, with an opaque alpha.
    CConstructionProcess text;
    text.SetTextBlend(0, 0, "a", textsurface::CTextSurfaceProperty(0, 16, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0), 0, 0);
    constructiontools::SConstructionRecordSpec coloured;
    coloured.steps.Add(text);
    std::vector<uint8_t> bytes = constructiontools::ConstructionSpriteRecord(coloured);
    // The colour's three int32 follow the code, x, y, the text, font and size.
    const size_t colour = 4 + 4 * 3 + 2 + 4 * 2;
    const std::vector<uint8_t> values = Ints({300, -5, 128});
    std::copy(values.begin(), values.end(), bytes.begin() + std::ptrdiff_t(colour));
    ASSERT_TRUE(LoadRecord(S(), bytes));
    TakeLog();
    const common::SColor c = S().GetProcess(0).textProperty.GetColor();
    EXPECT_EQ(common::CRect(c.r, c.g, c.b, c.a), common::CRect(255, 0, 128, 255));

    // Cut inside the second step: the first stays, nothing is built and the
    // area is left alone.
    const common::CInterfacePtr<CConstructionSprite> cut = Fresh();
    cut->SetSurfaceArea(5, 5, 5, 5);
    constructiontools::SConstructionRecordSpec whole;
    whole.steps.Add(Create(4, 4));
    whole.steps.Add(Fill(0, 0, 4, 4, 1, 2, 3));
    std::vector<uint8_t> shortened = constructiontools::ConstructionSpriteRecord(whole);
    shortened.resize(shortened.size() - 16 - 6);
    const int before = service->builds;
    EXPECT_FALSE(LoadRecord(*cut.Get(), shortened));
    EXPECT_EQ(cut->GetProcessCount(), 1);
    EXPECT_EQ(service->builds, before);
    EXPECT_EQ(cut->GetSurfaceArea(), common::CRect(5, 5, 5, 5));
    // Cut in the area, and a count far past the bytes.
    whole.withArea = false;
    EXPECT_FALSE(LoadRecord(*cut.Get(), constructiontools::ConstructionSpriteRecord(whole)));
    EXPECT_EQ(cut->GetProcessCount(), 2);
    EXPECT_FALSE(LoadRecord(*cut.Get(), Ints({2147483647, 0})));
    EXPECT_EQ(cut->GetProcessCount(), 0);
}

TEST_F(ConstructionSpriteTest, EXDefinitionsBuildAndDumpsListEveryStep) {
    CConstructionProcessList list;
    list.Add(Create(40, 30));
    list.Add(Fill(0, 0, 40, 30, 5, 6, 7));
    const std::string text = "S\r\n" + constructiontools::WriteStepListEXText(list, 1) +
                             Cp("*\tサーフェイス区域 = [10, 0, 50, 50]\r\n");
    const auto source = exfile::CreateTextEXReader(text.data(), text.size());
    ASSERT_TRUE(S().LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), true));
    EXPECT_TRUE(S().GetProcessList().Equals(list));
    EXPECT_TRUE(S().Surface().textureSuspended);
    EXPECT_EQ(S().GetWidth(), 30);
    // Without the area key the area goes back to the whole.
    const std::string bare = "S\r\n" + constructiontools::WriteStepListEXText(list, 1);
    const auto bareSource = exfile::CreateTextEXReader(bare.data(), bare.size());
    ASSERT_TRUE(S().LoadEX(48, common::CEXTreeReader(common::FindEXData(bareSource, "S")), false));
    EXPECT_EQ(S().GetSurfaceArea(), common::CRect());
    EXPECT_EQ(S().GetWidth(), 40);

    std::string dump;
    ASSERT_TRUE(S().DumpText("\t", dump));
    const std::string utf8 = [&] {
        std::string out;
        return platform::text::CodePageToUtf8(dump, out) ? out : dump;
    }();
    EXPECT_EQ(utf8.rfind("\t手順列表\r\n\t*\t手順1\r\n\t*\t*\tコマンド = 0\r\n", 0), 0u) << utf8;
    EXPECT_NE(utf8.find("\t*\t手順2\r\n\t*\t*\tコマンド = 3\r\n"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("\tサーフェイス区域 = [0, 0, 0, 0]\r\n"), std::string::npos) << utf8;
}

// A defined list as long as a list may be builds; one step more builds
// nothing, with a log line. Each step is written with its command and
// rectangle only (the other keys take their defaults), so that the text
// stays small.
TEST_F(ConstructionSpriteTest, EXDefinitionsOfTheMostStepsBuildAndOneMoreIsRefused) {
    for (const int32_t count : {partsengine::kMaxConstructionSteps, partsengine::kMaxConstructionSteps + 1}) {
        SCOPED_TRACE(count);
        std::string text =
            "S\r\n" + Cp("* 手順列表\r\n** step0\r\n***\tコマンド = 0\r\n***\t先矩形 = [0, 0, 0, 0, 3, 2]\r\n");
        const std::string fill = Cp("***\tコマンド = 3\r\n***\t先矩形 = [0, 0, 0, 0, 1, 1]\r\n");
        for (int32_t i = 1; i < count; ++i) text += "** step" + std::to_string(i) + "\r\n" + fill;
        const auto source = exfile::CreateTextEXReader(text.data(), text.size());
        TakeLog();
        S().LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false);
        const std::string logged = TakeLog();
        const bool fits = count <= partsengine::kMaxConstructionSteps;
        EXPECT_EQ(S().GetProcessCount(), fits ? count : 0);
        EXPECT_EQ(S().GetWidth(), fits ? 3 : 0);
        EXPECT_EQ(logged.find("construction sprite data: step 4097 refused: more than 4096 steps") !=
                      std::string::npos,
                  !fits)
            << logged;
    }
}

class ConstructionViewTest : public ConstructionSpriteTest {
protected:
    void SetUp() override {
        ConstructionSpriteTest::SetUp();
        if (HasFatalFailure()) return;
        context.construction = service.get();
        partsengine::RegisterPartsView();
        map = std::make_unique<partsengine::CPartsListMap>(&messages, &context);
    }
    void TearDown() override {
        map.reset();
        partsengine::ResetViewTypes();
        ConstructionSpriteTest::TearDown();
    }
    partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return *c->ViewAs<partsengine::CGUIPartsView>();
    }

    partsengine::SPartsContext context;
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map;
};

// Appends a frame of the size given.
class CFramePainter final : public partsengine::IAddConstructionPartsProcess {
public:
    void AddProcess(partsengine::CLLParts& parts, int32_t width, int32_t height, int32_t state) override {
        parts.PrepareSprite(partsengine::kConstructionSpriteKind, state);
        auto* s = static_cast<CConstructionSprite*>(parts.GetSprite(state));
        s->AddDrawRectPixel(0, 0, width, height, 255, 255, 255);
        ++calls;
    }
    bool IsChanged() override { return false; }
    int calls = 0;
};

TEST_F(ConstructionViewTest, AccessorsBuildTheStateSprites) {
    const auto c = map->GetOrCreateComponent(1);
    partsengine::CGUIPartsView& v = View(c);
    // State 1 through the control views' builders.
    ASSERT_TRUE(v.ClearConstruction(1));
    EXPECT_EQ(v.GetType(1), 26);
    ASSERT_TRUE(v.AddConstructionCreateSurface(40, 30));
    EXPECT_TRUE(v.AddConstructionFill(0, 0, 40, 30, 1, 2, 3));
    EXPECT_TRUE(v.AddConstructionBlendFill(0, 0, 40, 30, 4, 5, 6));
    EXPECT_TRUE(v.AddConstructionAlphaFill(0, 0, 40, 30, 9));
    EXPECT_TRUE(v.AddConstructionFillWithAlpha(0, 0, 40, 30, 7, 8, 9, 200));
    EXPECT_TRUE(v.AddConstructionDrawRect(1, 1, 10, 10, 9, 9, 9));
    EXPECT_TRUE(v.AddConstructionCGPartialCopy("pic", 0, 0, 8, 8, 0, 0, 8, 8));
    EXPECT_FALSE(v.AddConstructionCGPartialCopy("gone", 0, 0, 8, 8, 0, 0, 8, 8));
    EXPECT_TRUE(v.AddConstructionAlphaGradationVertical(0, 0, 40, 30, 0, 255));
    EXPECT_TRUE(v.AddConstructionAlphaGradationHorizontal(0, 0, 40, 30, 0, 255));
    EXPECT_EQ(v.GetConstructionProcessCount(1), 9);
    CConstructionProcess step;
    ASSERT_TRUE(v.GetConstructionStep(2, step, 1));
    EXPECT_EQ(step.command, 4);
    EXPECT_EQ(step.color1.a, 255);
    ASSERT_TRUE(v.GetConstructionStep(9, step, 1));
    EXPECT_EQ(step.command, -1);
    ASSERT_TRUE(v.BuildConstruction(1));
    EXPECT_EQ(v.GetWidth(1), 40);
    ASSERT_NE(v.GetSurface(), nullptr);
    EXPECT_FALSE(v.IsSurfaceEmpty(1));

    // State 2 by state; the procedure appends its own steps.
    ASSERT_TRUE(v.AddConstructionCreatePixelOnlySurface(20, 10, 2));
    CFramePainter painter;
    EXPECT_TRUE(v.AddConstructionProcess(&painter, 20, 10, 2));
    EXPECT_TRUE(v.AddConstructionProcess(nullptr, 20, 10, 2));
    EXPECT_EQ(painter.calls, 1);
    EXPECT_TRUE(v.AddConstructionStep(Fill(0, 0, 20, 10, 1, 1, 1), 2));
    EXPECT_EQ(v.GetConstructionProcessCount(2), 3);
    ASSERT_TRUE(v.BuildConstructionAsync(2));
    EXPECT_TRUE(v.SetConstructionSurfaceArea(5, 0, 50, 0, 2));
    EXPECT_TRUE(v.SetConstructionSurfaceArea(5, 0, -1, 0, 2));
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(v.GetConstructionSurfaceArea(x, y, w, h, 2));
    EXPECT_EQ(common::CRect(x, y, w, h), common::CRect(5, 0, 50, 0));
    WaitIdle();
    EXPECT_EQ(v.GetWidth(2), 15);

    // State 3: a CG surface and a text step.
    EXPECT_FALSE(v.AddConstructionCreateCGSurface("gone", 3));
    TakeLog();
    ASSERT_TRUE(v.AddConstructionCreateCGSurface("pic", 3));
    textsurface::CTextSurfaceProperty property(0, 16, 255, 255, 255, 0.0f, 0.0f, 0, 0, 0);
    EXPECT_TRUE(v.AddConstructionTextBlend(1, 2, "x", property, 3, 4, 3));
    ASSERT_TRUE(v.GetConstructionStep(1, step, 3));
    EXPECT_EQ(step.command, 7);
    EXPECT_EQ(step.charSpacing, 3);
    // States outside the slots reach nothing.
    EXPECT_FALSE(v.ClearConstruction(4));
    EXPECT_FALSE(v.BuildConstruction(-1));
    EXPECT_EQ(v.GetConstructionProcessCount(7), 0);

    // The part saves its construction sprites and loads them built.
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(v.GetParts().Save(maker));
    const std::vector<uint8_t> image = maker.GetVector();
    const auto d = map->GetOrCreateComponent(2);
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(View(d).GetParts().Load(48, reader));
    EXPECT_EQ(View(d).GetType(2), 26);
    EXPECT_EQ(View(d).GetConstructionProcessCount(1), 9);
    EXPECT_EQ(View(d).GetWidth(1), 40);
    EXPECT_EQ(View(d).GetWidth(2), 15);
    fileimage::CFileImageMaker again;
    ASSERT_TRUE(View(d).GetParts().Save(again));
    EXPECT_EQ(again.GetVector(), image);
    std::string out;
    ASSERT_TRUE(View(d).DumpModel("", out, partsengine::SDumpContext{}));
    EXPECT_NE(out.find(Cp("手順列表")), std::string::npos);
    WaitIdle();
}

}  // namespace
}  // namespace constructiontest
