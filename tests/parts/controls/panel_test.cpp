// The panel: its model's defaults, setters, save image with every prefix,
// dump and EX read; the picture built through the construction cache and
// read back pixel by pixel (colour, alpha bands cut to the panel, corners
// under two bands), the clip surface, a size without area, growth and the
// origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_fixture.h"
#include "parts/controls/panel_view.h"
#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/sprites/construction_sprite.h"
#include "support/fake_main_system.h"

namespace controlstest {
namespace {

using partsengine::CGUIComponent;
using partsengine::CGUIPanelModel;
using partsengine::CGUIPanelView;
using testsupport::Cp;

// Covers the panel at two levels. The model tests work on a bare model and compare its saved
// bytes, here turned into a vector so that whole images can be matched. The view tests put a panel
// on a component, change its model, call Update and read the pixels of the picture that Update
// built. The model's changed flag links the two: setters and loads raise it, Update clears it, so
// pixels are read only after an Update.
std::vector<uint8_t> Saved(const CGUIPanelModel& model) {
    fileimage::CFileImageMaker maker;
    EXPECT_TRUE(model.Save(maker));
    return maker.GetVector();
}

TEST(PanelModel, SettersImageAndPrefixes) {
    CGUIPanelModel m;
    // Ten four-byte numbers, low byte first: 200, 0, 0, 0 is 200. The size comes first, then four
    // colour parts and four bands, 40 bytes in all.
    EXPECT_EQ(Saved(m), (std::vector<uint8_t>{200, 0, 0, 0, 200, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0,
                                              255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Lowered by hand so that the next three calls, which pass the values already held, can show
    // that they leave it down.
    m.changed = false;
    m.SetSize(200, 200);
    m.SetColor(220, 220, 220, 255);
    m.SetGradationTop(0);
    EXPECT_FALSE(m.changed);
    // The stored band is 0 before and after, yet the flag goes up: a raised flag does not prove
    // that a value moved.
    m.SetGradationTop(-4);
    EXPECT_EQ(m.gradationTop, 0) << "a band below 1 is none";
    EXPECT_TRUE(m.changed);
    m.SetGradationBottom(3);
    m.SetGradationLeft(4);
    m.SetGradationRight(5);
    // A negative width is stored as it is. It also differs from the default 200, so the cut images
    // below show whether the width was read.
    m.SetSize(-1, 7);
    m.SetColor(1, 2, 3, 300);
    const std::vector<uint8_t> image = Saved(m);
    ASSERT_EQ(image.size(), 40u);
    CGUIPanelModel back;
    back.changed = false;
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(back.Load(reader));
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(Saved(back), image);
    // Each cut fails, even one that ends inside a number: with 7 bytes the width is complete and
    // the height lacks its last byte.
    for (size_t n = 0; n < image.size(); ++n) {
        CGUIPanelModel cut;
        fileimage::CFileImageAnalyser r(image.data(), n);
        EXPECT_FALSE(cut.Load(r)) << n;
        // What was read stays; the rest keeps its defaults.
        EXPECT_EQ(cut.width, n >= 4 ? -1 : 200) << n;
        // The right band is the last number and was saved as 5, so no cut image holds all of it.
        EXPECT_EQ(cut.gradationRight, 0) << n;
    }
}

TEST(PanelModel, DumpAndEX) {
    CGUIPanelModel m;
    // The third place in the dumped list is the left band; the order is top, bottom, left, right.
    m.SetGradationLeft(6);
    std::string out;
    ASSERT_TRUE(m.DumpText("\t", out));
    std::string utf8;
    ASSERT_TRUE(platform::text::CodePageToUtf8(out, utf8));
    EXPECT_EQ(utf8, "\t尺寸 = [200, 200]\r\n\t色 = [220, 220, 220, 255]\r\n\tアルファグラデーション = [0, 0, 6, 0]\r\n");

    // The source leaves out the colour and gives two of the four bands. Both reset what the model
    // held: the left band goes from 6 to 0, not kept.
    const std::string cp = Cp("P\n* 尺寸 = [30, 20]\n* アルファグラデーション = [1, 2]\n");
    const auto source = exfile::CreateTextEXReader(cp.data(), cp.size());
    m.changed = false;
    ASSERT_TRUE(m.ReadEX(common::CEXTreeReader(common::FindEXData(source, "P"))));
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(m.width, 30);
    EXPECT_EQ(m.height, 20);
    // Without a colour the panel is clear black.
    for (const int32_t c : m.color) EXPECT_EQ(c, 0);
    EXPECT_EQ(m.gradationTop, 1);
    EXPECT_EQ(m.gradationBottom, 2);
    EXPECT_EQ(m.gradationLeft, 0);
}

class PanelViewTest : public CControlFixture {
protected:
    void SetUp() override {
        CControlFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the map would be used after a failed setup.
        if (HasFatalFailure()) return;
        owner = map->GetOrCreateComponent(5);
        owner->CreateView(14, 1);
    }
    void TearDown() override {
        // Let go before the base class takes down what the component was created from.
        owner.reset();
        CControlFixture::TearDown();
    }
    CGUIPanelView& View() { return *owner->ViewAs<CGUIPanelView>(); }
    partsengine::CGUIPartsView& Picture() { return *View().Picture().ViewAs<partsengine::CGUIPartsView>(); }
    void Update(int32_t grow = 0) { View().Update(0, partsengine::SDrawState(), grow, grow); }
    // The built picture's pixels.
    common::CInterfacePtr<ISurface> Pixels() {
        // Gives an empty pointer when the picture's sprite is of another kind. Fetch the surface
        // again after an Update that changes the size.
        auto* sprite = dynamic_cast<partsengine::CConstructionSprite*>(Picture().GetParts().GetSprite(1));
        return sprite ? sprite->Surface().GetSurface() : common::CInterfacePtr<ISurface>();
    }

    std::shared_ptr<CGUIComponent> owner;
};

TEST_F(PanelViewTest, NewPanelIsALightGreyRectangleAndItsClipSurface) {
    Update();
    const common::CInterfacePtr<ISurface> pixels = Pixels();
    ASSERT_TRUE(pixels.IsValid());
    EXPECT_EQ(pixels->GetWidth(), 200);
    EXPECT_EQ(pixels->GetHeight(), 200);
    EXPECT_EQ(constructiontest::At(pixels.Get(), 199, 199), (constructiontest::Pixel{220, 220, 220, 255}));
    ASSERT_NE(View().GetSurface(), nullptr);
    EXPECT_EQ(View().GetSurface(), Picture().GetSurface());
    EXPECT_EQ(owner->GetClipSurface(), View().GetSurface());
    EXPECT_EQ(View().GetWidth(3), 200);
}

// The alpha each pixel should get: the fill's, multiplied by each band
// over it in turn (top, bottom, left, right), each band running between 0
// at the panel's edge and the colour's alpha.
int32_t ExpectedAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, const int32_t (&bands)[4]) {
    // Whole-number steps, cut toward zero: row 3 of an 8-row band up to 255 gives 765 / 8 = 95. As
    // i stays below n, a falling band ends above 0: the last of 6 rows gets 255 - 212 = 43. A band
    // of 0 never gets here, so n is not 0.
    const auto ramp = [](int32_t from, int32_t to, int64_t i, int64_t n) { return int32_t(from + i * (to - from) / n); };
    int32_t alpha = a;
    // For the 12 by 10 panel a top band of 50 becomes 10 and a right band of 90 becomes 12,
    // covering it whole.
    const int32_t top = std::min(bands[0], h), bottom = std::min(bands[1], h);
    const int32_t left = std::min(bands[2], w), right = std::min(bands[3], w);
    if (y < top) alpha = alpha * ramp(0, a, y, top) / 255;
    // The colour's alpha counts twice inside a band. With 200, the first row of the bottom band
    // has 200 * 200 / 255 = 156, a step down from the 200 above it. Each division drops its
    // remainder, so the order of the four bands can matter in the corners.
    if (y >= h - bottom) alpha = alpha * ramp(a, 0, y - (h - bottom), bottom) / 255;
    if (x < left) alpha = alpha * ramp(0, a, x, left) / 255;
    if (x >= w - right) alpha = alpha * ramp(a, 0, x - (w - right), right) / 255;
    return alpha;
}

TEST_F(PanelViewTest, BandsFadeTheEdgesPixelByPixel) {
    const struct {
        int32_t w, h, a;
        int32_t bands[4];
    } rows[] = {
        {40, 30, 255, {8, 6, 10, 5}},
        {40, 30, 200, {8, 6, 10, 5}},
        // Bands wider than the panel are cut to it.
        {12, 10, 255, {50, 0, 0, 90}},
    };
    // One view serves all rows, so each row sets every value; a band left out would carry over
    // from the row before.
    for (const auto& r : rows) {
        View().Model().SetSize(r.w, r.h);
        View().Model().SetColor(10, 20, 30, r.a);
        View().Model().SetGradationTop(r.bands[0]);
        View().Model().SetGradationBottom(r.bands[1]);
        View().Model().SetGradationLeft(r.bands[2]);
        View().Model().SetGradationRight(r.bands[3]);
        Update();
        const common::CInterfacePtr<ISurface> pixels = Pixels();
        ASSERT_TRUE(pixels.IsValid());
        ASSERT_EQ(pixels->GetWidth(), r.w);
        int32_t wrong = 0;
        for (int32_t y = 0; y < r.h; ++y)
            for (int32_t x = 0; x < r.w; ++x) {
                const constructiontest::Pixel p = constructiontest::At(pixels.Get(), x, y);
                const int32_t expected = ExpectedAlpha(x, y, r.w, r.h, r.a, r.bands);
                if (p[0] != 10 || p[1] != 20 || p[2] != 30 || p[3] != expected) {
                    // Only the first four wrong pixels are printed; the rest are just counted.
                    if (++wrong < 5) ADD_FAILURE() << r.w << "x" << r.h << " at " << x << "," << y << ": alpha "
                                                   << int(p[3]) << " for " << expected;
                }
            }
        EXPECT_EQ(wrong, 0);
        // The edges start at 0, the middle keeps the fill's alpha.
        EXPECT_EQ(constructiontest::At(pixels.Get(), r.w / 2, 0)[3], 0);
        // The small panel has no pixel outside its bands, and 20, 15 lies beyond it.
        if (r.w == 40) {
            EXPECT_EQ(constructiontest::At(pixels.Get(), 20, 15)[3], r.a);
        }
    }
}

TEST_F(PanelViewTest, NoAreaKeepsThePictureAndGrowthHasNoLimit) {
    View().Model().SetSize(30, 20);
    Update();
    const auto before = View().GetSurface();
    ASSERT_NE(before, nullptr);
    // A size without area still uses up the change: the flag is cleared and the old surface, the
    // same pointer, stays.
    View().Model().SetSize(0, 20);
    Update();
    EXPECT_FALSE(View().Model().changed);
    EXPECT_EQ(View().GetSurface(), before);
    EXPECT_EQ(Pixels()->GetWidth(), 30);
    // Growth is added to the model's size, not the picture's: 0 by 20 becomes 5 by 25.
    Update(5);
    EXPECT_EQ(View().Model().width, 5);
    EXPECT_EQ(Pixels()->GetWidth(), 5);
    EXPECT_EQ(Pixels()->GetHeight(), 25);
    // 5 - 30 leaves the model at -25, with no stop at 0, while the picture keeps its last valid
    // width.
    Update(-30);
    EXPECT_EQ(View().Model().width, -25);
    EXPECT_EQ(Pixels()->GetWidth(), 5);
}

TEST_F(PanelViewTest, PictureFollowsTheOriginAndTheOwner) {
    View().Model().SetSize(100, 40);
    // Origin 5 centres the picture: half of 100 by 40, negated, gives -50 and -20.
    owner->GetModel().OriginType = 5;
    owner->GetModel().SoundNames[3] = "click";
    owner->GetModel().Clickable = true;
    Update();
    EXPECT_EQ(View().Picture().GetModel().PosX, -50.0f);
    EXPECT_EQ(View().Picture().GetModel().PosY, -20.0f);
    EXPECT_EQ(View().Picture().GetModel().SoundNames[3], "click");
    EXPECT_TRUE(View().Picture().GetModel().Clickable);
    // Hidden: no placement.
    owner->GetModel().OriginType = 9;
    partsengine::SDrawState hidden;
    hidden.Visible = false;
    // Called directly because the helper passes a default draw state. The origin was changed just
    // before, so the old -50 shows that it was not applied.
    View().Update(0, hidden, 0, 0);
    EXPECT_EQ(View().Picture().GetModel().PosX, -50.0f);
}

}  // namespace
}  // namespace controlstest
