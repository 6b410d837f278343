// The first picture's scene, shared by the headless frame test and the one
// in a real window under Xvfb: the CG archive's members, the parts made
// through the parts view's accessors on a registry map, their draw states
// composed from their models as the component update does (the parts of it
// these parts use), the views drawn and their sprites handed to the sprite
// engine, and the points of the frame with the colour each must show.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parts/core/draw_state.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/sprites/parts_view.h"
#include "sprites_fixture.h"

namespace spritestest {

using FrameRgba = std::array<uint8_t, 4>;

// Two different scene colours are at least 200 apart in some channel, so the small tolerance of
// the comparison can't take one for another. Red against blue, for example, differs by 200 in both
// red and blue.
inline constexpr FrameRgba kSceneRed{220, 20, 20, 255};
inline constexpr FrameRgba kSceneBlue{20, 20, 220, 255};
inline constexpr FrameRgba kSceneGreen{20, 220, 20, 255};
inline constexpr FrameRgba kSceneWhite{250, 250, 250, 255};
inline constexpr FrameRgba kSceneBlack{0, 0, 0, 255};
inline constexpr FrameRgba kSceneCyan{20, 220, 220, 255};

// One point of the frame, in pixels from its top-left corner. A test reading a whole screen has to
// add the window's position first.
struct SSceneProbe {
    const char* what;
    int32_t x, y;
    FrameRgba colour;
};

// The archive must be loaded before Build, since the parts find their CGs by name. After that,
// HandOver runs once for each frame, and Probes gives the colours that frame must show.
class CFirstPictureScene {
public:
    // Red and blue halves, left-right or top-bottom.
    static cgtools::SPixels Duo(int32_t width, int32_t height, bool leftRight) {
        return MakePixels(width, height, [=](int32_t x, int32_t y) {
            const bool first = leftRight ? x < width / 2 : y < height / 2;
            return first ? kSceneRed : kSceneBlue;
        });
    }

    // A QNT, PNGs with and without alpha and a PCF with margins.
    static std::vector<std::pair<std::string, Bytes>> Archive() {
        // Four bands of 16 pixels, so x / 16 runs from 0 to 3. A width above 64 would index past
        // the colour table.
        const cgtools::SPixels bands = MakePixels(64, 32, [](int32_t x, int32_t) {
            const FrameRgba colours[] = {kSceneRed, kSceneGreen, kSceneBlue, kSceneWhite};
            return colours[x / 16];
        });
        // Both halves have the same colour and differ only in alpha: columns 0 to 19 are opaque,
        // 20 to 39 fully transparent. Used as a clipper, it can therefore cut by alpha alone.
        const cgtools::SPixels halfAlpha =
            MakePixels(40, 20, [](int32_t x, int32_t) { return FrameRgba{200, 10, 10, uint8_t(x < 20 ? 255 : 0)}; });
        // The framed CG's sizes must add up: 3 + 95 + 2 = 100 across and 1 + 47 + 2 = 50 down, so
        // its content starts 3 pixels right of and 1 pixel below the part's corner.
        return {{"duo.png", cgtools::WritePNG(Duo(64, 32, true))},
                {"tb.png", cgtools::WritePNG(Duo(32, 64, false))},
                {"bands.png", cgtools::WritePNG(bands)},
                {"white.png", cgtools::WritePNG(Solid(32, 32, kSceneWhite))},
                {"green.png", cgtools::WritePNG(Solid(40, 20, kSceneGreen))},
                {"half.png", cgtools::WritePNG(halfAlpha)},
                {"glass.png", cgtools::WritePNG(Solid(32, 32, {250, 250, 250, 128}))},
                {"pic.qnt", cgtools::WriteQNT(Solid(32, 32, kSceneCyan))},
                {"framed", PaddedCG("framed", 100, 50, 3, 1, 2, 2, Solid(95, 47, {230, 230, 20, 255}))}};
    }

    explicit CFirstPictureScene(partsengine::CPartsListMap& map) : m_map(map) {}

    // The view is dereferenced unchecked, so the component must already have a parts view, which
    // means that view is registered before the map makes parts.
    static partsengine::CGUIPartsView& View(const std::shared_ptr<partsengine::CGUIComponent>& c) {
        return *c->ViewAs<partsengine::CGUIPartsView>();
    }

