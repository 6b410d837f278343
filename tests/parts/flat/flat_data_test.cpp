// The flat data model on hand-built flats: name normalisation, lookups
// through stop motions and atlases, named keys and the info text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flat_fixture.h"
#include "parts/flat/flat_name.h"
#include "support/fake_main_system.h"

namespace {

using partsengine::CFlatData;
using partsengine::CFlatKeyDataScript;
using partsengine::CFlatLayerData;
using partsengine::CFlatStopMotionData;
using partsengine::CFlatTimeLineData;
using partsengine::NormaliseFlatName;
using partsengine::SFlatRect;
using testsupport::Cp;

// Fixture of helpers that build the pieces a hand-made flat is filled with. Pictures go through
// the real encoder and decoder, so their size and alpha come from a decoded file; stop motions and
// script layers are set up field by field, with no flat file read.
class FlatData : public flattest::PictureModules {
protected:
    // Decodes from a local copy, because the argument is const while the buffer handed to Decode
    // is not. A failed decode is recorded as a test failure but does not end the test: the invalid
    // pointer is still returned.
    common::CInterfacePtr<ICGSurface> Picture(const std::vector<uint8_t>& file) {
        std::vector<uint8_t> bytes = file;
        common::CInterfacePtr<ICGSurface> cg(decodecg::GetDecodeCG()->Decode(bytes.data(), int32_t(bytes.size())));
        EXPECT_TRUE(cg.IsValid());
        return cg;
    }
    // With an alpha map.
    common::CInterfacePtr<ICGSurface> PNGPicture(int32_t width, int32_t height) {
        return Picture(cgtools::WritePNG(cgtools::MakePattern(width, height)));
    }
    // Without one.
    common::CInterfacePtr<ICGSurface> BMPPicture(int32_t width, int32_t height) {
        return Picture(cgtools::WriteBMP(cgtools::MakePattern(width, height)));
    }

    // Sets the base name and nothing else, which is all the size lookups below need. The base is
    // not checked here, so a test can name a picture, another stop motion or the stop motion
    // itself.
    static std::shared_ptr<CFlatStopMotionData> StopMotion(const std::string& base) {
        auto stop = std::make_shared<CFlatStopMotionData>();
        stop->BaseName = base;
        return stop;
    }

    // Builds a layer of kind 5 from frame and name pairs. The frames may come in any order, as in
    // {30, 20, 4} below, but SetScriptKeys has to accept them.
    static std::shared_ptr<CFlatLayerData> ScriptLayer(std::vector<std::pair<int32_t, std::string>> keys) {
        auto layer = std::make_shared<CFlatLayerData>();
        layer->Kind = 5;
        std::vector<std::pair<int32_t, std::shared_ptr<CFlatKeyDataScript>>> made;
        for (auto& [frame, name] : keys) {
            auto key = std::make_shared<CFlatKeyDataScript>();
            key->Name = name;
            made.emplace_back(frame, std::move(key));
        }
        EXPECT_TRUE(layer->SetScriptKeys(std::move(made)));
        return layer;
    }
};

// The scan has to step over two-byte characters whole. In "\x81/x/y" the byte 0x81 takes the first
// "/" as its second half, so only the later "/" turns into a backslash. A plain byte-wise replace
// would damage such names.
TEST_F(FlatData, NormalisationTurnsSlashesButNotTrailBytes) {
    struct SCase {
        std::string name;
        std::string normal;
    };
    const SCase cases[] = {
        {"a/b/c", "a\\b\\c"},
        {"a\\b", "a\\b"},
        {"\x81/x/y", "\x81/x\\y"},          // "/" as the second byte of a character
        {"x\x82\x5C/", "x\x82\x5C\\"},      // a character ending in a backslash byte
        {"end\x81", "end\x81"},             // a lead byte without its trail
        {"", ""},
    };
    for (const SCase& c : cases) EXPECT_EQ(NormaliseFlatName(c.name), c.normal) << c.name;
}

TEST_F(FlatData, LookupsNormaliseTheAskedName) {
    CFlatData flat;
    ASSERT_TRUE(flat.AddCG("fx\\spark", PNGPicture(4, 2), 0));
    // This slash is the second byte of a character, so it is stored unchanged. Asking with a
    // backslash in its place names a different character, and that lookup has to miss.
    ASSERT_TRUE(flat.AddCG("\x81/z", PNGPicture(2, 2), 0));
    ASSERT_TRUE(flat.AddSound("se\\hit", common::CInterfacePtr<IMemory>(new common::CIMemory("ab", 2))));
    ASSERT_TRUE(flat.AddTimeLine("tl\\a", std::make_shared<CFlatTimeLineData>()));
    ASSERT_TRUE(flat.AddStopMotion("sm\\a", StopMotion("fx\\spark")));
    ASSERT_TRUE(flat.AddEmitter("em\\a", std::make_shared<partsengine::CFlatEmitterData>()));

    EXPECT_TRUE(flat.HasCG("fx/spark"));
    EXPECT_TRUE(flat.HasCG("\x81/z"));
    EXPECT_FALSE(flat.HasCG("\x81\\z"));
    EXPECT_NE(flat.GetSound("se/hit"), nullptr);
    EXPECT_TRUE(flat.HasTimeLine("tl/a"));
    EXPECT_TRUE(flat.HasStopMotion("sm/a"));
    EXPECT_TRUE(flat.HasEmitter("em/a"));
    // Names compare byte for byte: case counts.
    EXPECT_FALSE(flat.HasCG("FX/spark"));
    // An unknown name gives a null result for every kind of entry; callers have to check for it.
    EXPECT_EQ(flat.GetCG("missing"), nullptr);
    EXPECT_EQ(flat.GetSound("missing"), nullptr);
    EXPECT_FALSE(flat.GetTimeLine("missing"));
    EXPECT_FALSE(flat.GetStopMotion("missing"));
    EXPECT_FALSE(flat.GetEmitter("missing"));
}

TEST_F(FlatData, AnAtlasRegionComesBeforeACGOfTheSameName) {
    CFlatData flat;
    const auto atlas = PNGPicture(8, 8);
    ASSERT_TRUE(flat.AddCG("icon", PNGPicture(2, 2), 0));
    // The name is already taken by a CG, yet the atlas entry is accepted. The region is x 1, y 2,
    // width 3, height 4, so the size below must be 3 x 4, neither the atlas's 8 x 8 nor the CG's 2
    // x 2.
    ASSERT_TRUE(flat.AddAtlasEntry("icon", atlas, {1, 2, 3, 4}));
    EXPECT_EQ(flat.GetCG("icon"), atlas.Get());
    int32_t w = -1, h = -1;
    flat.GetCGSize("icon", w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    // The old content shows that the list is replaced, not appended to. The shared name is then
    // listed twice, once for the CG and once for the atlas region.
    std::vector<std::string> names = {"stale"};
    flat.GetCGNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"icon", "icon"}));
}