    // A part with the CG at (x, y), drawn in the order made; null when the
    // CG does not load.
    std::shared_ptr<partsengine::CGUIComponent> Part(int32_t number, const std::string& cg, float x, float y,
                                                     int32_t origin = 1) {
        auto c = m_map.GetOrCreateComponent(number);
        c->GetModel().PosX = x;
        c->GetModel().PosY = y;
        // Origins count like a numeric keypad turned upside down: 1 is the top-left corner, 5 the
        // centre, 9 the bottom-right. The 64x32 CG at (200, 56) with origin 5 covers x 168 to 231
        // and y 40 to 71.
        c->GetModel().OriginType = uint8_t(origin);
        // An empty name makes a part without a CG and is no failure. When a named CG fails, the
        // part stays in the map but never reaches the shown list, so it isn't drawn.
        if (!cg.empty() && !View(c).SetCG(cg, 0, 1)) return nullptr;
        shown.push_back(c);
        return c;
    }

    // Every part of the first picture; false when one could not be made as
    // meant. The missing CG's SetCG must fail (and log).
    bool Build() {
        bool ok = Part(1, "duo", 40, 40, 1) && Part(2, "duo", 200, 56, 5) && Part(3, "duo", 360, 72, 9);
        if (!ok) return false;
        const auto mirroredLR = Part(4, "duo", 500, 40);
        const auto mirroredTB = Part(5, "tb", 700, 104);
        const auto area = Part(6, "bands", 800, 40);
        const auto tinted = Part(7, "white", 900, 40);
        const auto clipped = Part(8, "white", 1000, 40);
        const auto clipper = Part(9, "half", 1100, 40);
        const auto masked = Part(10, "green", 1100, 40);
        const auto turned = Part(11, "duo", 100, 200, 5);
        const auto clicked = Part(12, "white", 220, 200);
        const auto hidden = Part(13, "duo", 400, 200);
        const auto missing = Part(14, "", 500, 200);
        if (!mirroredLR || !mirroredTB || !area || !tinted || !clipped || !clipper || !masked || !turned || !clicked ||
            !hidden || !missing)
            return false;
        // Mirroring turns the picture about its origin point, so the part ends up on the other
        // side of its position. At x 500 it covers 436 to 499 with blue on the left, and the part
        // at y 104 covers 40 to 103 with blue on top.
        mirroredLR->GetModel().ReverseLR = true;
        mirroredTB->GetModel().ReverseTB = true;
        // The area takes columns 16 to 47 of the bands, which are the green and the blue one. They
        // are drawn from x 800, so nothing shows from 832 on.
        ok &= View(area).SetCGSurfaceArea(16, 0, 32, 32, 1);
        tinted->GetModel().MulColorR = 128;
        tinted->GetModel().MulColorB = 64;
        tinted->GetModel().Alpha = 128;
        // The clip is given in frame coordinates, not relative to the part. It leaves x 1008 to
        // 1023 and y 48 to 63 of a part covering 1000 to 1031 and 40 to 71.
        clipped->GetModel().ClipEnable = true;
        clipped->GetModel().ClipX = 1008;
        clipped->GetModel().ClipY = 48;
        clipped->GetModel().ClipWidth = 16;
        clipped->GetModel().ClipHeight = 16;
        // This is the clipper's part number, not its place in the shown list. Both parts are 40x20
        // at the same position, so the green survives only over the opaque half, x 1100 to 1119.
        masked->GetModel().AlphaClipper = 9;
        // A quarter turn about the centre makes the 64x32 picture 32 wide and 64 high, covering x
        // 84 to 115 and y 168 to 231, with the red end on top.
        turned->GetModel().AngleZ = 90.0f;
        // State 1 keeps the white CG and state 2 gets the green one, so the colour on screen tells
        // which state was drawn. Reading the state back makes a change that didn't take fail here
        // rather than as a wrong colour later.
        ok &= View(clicked).SetCG("green", 0, 2);
        clicked->GetModel().Clickable = true;
        View(clicked).SetState(2);
        ok &= View(clicked).GetState() == 2;
        hidden->GetModel().Show = false;
        ok &= !View(missing).SetCG("nothing", 0, 1);
        ok = ok && Part(15, "framed", 700, 200) && Part(16, "glass", 850, 200) && Part(17, "pic", 950, 200);
        return ok;
    }

    // The draw state from the parent's and the model.
    static void Compose(partsengine::CGUIComponent& c) {
        const partsengine::CGUIModel& m = c.GetModel();
        const std::shared_ptr<partsengine::CGUIComponent> parent = c.GetParent();
        // The parent's state is copied as it stands, so a parent must be composed before its
        // children. A part without a parent starts from a default state.
        partsengine::SDrawState state = parent ? parent->GetDrawState() : partsengine::SDrawState{};
        partsengine::SComposeValues v;
        v.x = m.PosX;
        v.y = m.PosY;
        v.originType = m.OriginType;
        v.reverseLR = m.ReverseLR;
        v.reverseTB = m.ReverseTB;
        v.angleZ = m.AngleZ;
        v.alpha = m.Alpha;
        v.mulColorR = m.MulColorR;
        v.mulColorG = m.MulColorG;
        v.mulColorB = m.MulColorB;
        v.visible = m.Show;
        std::shared_ptr<partsengine::CGUIComponent> clipper;
        // Number 0 means no clipper. Part 9 precedes part 10 in the shown list, so the clipper's
        // own draw state is already composed when it is used here.
        if (m.AlphaClipper) clipper = c.GetMap()->GetOrCreateComponent(m.AlphaClipper);
        partsengine::ComposeDrawState(state, v, clipper);
        // Intersecting after the composition can only narrow a clip taken over from the parent,
        // never widen it.
        if (m.ClipEnable) state.IntersectClip(common::CRect(m.ClipX, m.ClipY, m.ClipWidth, m.ClipHeight));
        c.GetDrawState() = state;
    }

    // The views drawn and the shown sprites handed to the sprite engine.
    void HandOver() {
        for (const auto& c : shown) {
            Compose(*c);
            c->GetView()->Update(16, c->GetDrawState(), 0, 0);
        }
        // A second loop, so that every view is updated before the first one hands over its
        // sprites. The list is only there for the call and isn't read afterwards.
        std::vector<partsengine::CLLParts*> none;
        for (const auto& c : shown) c->GetView()->CollectParts(none, false);
    }

    static std::vector<SSceneProbe> Probes() {
        // Expected blends over black, where the background adds nothing. White 250 times 128/255
        // for the colour and again for alpha gives red 63; green has alpha only and gives 125;
        // blue, with 64/255, gives 31.
        const float mulR = 250.0f * 128 / 255, mulB = 250.0f * 64 / 255, a = 128.0f / 255;
        const auto level = [](float v) { return uint8_t(std::lround(v)); };
        return {
            {"origin 1, left", 50, 56, kSceneRed},
            {"origin 1, right", 94, 56, kSceneBlue},
            {"origin 1, outside", 106, 56, kSceneBlack},
            {"origin 5, left", 172, 44, kSceneRed},
            {"origin 5, right", 228, 68, kSceneBlue},
            {"origin 5, past the top", 200, 38, kSceneBlack},
            {"origin 9, left", 300, 44, kSceneRed},
            {"origin 9, right", 356, 68, kSceneBlue},
            {"origin 9, past the bottom", 330, 74, kSceneBlack},
            {"mirrored left-right, left", 440, 56, kSceneBlue},
            {"mirrored left-right, right", 496, 56, kSceneRed},
            {"mirrored top-bottom, top", 716, 46, kSceneBlue},
            {"mirrored top-bottom, bottom", 716, 100, kSceneRed},
            {"show area, first band", 806, 56, kSceneGreen},
            {"show area, second band", 826, 56, kSceneBlue},
            {"show area, past it", 836, 56, kSceneBlack},
            {"multiply colour and alpha", 916, 56, {level(mulR * a), level(250 * a), level(mulB * a), 255}},
            {"inside the clip", 1016, 56, kSceneWhite},
            {"left of the clip", 1004, 56, kSceneBlack},
            {"below the clip", 1016, 68, kSceneBlack},
            {"under the clipper's pixels", 1105, 50, kSceneGreen},
            {"outside the clipper's pixels", 1130, 50, kSceneBlack},
            {"turned: one end", 100, 174, kSceneRed},
            {"turned: the other end", 100, 226, kSceneBlue},
            {"turned: past its new width", 80, 200, kSceneBlack},
            {"state 2 of a clickable part", 230, 210, kSceneGreen},
            {"hidden part", 410, 210, kSceneBlack},
            {"missing CG", 510, 210, kSceneBlack},
            {"PCF content", 750, 225, {230, 230, 20, 255}},
            {"PCF left margin", 701, 225, kSceneBlack},
            {"PCF top margin", 750, 200, kSceneBlack},
            {"PNG with alpha", 866, 216, {level(250 * a), level(250 * a), level(250 * a), 255}},
            {"QNT", 966, 216, kSceneCyan},
        };
    }

    // Kept in the order made, which is also the order of composing and handing over.
    std::vector<std::shared_ptr<partsengine::CGUIComponent>> shown;

private:
    // Not owned: the map must outlive the scene.
    partsengine::CPartsListMap& m_map;
};

// Colour channels within the tolerance (alpha not compared).
inline bool SceneColourNear(const FrameRgba& actual, const FrameRgba& expected, int tolerance = 2) {
    // The limit itself still passes: with a tolerance of 2, 218 matches 220 and 217 doesn't.
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) return false;
    return true;
}

}  // namespace spritestest