// A size lookup tries the name as a picture first, then as a stop motion whose base is tried as a
// picture. "runner" leads to "run0" and gets the region's 7 x 9, not the atlas's 16 x 16. Stopping
// after one step is what keeps "self" from looping.
TEST_F(FlatData, PictureSizesThroughOneStopMotion) {
    CFlatData flat;
    ASSERT_TRUE(flat.AddCG("walk0", PNGPicture(6, 5), 0));
    ASSERT_TRUE(flat.AddAtlasEntry("run0", PNGPicture(16, 16), {0, 0, 7, 9}));
    ASSERT_TRUE(flat.AddStopMotion("walk", StopMotion("walk0")));
    ASSERT_TRUE(flat.AddStopMotion("runner", StopMotion("run0")));
    ASSERT_TRUE(flat.AddStopMotion("self", StopMotion("self")));
    ASSERT_TRUE(flat.AddStopMotion("chain", StopMotion("walk")));
    struct SCase {
        const char* name;
        int32_t width;
        int32_t height;
    };
    const SCase cases[] = {
        {"walk0", 6, 5}, {"walk", 6, 5}, {"run0", 7, 9}, {"runner", 7, 9}, {"missing", 0, 0},
        {"self", 0, 0},   // its base is its own name: one step, then nothing
        {"chain", 0, 0},  // a stop motion of a stop motion: only one step is taken
    };
    for (const SCase& c : cases) {
        // Starting from -1 shows that a failed lookup writes 0 to both values and does not leave
        // them untouched.
        int32_t w = -1, h = -1;
        flat.GetCGSize(c.name, w, h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
}

TEST_F(FlatData, NamedKeysComeFromTheEarlierLayer) {
    CFlatData flat;
    EXPECT_EQ(flat.FindNamedKey("a"), -1);  // no timeline
    flat.TimeLine = std::make_shared<CFlatTimeLineData>();
    auto sound = std::make_shared<CFlatLayerData>();
    partsengine::MakeRootSoundLayer(*sound);
    // Layer order outranks frame order. "b" sits on frame 8 in the second layer and on frame 1 in
    // the third, and the answer is 8. The sound layer in front has no named keys and is passed
    // over.
    flat.TimeLine->Layers = {sound, ScriptLayer({{8, "b"}, {5, "x"}}), ScriptLayer({{2, "a"}, {1, "b"}}),
                             ScriptLayer({{30, "a"}, {20, "a"}, {4, ""}})};
    EXPECT_EQ(flat.FindNamedKey("a"), 2);
    EXPECT_EQ(flat.FindNamedKey("b"), 8);
    EXPECT_EQ(flat.FindNamedKey("x"), 5);
    EXPECT_EQ(flat.FindNamedKey("none"), -1);
    // Keys without a name never match, and names compare in full.
    EXPECT_EQ(flat.FindNamedKey(""), -1);
    // This name is two bytes long, an "a" and a zero byte. A comparison that stopped at the zero
    // would wrongly find "a".
    EXPECT_EQ(flat.FindNamedKey(std::string("a\0", 2)), -1);
    // Within a layer, the earliest frame of the name.
    EXPECT_EQ(flat.TimeLine->Layers[3]->FindNamedKey("a"), 20);
    EXPECT_EQ(sound->FindNamedKey("a"), -1);
}

TEST_F(FlatData, KeysBelongToTheirLayerKind) {
    CFlatLayerData layer;
    ASSERT_TRUE(layer.SetSoundKeys({4, 2}));
    // Two keys on one frame are refused, and the refusal leaves the earlier keys in place: frames
    // 2 and 4 are still found below.
    EXPECT_FALSE(layer.SetSoundKeys({1, 1}));
    layer.Kind = 4;
    EXPECT_TRUE(layer.GetSoundKey(2));
    EXPECT_TRUE(layer.GetSoundKey(4));
    EXPECT_FALSE(layer.GetSoundKey(3));
    // The stored keys are untouched; the change of kind alone makes the sound lookup answer no.
    layer.Kind = 5;
    EXPECT_FALSE(layer.GetSoundKey(2));
}

// The one CG of 100 x 50 without mipmaps takes 128 x 64 x 4 bytes = 32 kb;
// a mipmapped 4 x 4 picture half as much again of 4 x 4 x 4 bytes.
TEST_F(FlatData, InfoTextIsBuiltOnceInTheGameCodePage) {
    // Everything the text reports has to be set before the first GetInfoText call, because that
    // call fixes the text.
    CFlatData flat;
    flat.Fps = 24;
    flat.ViewWidth = 800;
    flat.ViewHeight = 600;
    flat.CameraDistance = 12.5f;
    // With the view 800 pixels wide, 4 metres give the 200 pixels per metre in the expected text.
    flat.ViewWidthMetres = 4.0f;
    flat.PartWidth = 300;
    flat.PartHeight = 200;
    flat.TimeLine = std::make_shared<CFlatTimeLineData>();
    flat.TimeLine->EndFrame = 9;
    const auto bg = BMPPicture(100, 50);
    ASSERT_FALSE(bg->HasAlpha());
    ASSERT_TRUE(flat.AddCG("bg", bg, 0));
    ASSERT_TRUE(flat.AddCG("fx", PNGPicture(4, 4), 1));
    // Atlas regions are not counted as textures: the text reports two, and their 32 kb and 0.09375
    // kb (96 bytes) add up to 32.09375 kb.
    ASSERT_TRUE(flat.AddAtlasEntry("region", PNGPicture(64, 64), {0, 0, 1, 1}));
    // A sound with an empty name is still a sound: it counts towards the two in the text and
    // appears in the name list at the end.
    ASSERT_TRUE(flat.AddSound("", common::CInterfacePtr<IMemory>(new common::CIMemory("a", 1))));
    ASSERT_TRUE(flat.AddSound("se", common::CInterfacePtr<IMemory>(new common::CIMemory("b", 1))));

    const std::string expected = Cp(
        "FPS\n > 24\n\n"
        "ビュー尺寸 (px)\n > [800, 600]\n\n"
        "カメラからの距離 (m)\n > 12.500000\n\n"
        "１ｍのピクセル数\n > 200.000000\n\n"
        "组件としての尺寸 (px)\n > [300, 200]\n\n"
        "结束フレーム\n > 9\n\n"
        "声音数\n > 2\n\n"
        "テクスチャ数\n > 2张 32.093750 kb\n\n"
        " >> bg [100 x 50]\n >> α地图なし ミップ地图なし\n >> 32.000000 kb\n\n"
        " >> fx [4 x 4]\n >> α地图有 ミップ地图有\n >> 0.093750 kb\n\n");
    EXPECT_EQ(flat.GetInfoText(), expected);
    // Kept: what changes afterwards does not show.
    flat.Fps = 60;
    // Only the text is frozen. The flat itself still takes the new sound, as the name list below
    // shows in order of adding.
    ASSERT_TRUE(flat.AddSound("more", common::CInterfacePtr<IMemory>(new common::CIMemory("c", 1))));
    EXPECT_EQ(flat.GetInfoText(), expected);
    std::vector<std::string> sounds = {"stale"};
    flat.GetSoundNames(sounds);
    EXPECT_EQ(sounds, (std::vector<std::string>{"", "se", "more"}));
}

// With no timeline the end frame reads -1, and the lone atlas region leaves the texture count at
// 0. Only the end of the text is compared, so the default view values in front of it do not matter
// here.
TEST_F(FlatData, InfoTextOfAFlatWithoutCGsEndsWithTheTextureLine) {
    CFlatData flat;
    ASSERT_TRUE(flat.AddAtlasEntry("region", PNGPicture(4, 4), {0, 0, 1, 1}));
    const std::string text = flat.GetInfoText();
    const std::string tail = Cp("结束フレーム\n > -1\n\n声音数\n > 0\n\nテクスチャ数\n > 0张 0.000000 kb\n\n");
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
