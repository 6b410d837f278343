// The FLAT reader against files from our writer: every version's layout with
// both headers, the edge cases of the format, and what it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "flat_fixture.h"
#include "parts/flat/flat_name.h"
#include "parts/flat/flat_texts.h"

namespace {

using flattest::PNG;
using flattest::ReadNew;
using flattest::SampleKey;
using flattools::CFlatWriter;
using flattools::SLayerSpec;
using flattools::STimeLineSpec;
using partsengine::CFlatData;
using partsengine::SFlatKeyFrame;

// Adds nothing to PictureModules; it only gives these tests a suite name of their own. They do
// lean on that base for the picture decoder, which one test below takes away again.
class FlatReader : public flattest::PictureModules {};

// The key the reader must give for SampleKey(n) in a file of that version.
void ExpectSampleKey(const SFlatKeyFrame& k, int n, int32_t version) {
    // The number n shifts some of the fields, so a key read from the wrong place is told from its
    // neighbour: key 0 has OriginX 11, key 2 has 13. The trace names key and version, because this
    // function runs many times within one test.
    SCOPED_TRACE("key " + std::to_string(n) + " of version " + std::to_string(version));
    // Below version 5 positions are whole numbers.
    EXPECT_EQ(k.X, 10.0f + float(n));
    EXPECT_EQ(k.Y, -20.0f - float(n));
    // Exact comparison is right for these floats: the values are sums of halves and quarters,
    // which a float holds without rounding.
    EXPECT_EQ(k.ScaleX, 1.5f + float(n));
    EXPECT_EQ(k.ScaleY, 0.25f);
    EXPECT_EQ(k.RotateX, 30.0f);
    EXPECT_EQ(k.RotateY, 45.0f + float(n));
    EXPECT_EQ(k.RotateZ, -90.0f);
    EXPECT_EQ(k.AddColor, (std::array<int32_t, 3>{1, 2, 3 + n}));
    EXPECT_EQ(k.MulColor, (std::array<int32_t, 3>{200, 100 + n, 50}));
    EXPECT_EQ(k.Alpha, 128 + n);
    EXPECT_EQ(k.Area.x, 4);
    EXPECT_EQ(k.Area.y, 5);
    EXPECT_EQ(k.Area.width, 6 + n);
    EXPECT_EQ(k.Area.height, 7);
    EXPECT_EQ(k.Filter, 2);
    // The expected value changes at version 9: files from then on give 0, older ones 1.
    EXPECT_EQ(k.TextureFiltering, version >= 9 ? 0 : 1);
    EXPECT_EQ(k.OriginX, 11 + n);
    EXPECT_EQ(k.OriginY, 12);
    // OriginMode 5 comes back from version 8 on. Older versions give 1 for the same sample key.
    EXPECT_EQ(k.OriginMode, version >= 8 ? 5 : 1);
    EXPECT_TRUE(k.FlipVertical);
    EXPECT_FALSE(k.FlipHorizontal);
    EXPECT_TRUE(k.Text.empty());
}

// Checks the sample emitter field by field. Where the expected value depends on v, older versions
// give a fixed value in place of the one in the sample, so each condition here marks the version
// from which that value comes through.
void ExpectSampleEmitter(const partsengine::CFlatEmitterData& e, int32_t v) {
    SCOPED_TRACE("emitter of version " + std::to_string(v));
    EXPECT_EQ(e.PictureName, "spark");
    EXPECT_EQ(e.Anchor, v >= 1 ? 7 : 5);
    EXPECT_EQ(e.Shape, 2);
    EXPECT_EQ(e.ShapeSizeA, 3.5f);
    EXPECT_EQ(e.ShapeSizeB, 4.5f);
    EXPECT_EQ(e.Count, 40);
    EXPECT_EQ(e.Life, 50);
    EXPECT_EQ(e.ScaleStart, 1.0f);
    EXPECT_EQ(e.ScaleEnd, 2.0f);
    EXPECT_EQ(e.ScaleXStart, 3.0f);
    EXPECT_EQ(e.ScaleXEnd, 4.0f);
    EXPECT_EQ(e.ScaleYStart, 5.0f);
    EXPECT_EQ(e.ScaleYEnd, 6.0f);
    // A factor that switches the range fields: 1 from version 1 on, 0 for version 0. So
    // ScaleStartRange is expected as 0.1 in version 1 and as 0 in version 0. Multiplying by 1 is
    // exact, so EXPECT_EQ still holds.
    const float r = v >= 1 ? 1.0f : 0.0f;
    EXPECT_EQ(e.ScaleStartRange, 0.1f * r);
    EXPECT_EQ(e.ScaleEndRange, 0.2f * r);
    EXPECT_EQ(e.ScaleXStartRange, 0.3f * r);
    EXPECT_EQ(e.ScaleXEndRange, 0.4f * r);
    EXPECT_EQ(e.ScaleYStartRange, 0.5f * r);
    EXPECT_EQ(e.ScaleYEndRange, 0.6f * r);
    // The shared range flags, here and for the rotation below, are set from version 6 on and false
    // before it.
    EXPECT_EQ(e.ScaleSharedRange, v >= 6);
    EXPECT_EQ(e.DirectionMode, 3);
    EXPECT_EQ(e.DirectionX, 0.5f);
    EXPECT_EQ(e.DirectionY, -0.5f);
    EXPECT_EQ(e.DirectionZ, 1.0f);
    EXPECT_EQ(e.Spread, 25.0f);
    EXPECT_EQ(e.ParentMode, 1);
    EXPECT_EQ(e.PositionMode, v >= 3 ? 4 : 2);
    EXPECT_EQ(e.InheritOrigin, v >= 10 ? 1 : 2);
    // From version 2 on the inherit flags differ among themselves, so two swapped flags show up.
    // Below version 2 they are all false. The same condition also governs SpeedRange and
    // AlignToDirection.
    const bool inherits = v >= 2;
    EXPECT_EQ(e.InheritAlpha, inherits);
    EXPECT_FALSE(e.InheritRotation);
    EXPECT_EQ(e.InheritScale, inherits);
    EXPECT_FALSE(e.InheritAddColor);
    EXPECT_EQ(e.InheritMulColor, inherits);
    EXPECT_EQ(e.InheritFilter, inherits);
    EXPECT_FALSE(e.InheritFlipHorizontal);
    EXPECT_EQ(e.InheritFlipVertical, inherits);
    EXPECT_EQ(e.Speed, 2.5f);
    EXPECT_EQ(e.Acceleration, -0.5f);
    EXPECT_EQ(e.EaseDistance, 8.0f);
    EXPECT_EQ(e.EaseExponent, 2.0f);
    EXPECT_EQ(e.SpeedRange, inherits ? 10.0f : 0.0f);
    EXPECT_TRUE(e.Gravity);
    EXPECT_EQ(e.Mass, 2.0f);
    EXPECT_EQ(e.AirResistance, 0.5f);
    EXPECT_EQ(e.AlignToDirection, inherits);
    EXPECT_EQ(e.RotateXStart, 1.0f);
    EXPECT_EQ(e.RotateXEnd, 2.0f);
    EXPECT_EQ(e.RotateYStart, 3.0f);
    EXPECT_EQ(e.RotateYEnd, 4.0f);
    EXPECT_EQ(e.RotateZStart, 5.0f);
    EXPECT_EQ(e.RotateZEnd, 6.0f);
    EXPECT_EQ(e.RotateXStartRange, 1.5f * r);
    EXPECT_EQ(e.RotateXEndRange, 2.5f * r);
    EXPECT_EQ(e.RotateYStartRange, 3.5f * r);
    EXPECT_EQ(e.RotateYEndRange, 4.5f * r);
    EXPECT_EQ(e.RotateZStartRange, 5.5f * r);
    EXPECT_EQ(e.RotateZEndRange, 6.5f * r);
    EXPECT_EQ(e.RotateSharedRange, v >= 6);
    EXPECT_EQ(e.FadeIn, 4);
    EXPECT_EQ(e.FadeOut, 8);
    EXPECT_EQ(e.Filter, 3);
    EXPECT_EQ(e.Seed, 12345);
    EXPECT_EQ(e.PathMode, 2);
    EXPECT_EQ(e.TargetX, 7.0f);
    EXPECT_EQ(e.TargetY, 8.0f);
    EXPECT_EQ(e.TargetZ, 9.0f);
    EXPECT_EQ(e.MaskName, "mask");
    // The Inv fields are reciprocals of values checked above: Life 50 gives 1/50, Mass 2 gives
    // 0.5, AirResistance 0.5 gives 2, FadeIn 4 gives 0.25 and FadeOut 8 gives 0.125.
    EXPECT_EQ(e.InvLife, 1.0f / 50.0f);
    EXPECT_EQ(e.InvMass, 0.5f);
    EXPECT_EQ(e.InvAirResistance, 2.0f);
    EXPECT_EQ(e.InvFadeIn, 0.25f);
    EXPECT_EQ(e.InvFadeOut, 0.125f);
}

// Everything WriteSample put in the file, as the reader must give it back.
void ExpectSample(const CFlatData& f, int32_t v, bool longHeader) {
    EXPECT_EQ(f.Version, v);
    EXPECT_EQ(f.Fps, 24);
    // Derived from the header: 1 / 24 seconds a frame. Below, 800 pixels over 4 metres give 200
    // pixels a metre, and the inverse of that is MetresPerPixel.
    EXPECT_EQ(f.FrameTime, 1.0f / 24.0f);
    EXPECT_EQ(f.ViewWidth, 800);
    EXPECT_EQ(f.ViewHeight, 600);
    EXPECT_EQ(f.CameraDistance, 12.5f);
    EXPECT_EQ(f.ViewWidthMetres, 4.0f);
    EXPECT_EQ(f.PixelsPerMetre, 200.0f);
    EXPECT_EQ(f.MetresPerPixel, 1.0f / 200.0f);
    EXPECT_EQ(f.PartWidth, 300);
    EXPECT_EQ(f.PartHeight, 200);
    // Both conditions are needed: a short header leaves the names plain in version 12 too, and a
    // long one leaves them plain in version 11.
    EXPECT_EQ(f.NamesScrambled, longHeader && v > 11);

    // The four layers and the root sound layer.
    ASSERT_TRUE(f.TimeLine);
    const auto& layers = f.TimeLine->Layers;
    // The indexing below relies on this size. A failed ASSERT leaves only this function, so the
    // caller's loop still goes on to the next version.
    ASSERT_EQ(layers.size(), 5u);
    // A layer ends at BeginFrame + FrameCount - 1. The picture layer ends at 2 + 3 - 1 = 4, so the
    // 9 comes from a longer layer: the timeline takes the latest end.
    EXPECT_EQ(f.TimeLine->EndFrame, 9);
    const auto& picture = *layers[0];
    EXPECT_EQ(picture.Name, "picture");
    EXPECT_EQ(picture.ResourceName, "hero");
    EXPECT_EQ(picture.Kind, 3);
    EXPECT_EQ(picture.BeginFrame, 2);
    EXPECT_EQ(picture.FrameCount, 3);
    ASSERT_EQ(picture.GetKeyFrameListCount(), 3u);
    // Keys are asked for by frame within the layer, from 0, although the layer begins at frame 2
    // of the timeline.
    for (int frame = 0; frame < 3; ++frame) {
        const auto keys = picture.GetFrameKeys(frame);
        // From version 15 on a frame can hold several keys, and the sample then gives the last
        // frame two. Before that a frame has exactly one.
        ASSERT_EQ(keys.size(), frame == 2 && v >= 15 ? 2u : 1u);
        ExpectSampleKey(keys[0], frame, v);
    }
    if (v >= 15) ExpectSampleKey(picture.GetFrameKeys(2)[1], 3, v);
    // A frame past the end gives an empty list, and a key of a kind the layer does not hold gives
    // null; neither is an error for the caller.
    EXPECT_TRUE(picture.GetFrameKeys(3).empty());
    EXPECT_EQ(picture.GetSoundKey(0), nullptr);

    const auto& sound = *layers[1];
    EXPECT_EQ(sound.Kind, 4);
    EXPECT_EQ(sound.ResourceName, "click");
    for (int frame = 0; frame < 8; ++frame) {
        const auto key = sound.GetSoundKey(frame);
        // All eight frames are asked, so a key that lands on a wrong frame fails as surely as a
        // missing one.
        EXPECT_EQ(key != nullptr, frame == 1 || frame == 6) << frame;
        if (key) {
            EXPECT_TRUE(key->SoundName.empty());
        }
    }
    EXPECT_EQ(sound.GetScriptKey(1), nullptr);

    const auto& script = *layers[2];
    EXPECT_EQ(script.Kind, 5);
    // A named key that jumps, at frame 9, and a plain stop at frame 3. A key without a jump has
    // JumpFrame -1, since 0 would be a valid target.
    const auto loop = script.GetScriptKey(9);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->Name, "loop");
    EXPECT_EQ(loop->JumpFrame, 4);
    EXPECT_FALSE(loop->Stop);
    const auto stop = script.GetScriptKey(3);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->Stop);
    EXPECT_EQ(stop->JumpFrame, -1);
    EXPECT_TRUE(stop->Name.empty());
    // The search gives the frame of the key, not its place in the list, and the file's own search
    // finds the same key as the layer's.
    EXPECT_EQ(script.FindNamedKey("loop"), 9);
    EXPECT_EQ(f.FindNamedKey("loop"), 9);

    const auto& other = *layers[3];
    EXPECT_EQ(other.Kind, 1);
    EXPECT_EQ(other.BeginFrame, 5);
    // A layer of this kind keeps its name and place in time but gets no key lists.
    EXPECT_EQ(other.GetKeyFrameListCount(), 0u);

    // The reader puts this layer after the ones from the file, so it does not shift their indices.
    // It is one frame long with a sound key at 0, and so never moves EndFrame above 0 by itself.
    const auto& root = *layers[4];
    EXPECT_EQ(root.Kind, 4);
    EXPECT_EQ(root.Name, partsengine::FlatText(partsengine::EFlatText::RootSoundLayerName));
    EXPECT_TRUE(root.ResourceName.empty());
    EXPECT_EQ(root.BeginFrame, 0);
    EXPECT_EQ(root.FrameCount, 1);
    EXPECT_TRUE(root.GetSoundKey(0));

    // The library.
    ICGSurface* hero = f.GetCG("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetWidth(), 8);
    EXPECT_EQ(hero->GetHeight(), 4);
    // Pictures of the library come back without mipmaps in version 0. Atlas pictures, checked
    // further down, have them in each version.
    EXPECT_EQ(f.IsMipmapped(hero), v >= 1);
    IMemory* click = f.GetSound("click");
    ASSERT_NE(click, nullptr);
    // Built from pointer and length, since sound data may hold zero bytes. The bytes must come
    // back unchanged.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(click->GetBuffer()), size_t(click->GetSize())),
              flattest::WAV(7));
    const auto inner = f.GetTimeLine("inner");
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->Layers.size(), 1u);  // no root sound layer in a nested timeline
    EXPECT_EQ(inner->EndFrame, 0);
    // A nested timeline is read by the version of the whole file, so its key is checked with the
    // same v.
    ExpectSampleKey(inner->Layers[0]->GetFrameKeys(0)[0], 5, v);
    const auto walk = f.GetStopMotion("walk");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->BaseName, "hero");
    EXPECT_EQ(walk->FramesPerPicture, 3);
    EXPECT_EQ(walk->LoopMode, 1);
    const auto sparks = f.GetEmitter("sparks");
    ASSERT_TRUE(sparks);
    ExpectSampleEmitter(*sparks, v);

    // The atlas, found by "/" names too.
    partsengine::SFlatRect rect;
    ASSERT_TRUE(f.GetAtlasRect("atlas/b", rect));
    EXPECT_EQ(rect.x, 8);
    EXPECT_EQ(rect.y, 4);
    EXPECT_EQ(rect.width, 4);
    EXPECT_EQ(rect.height, 12);
    ICGSurface* atlas = f.GetCG("atlas\\a");
    ASSERT_NE(atlas, nullptr);
    // Regions of one atlas share one surface: the two names give the same pointer, not copies cut
    // to the region.
    EXPECT_EQ(atlas, f.GetCG("atlas/b"));
    EXPECT_EQ(atlas->GetWidth(), 4);
    EXPECT_TRUE(f.IsMipmapped(atlas));
    int32_t w = 0, h = 0;
    // For a region this is the size of its rectangle, 4 by 12, not that of the shared surface.
    f.GetCGSize("atlas/b", w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 12);
    // A stop motion has no picture of its own; its size is that of its base picture "hero", 8 by
    // 4.
    f.GetCGSize("walk", w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
}

TEST_F(FlatReader, EveryVersionReadsBackWithBothHeaders) {
    // The list holds versions on both sides of each condition in the functions above: 4 and 5 for
    // the positions, 5 and 8 around version 6, 9 and 11 around version 10, 11 and 12 for the
    // names, 14 and 15 for the key lists.
    for (const int32_t version : {0, 3, 4, 5, 8, 9, 11, 12, 14, 15}) {
        for (const bool longHeader : {false, true}) {
            SCOPED_TRACE("version " + std::to_string(version) + (longHeader ? " long" : " short"));
            const flattest::SSample sample = flattest::WriteSample(version, longHeader);
            // Makes sure the writer scrambled the names as intended before the reader is judged by
            // the file.
            EXPECT_EQ(sample.scrambled, longHeader && version > 11);
            const auto flat = ReadNew(sample.file);
            ASSERT_TRUE(flat);
            ExpectSample(*flat, version, longHeader);
        }
    }
}

// Library names as the file stores them and as "ELNA" and the long header
// make the reader take them.
TEST_F(FlatReader, ScrambledNamesFollowTheHeaderAndTheMark) {
    struct SCase {
        const char* what;
        int32_t version;
        bool longHeader;
        bool markBefore;        // "ELNA" before "LIBL"
        bool markAfter;         // "ELNA" after it
        bool writeScrambled;    // how the writer stores the names
        // Whether the reader is expected to give the stop motion under its plain name.
        bool found;
    };
    // The reader takes names as scrambled after a long header above version 11, or once the mark
    // has been read. The mark works only forwards, so one that follows the library comes too late
    // for it. A case fails to find the name where writeScrambled and the reader's view differ.
    const SCase cases[] = {
        {"version 12, long header, no mark", 12, true, false, false, true, true},
        {"version 12, short header, no mark", 12, false, false, false, false, true},
        {"version 11, long header, plain", 11, true, false, false, false, true},
        {"version 11, long header, mark first", 11, true, true, false, true, true},
        {"version 11, long header, scrambled without mark", 11, true, false, false, true, false},
        {"version 11, long header, mark after the library", 11, true, false, true, true, false},
        {"version 3, short header, mark first", 3, false, true, false, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFlatWriter w(c.version, c.longHeader);
        w.AddHeader();
        if (c.markBefore) w.AddScrambleMark();
        // Sets how the names are stored apart from what version, header and mark call for, so that
        // file and reader can be made to disagree.
        w.ForceScramble(c.writeScrambled);
        w.AddLibrary({{"stop", flattools::kEntryStopMotion, CFlatWriter::StopMotionPayload("base", 2, 0)}});
        if (c.markAfter) w.AddScrambleMark();
        const auto flat = ReadNew(w.Build());
        // A stop motion whose scrambled numbers were not unscrambled is
        // refused (FramesPerPicture comes out below 1) or misread.
        if (!c.found) {
            // Either outcome will do: the file is refused, or it reads but the entry is not under
            // its name.
            EXPECT_TRUE(!flat || !flat->HasStopMotion("stop"));
            continue;
        }
        ASSERT_TRUE(flat);
        const auto stop = flat->GetStopMotion("stop");
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->BaseName, "base");
        EXPECT_EQ(stop->FramesPerPicture, 2);
    }
}

TEST_F(FlatReader, AnotherMaskOnlyGivesWrongNames) {
    CFlatWriter w(12, true);
    // One bit off the reader's mask. The reader has no means to notice: it unmasks with its own
    // value, and the names come out different but the file still reads.
    w.SetNameMask(partsengine::kFlatNameMask ^ 0x01);
    w.AddHeader();
    w.AddLibrary({{"hero", flattools::kEntryCG, w.CGPayload(PNG(2, 2), 0)},
                  {"click", flattools::kEntrySound, flattest::WAV(1)}});
    w.AddAtlases({{PNG(4, 4), {{"region", 0, 0, 2, 2}}}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->HasCG("hero"));
    EXPECT_FALSE(flat->HasCG("region"));
    EXPECT_EQ(flat->GetSound("click"), nullptr);
    std::vector<std::string> names;
    flat->GetCGNames(names);
    // Both pictures are still there, one from the library and one region of the atlas, only under
    // other names.
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(FlatReader, AtlasRegionNamesAreAlwaysScrambled) {
    CFlatWriter w(0, false);
    w.AddHeader();
    w.AddAtlases({{PNG(4, 4), {{"icon", 1, 1, 2, 3}}}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    // The flag speaks for the library names alone. It is false here, with version 0 and a short
    // header, and the region is found all the same.
    EXPECT_FALSE(flat->NamesScrambled);
    EXPECT_TRUE(flat->HasCG("icon"));
    EXPECT_TRUE(flat->IsMipmapped(flat->GetCG("icon")));
}

TEST_F(FlatReader, AHeaderChunkOfAnotherSizeIsSkipped) {
    // Version 0 for the timeline: the reader takes the file as version 0.
    CFlatWriter w(0, false);
    // Filled with nonzero bytes, so that a header taken from this chunk would show in the fields
    // expected to be 0 below.
    w.AddChunk("FLAT", std::string(48, '\x07'));
    w.AddTimeLine({});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Fps, 0);
    EXPECT_EQ(flat->ViewWidth, 0);
    EXPECT_EQ(flat->Version, 0);
}

TEST_F(FlatReader, UnknownChunksAreSkipped) {
    CFlatWriter w(5, false);
    w.AddChunk("ABCD", "payload");
    // The length is given because a string built from the bare literal would end at the zero byte.
    // The tag shares three bytes with "FLAT" and must not be taken for it.
    w.AddChunk(std::string("FL\0T", 4), "xyz");
    // The header stands behind chunks of 7 and 3 bytes, so it is found only if the reader steps
    // over exactly the stated sizes. It need not be the first chunk.
    w.AddHeader();
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Version, 5);
}

TEST_F(FlatReader, AFileWithoutHeaderOrTimeLineReads) {
    CFlatWriter w(0, false);
    w.AddLibrary({{"click", flattools::kEntrySound, flattest::WAV(3)}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Fps, 0);
    EXPECT_EQ(flat->PartWidth, 0);
    EXPECT_FALSE(flat->TimeLine);
    EXPECT_NE(flat->GetSound("click"), nullptr);
    // Derived values of a zero header stay unset: no header was read.
    EXPECT_EQ(flat->FrameTime, 0.0f);
}

TEST_F(FlatReader, DerivedValuesOfAZeroRateAreKeptAsComputed) {
    CFlatWriter w(5, false);
    // The two divisors of the derived values. Float division by zero gives infinity: 1 / 0 for the
    // frame time and a width over 0 metres for PixelsPerMetre, whose inverse is then 0. Such a
    // header is not refused.
    w.Header().fps = 0;
    w.Header().viewWidthMetres = 0.0f;
    w.AddHeader();
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_TRUE(std::isinf(flat->FrameTime));
    EXPECT_TRUE(std::isinf(flat->PixelsPerMetre));
    EXPECT_EQ(flat->MetresPerPixel, 0.0f);
}

TEST_F(FlatReader, ALayerCountWithItsTopBitSetGivesNoLayers) {
    CFlatWriter w(5, false);
    w.AddHeader();
    STimeLineSpec t = flattest::SampleTimeLine(5);
    // As a signed number this count is negative, so no layer is read, although the body still
    // holds the sample's layers. Only the root sound layer is left. A large positive count is
    // refused instead, as BrokenFiles shows.
    t.layerCount = 0x80000002u;
    w.AddTimeLine(t);
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    ASSERT_TRUE(flat->TimeLine);
    ASSERT_EQ(flat->TimeLine->Layers.size(), 1u);
    EXPECT_EQ(flat->TimeLine->Layers[0]->Name, partsengine::FlatText(partsengine::EFlatText::RootSoundLayerName));
    EXPECT_EQ(flat->TimeLine->EndFrame, 0);
}

// A picture layer followed by a sound layer: the second is read right only
// when the first consumed exactly its keys.
TEST_F(FlatReader, PictureLayersConsumeTheirKeys) {
    SLayerSpec sound;
    sound.kind = 4;
    sound.frameCount = 1;
    sound.soundFrames = {0};
    {
        // Version 14 stores exactly one key a frame and no count of them.
        CFlatWriter w(14, false);
        w.AddHeader();
        SLayerSpec picture;
        picture.frameCount = 3;
        picture.frames = {{SampleKey(0)}, {SampleKey(1)}, {SampleKey(2)}};
        w.AddTimeLine({{picture, sound}});
        const auto flat = ReadNew(w.Build());
        ASSERT_TRUE(flat);
        // The two layers given here and the root sound layer that the reader adds.
        ASSERT_EQ(flat->TimeLine->Layers.size(), 3u);
        EXPECT_EQ(flat->TimeLine->Layers[0]->GetFrameKeys(2)[0].OriginX, 13);
        EXPECT_TRUE(flat->TimeLine->Layers[1]->GetSoundKey(0));
    }
    {
        // Version 15 gives each frame a list with its own count. The empty list in the middle must
        // take no key with it, or the keys of the last frame and the sound layer would be read
        // from the wrong place.
        CFlatWriter w(15, false);
        w.AddHeader();
        SLayerSpec picture;
        picture.frameCount = 3;
        picture.frames = {{SampleKey(0)}, {}, {SampleKey(1), SampleKey(2)}};
        w.AddTimeLine({{picture, sound}});
        const auto flat = ReadNew(w.Build());
        ASSERT_TRUE(flat);
        const auto& layer = *flat->TimeLine->Layers[0];
        EXPECT_EQ(layer.GetFrameKeys(0).size(), 1u);
        EXPECT_TRUE(layer.GetFrameKeys(1).empty());
        ASSERT_EQ(layer.GetFrameKeys(2).size(), 2u);
        EXPECT_EQ(layer.GetFrameKeys(2)[1].OriginX, 13);
        EXPECT_TRUE(flat->TimeLine->Layers[1]->GetSoundKey(0));
    }
}

TEST_F(FlatReader, ScriptKeyTags) {
    CFlatWriter w(5, false);
    w.AddHeader();
    SLayerSpec script;
    script.kind = 5;
    script.frameCount = 10;
    // Each key is a frame and its tags. Tag 3 gives the name, 1 the jump target and 2 a stop. Tag
    // 9 is unknown: it is passed over, and the stop after it must still be read.
    script.scriptKeys = {
        {1, {{3, 0, "named"}, {1, 7, ""}}},
        {2, {{9, 0, ""}, {2, 0, ""}}},
        {3, {}},
    };
    w.AddTimeLine({{script}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    const auto& layer = *flat->TimeLine->Layers[0];
    const auto named = layer.GetScriptKey(1);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Name, "named");
    EXPECT_EQ(named->JumpFrame, 7);
    EXPECT_FALSE(named->Stop);
    const auto unknown = layer.GetScriptKey(2);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->Stop);
    EXPECT_EQ(unknown->JumpFrame, -1);
    const auto empty = layer.GetScriptKey(3);
    // A key without tags still exists and does nothing, which is different from frame 4, where
    // there is no key and the result is null.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->Stop);
    EXPECT_EQ(layer.GetScriptKey(4), nullptr);
}

TEST_F(FlatReader, UnknownLibraryTypesAreSkipped) {
    CFlatWriter w(5, false);
    w.AddHeader();
    // The payloads of the unknown type are passed over by their stated size, which the sound
    // between them proves. Two unknown entries may share a name, while two known ones may not.
    w.AddLibrary({{"folder", 3, "abcde"}, {"after", flattools::kEntrySound, flattest::WAV(2)}, {"folder", 3, "x"}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->HasCG("folder"));
    EXPECT_NE(flat->GetSound("after"), nullptr);
}

TEST_F(FlatReader, AnAtlasWithoutAPictureConsumesItsRegions) {
    CFlatWriter w(5, false);
    w.AddHeader();
    // The regions of the atlas without a picture still lie in the chunk. They must be read and
    // dropped, or the next atlas would start in the middle of them.
    w.AddAtlases({{"", {{"lost", 0, 0, 2, 2}, {"lost2", 0, 0, 1, 1}}}, {PNG(4, 4), {{"kept", 1, 2, 3, 2}}}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->HasCG("lost"));
    EXPECT_FALSE(flat->HasCG("lost2"));
    partsengine::SFlatRect rect;
    ASSERT_TRUE(flat->GetAtlasRect("kept", rect));
    EXPECT_EQ(rect.width, 3);
}

TEST_F(FlatReader, TheFirstRegionOfANameWins) {
    CFlatWriter w(5, false);
    w.AddHeader();
    // The name comes up twice in one atlas and once more in the next. The first in file order is
    // kept, so the width is 1 and the surface the 4 pixel one. Unlike in the library, a repeated
    // region name is no error.
    w.AddAtlases({{PNG(4, 4), {{"r", 0, 0, 1, 1}, {"r", 0, 0, 2, 2}}}, {PNG(8, 8), {{"r", 0, 0, 3, 3}}}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    partsengine::SFlatRect rect;
    ASSERT_TRUE(flat->GetAtlasRect("r", rect));
    EXPECT_EQ(rect.width, 1);
    EXPECT_EQ(flat->GetCG("r")->GetWidth(), 4);
}

// Frames up to 2147483646 are playable: the player forms EndFrame + 1.
TEST_F(FlatReader, LayersEndAtTheLastPlayableFrame) {
    const auto layerEnding = [](int32_t kind, int32_t begin, int32_t count) {
        CFlatWriter w(15, false);
        w.AddHeader();
        SLayerSpec layer;
        layer.kind = kind;
        layer.beginFrame = begin;
        layer.frameCount = count;
        // A picture layer of version 15 needs a key list for each frame, here empty ones. The
        // other kinds get none, so their counts can be huge at no cost.
        layer.frames.resize(size_t(kind == 3 ? count : 0));
        w.AddTimeLine({{layer}});
        return ReadNew(w.Build());
    };
    const auto last = layerEnding(3, 2147483646, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->TimeLine->EndFrame, 2147483646);
    // The ends here are 2147483647, then 2147483999, then 2147483648. The first still fits 32 bits
    // but leaves no room for EndFrame + 1; the others do not fit at all. The limit holds for each
    // kind, keys or not.
    EXPECT_FALSE(layerEnding(3, 2147483647, 1));
    EXPECT_FALSE(layerEnding(4, 2147483000, 1000));
    EXPECT_FALSE(layerEnding(9, 2147483647, 2));
    // An empty layer at the top ends one frame before its first.
    EXPECT_TRUE(layerEnding(3, 2147483647, 0));
    // A very early layer does not lower the end.
    const auto early = layerEnding(9, INT32_MIN, 0);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->TimeLine->EndFrame, 0);
}

// Sound and script layers take their keys from their own counts.
TEST_F(FlatReader, ASoundLayerOfAThousandMillionFramesWithTwoKeysReads) {
    CFlatWriter w(15, false);
    w.AddHeader();
    SLayerSpec sound;
    sound.kind = 4;
    sound.frameCount = 1000000000;
    // The first and the last frame of the layer, so the key at the upper limit is covered too.
    sound.soundFrames = {0, 999999999};
    w.AddTimeLine({{sound}});
    const auto flat = ReadNew(w.Build());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->TimeLine->EndFrame, 999999999);
    EXPECT_TRUE(flat->TimeLine->Layers[0]->GetSoundKey(999999999));
}

// ---- what the reader refuses

struct SBrokenFile {
    // Used as the trace of the failing case, so it must point to text that outlives the list; the
    // literals below do.
    const char* what;
    std::string file;
};

std::string WithTimeLine(int32_t version, const STimeLineSpec& t) {
    CFlatWriter w(version, false);
    w.AddHeader();
    w.AddTimeLine(t);
    return w.Build();
}

std::string WithLayer(int32_t version, const SLayerSpec& layer) { return WithTimeLine(version, {{layer}}); }

// Without a count the writer states the true number of entries. A given one is written in its
// place and so can contradict the entries that follow.
std::string WithLibrary(int32_t version, const std::vector<flattools::SLibraryEntrySpec>& entries,
                        std::optional<uint32_t> count = {}) {
    CFlatWriter w(version, false);
    w.AddHeader();
    w.AddLibrary(entries, count);
    return w.Build();
}

std::string WithAtlases(const std::vector<flattools::SAtlasSpec>& atlases, std::optional<uint32_t> count = {}) {
    CFlatWriter w(5, false);
    w.AddHeader();
    w.AddAtlases(atlases, count);
    return w.Build();
}

// A case starts from a small file and breaks one thing in it, so that its text names the cause of
// the refusal. A new case should keep to that, or it may be refused for some other reason than the
// one it states.
std::vector<SBrokenFile> BrokenFiles() {
    std::vector<SBrokenFile> cases;
    const auto add = [&cases](const char* what, std::string file) { cases.push_back({what, std::move(file)}); };

    {
        CFlatWriter w(5, false);
        w.AddHeader();
        // The last argument is the size stated in the chunk header, here 4 for 3 bytes of payload.
        w.AddChunk("ABCD", "abc", 4);
        add("a chunk larger than the rest of the file", w.Build());
    }
    {
        CFlatWriter w(5, false);
        w.AddHeader();
        // Three bytes are less than the 8 of a chunk header. Leftover bytes at the end are
        // refused, not ignored.
        add("a chunk header cut short", w.Build() + "MTL");
    }
    {
        CFlatWriter w(5, false);
        w.AddChunk("FLAT", std::string(32, '\0'), 33);
        add("a header chunk stating one byte too many", w.Build());
    }

    SLayerSpec picture;
    picture.frameCount = 2;
    picture.frames = {{SampleKey(0)}, {SampleKey(1)}};
    {
        // One layer in the body, with a count first of 2 and then far beyond what the body could
        // hold.
        STimeLineSpec t{{picture}};
        t.layerCount = 2;
        add("a timeline of fewer layers than it counts", WithTimeLine(3, t));
        t.layerCount = 1000000;
        add("a layer count beyond the body", WithTimeLine(5, t));
    }
    {
        SLayerSpec negative = picture;
        negative.nameLength = -1;
        add("a negative text length", WithLayer(5, negative));
        negative.nameLength = 1000;
        add("a text past the body", WithLayer(5, negative));
    }
    // One layer of each kind that holds keys and one of a kind that holds none: the sign of the
    // count is checked before the kind matters.
    for (const int32_t kind : {3, 4, 5, 9}) {
        SLayerSpec layer;
        layer.kind = kind;
        layer.frameCount = -1;
        cases.push_back({"a negative frame count", WithLayer(15, layer)});
    }
    {
        // Two keys for three frames. The larger count is tried in both layouts, since version 14
        // counts keys there and version 15 counts lists.
        SLayerSpec shortLayer = picture;
        shortLayer.frameCount = 3;
        add("a picture layer of fewer keys than frames", WithLayer(14, shortLayer));
        shortLayer.frameCount = 100000000;
        add("a picture layer counting more frames than the body holds", WithLayer(14, shortLayer));
        add("a picture layer counting more frame lists than the body holds", WithLayer(15, shortLayer));
    }
    {
        SLayerSpec lists = picture;
        lists.frameKeyCounts[1] = 3;
        add("a frame's key list shorter than announced", WithLayer(15, lists));
        // The largest positive 32-bit value. Multiplied by the size of a key it no longer fits 32
        // bits, so a bounds check done in that width could let it pass.
        lists.frameKeyCounts[1] = 0x7FFFFFFF;
        add("a frame's key count beyond the body", WithLayer(15, lists));
    }
    {
        SLayerSpec sound;
        sound.kind = 4;
        sound.frameCount = 10;
        // The repeated frame is not next to its first use, so comparing neighbours in the list
        // would not find it.
        sound.soundFrames = {3, 5, 3};
        add("a sound frame given twice", WithLayer(5, sound));
        sound.soundFrames = {1};
        sound.soundKeyCount = 0x40000000;
        add("a sound key count beyond the body", WithLayer(5, sound));
    }
    {
        SLayerSpec script;
        script.kind = 5;
        script.frameCount = 10;
        script.scriptKeys = {{4, {}}, {4, {{2, 0, ""}}}};
        add("a script frame given twice", WithLayer(5, script));
        // The last value leaves out the end tag, so the reader looks for more tags where the key
        // has stopped.
        script.scriptKeys = {{4, {{3, 0, "x"}}, false}};
        add("a script key without its end tag", WithLayer(5, script));
        script.scriptKeys = {{4, {}}};
        script.scriptKeyCount = 0x10000000;
        add("a script key count beyond the body", WithLayer(5, script));
    }
    {
        STimeLineSpec t{{picture}};
        // Put in the file in place of the compressed body.
        t.rawStream = std::string("not a zlib stream at all");
        add("a body that does not inflate", WithTimeLine(4, t));
    }
    {
        // Serves only to measure the body. It has the same version as the files below, so that one
        // more and one less than its size are really one byte off.
        CFlatWriter sizer(5, false);
        const std::string body = sizer.TimeLineBody({{picture}});
        STimeLineSpec t{{picture}};
        t.statedSize = uint32_t(body.size() + 1);
        add("a body shorter than stated", WithTimeLine(5, t));
        t.statedSize = uint32_t(body.size() - 1);
        add("a body longer than stated", WithTimeLine(5, t));
        // Deflate can expand data at most about 1032 times. A stream of 100 bytes gives no more
        // than 103200, so 103201 can be refused from the sizes alone, without inflating.
        t.statedSize = uint32_t(1032 * flattools::ZlibCompress(body).size() + 1);
        add("a stated size beyond what zlib can inflate from the stream", WithTimeLine(5, t));
        t.statedSize = 0xFFFFFFFFu;
        add("a stated size of 4 GiB", WithTimeLine(5, t));
    }
    {
        CFlatWriter w(5, false);
        w.AddHeader();
        w.AddChunk("MTLC", "abc");
        add("a compressed timeline shorter than its size field", w.Build());
    }

    const std::string cg = PNG(2, 2);
    // The last two values are the stated name length and the stated payload size; empty braces
    // leave the length true. The payload has 4 bytes, so a size of 9 runs past the chunk.
    add("a library entry of size 0", WithLibrary(5, {{"a", flattools::kEntrySound, "abcd", {}, 0}}));
    add("a library entry of negative size", WithLibrary(5, {{"a", flattools::kEntrySound, "abcd", {}, -4}}));
    add("a library entry past the end", WithLibrary(5, {{"a", flattools::kEntrySound, "abcd", {}, 9}}));
    add("a negative entry name length", WithLibrary(5, {{"a", flattools::kEntrySound, "abcd", -2}}));
    add("a library count beyond the chunk",
        WithLibrary(5, {{"a", flattools::kEntrySound, "abcd"}}, 0x01000000));
    // A sound and a picture: names are shared by all types of entry, so differing types do not
    // make the second one acceptable.
    add("two entries of one name", WithLibrary(5, {{"a", flattools::kEntrySound, "abcd"},
                                                   {"a", flattools::kEntryCG, CFlatWriter(5).CGPayload(cg)}}));
    add("a picture that does not decode",
        WithLibrary(5, {{"a", flattools::kEntryCG, CFlatWriter(5).CGPayload("not a picture")}}));
    add("a picture entry without its mipmap flag", WithLibrary(5, {{"a", flattools::kEntryCG, "abc"}}));
    add("a stop motion of zero frames a picture",
        WithLibrary(5, {{"a", flattools::kEntryStopMotion, CFlatWriter::StopMotionPayload("b", 0, 0)}}));
    add("a stop motion cut short",
        WithLibrary(5, {{"a", flattools::kEntryStopMotion, CFlatWriter::StopMotionPayload("b", 2, 0).substr(0, 10)}}));
    {
        const std::string emitter = CFlatWriter(5).EmitterPayload(flattest::SampleEmitter());
        add("an emitter cut short",
            WithLibrary(5, {{"a", flattools::kEntryEmitter, emitter.substr(0, emitter.size() - 4)}}));
    }
    {
        STimeLineSpec t{{picture}};
        // Three layers stated and one present. The failure of a nested timeline fails the whole
        // file; the entry is not merely left out.
        t.layerCount = 3;
        add("a nested timeline that does not read",
            WithLibrary(5, {{"a", flattools::kEntryTimeLine, CFlatWriter(5).TimeLinePayload(t)}}));
    }
    {
        CFlatWriter w(5, false);
        w.AddHeader();
        // The atlas comes first, so its region already holds the name when the library is read.
        // Two regions may share a name, but a library entry may not take one from a region.
        w.AddAtlases({{PNG(4, 4), {{"a", 0, 0, 1, 1}}}});
        w.AddLibrary({{"a", flattools::kEntrySound, "abcd"}});
        add("a library entry named like an atlas region", w.Build());
    }
    {
        // The entries are read within their chunk: one that states less
        // than its entries take is refused, even where the file goes on.
        CFlatWriter entries(5, false);
        entries.AddLibrary({{"a", flattools::kEntrySound, "abcd"}});
        const std::string chunk = entries.Build();
        CFlatWriter w(5, false);
        w.AddHeader();
        // Drops the 8 bytes of tag and size from the finished chunk and states 4 bytes less than
        // the entries take, so the payload "abcd" falls just outside the chunk.
        w.AddChunk("LIBL", chunk.substr(8), uint32_t(chunk.size() - 8 - 4));
        w.AddChunk("ABCD", "");
        add("a library chunk smaller than its entries", w.Build());
    }
    add("a negative atlas picture size", WithAtlases({{cg, {}, -4}}));
    add("an atlas picture that does not decode", WithAtlases({{"abcdefgh", {}}}));
    add("an atlas count beyond the chunk", WithAtlases({{cg, {}}}, 0x10000000));
    add("a region count beyond the chunk", WithAtlases({{cg, {{"a", 0, 0, 1, 1}}, {}, 0x10000000}}));
    // One region is present and two are counted.
    add("fewer regions than counted", WithAtlases({{cg, {{"a", 0, 0, 1, 1}}, {}, 2}}));
    return cases;
}

TEST_F(FlatReader, BrokenFilesFailCleanly) {
    for (const SBrokenFile& c : BrokenFiles()) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so nothing from the case before can affect the result.
        CFlatData flat;
        EXPECT_FALSE(flattest::Read(flat, c.file));
    }
}

TEST_F(FlatReader, NothingToReadFails) {
    CFlatData flat;
    uint8_t byte = 0;
    // A null pointer with a positive size, then a valid pointer with sizes 0 and -1. The size is
    // signed, so a negative one must be caught before it is used as a length.
    EXPECT_FALSE(partsengine::ReadFlatFile(flat, nullptr, 4));
    EXPECT_FALSE(partsengine::ReadFlatFile(flat, &byte, 0));
    EXPECT_FALSE(partsengine::ReadFlatFile(flat, &byte, -1));
}

TEST_F(FlatReader, LibraryAndAtlasesNeedTheDecoder) {
    // With the decoder gone, even a library or an atlas chunk without entries fails: the chunk
    // itself asks for the decoder, not the first picture in it. A file with only a timeline still
    // reads.
    decodecg::DestroyDecodeCG();
    CFlatData flat;
    EXPECT_FALSE(flattest::Read(flat, WithLibrary(5, {})));
    EXPECT_FALSE(flattest::Read(flat, WithAtlases({})));
    EXPECT_TRUE(flattest::Read(flat, WithTimeLine(5, {})));
}

TEST_F(FlatReader, AReadStartsFromAnEmptyFlat) {
    CFlatData flat;
    ASSERT_TRUE(flattest::Read(flat, flattest::WriteSample(5, false).file));
    ASSERT_TRUE(flattest::Read(flat, WithLibrary(5, {})));
    EXPECT_FALSE(flat.TimeLine);
    // The rate of the second file's own header. A value left from the sample would be 24, and a
    // flat without a header has 0.
    EXPECT_EQ(flat.Fps, 30);
    EXPECT_FALSE(flat.HasCG("hero"));
    EXPECT_EQ(flat.GetSound("click"), nullptr);
}

// Each prefix of a whole file: cut inside a chunk it fails, cut at a chunk
// boundary it reads what the chunks before the cut hold. Each prefix is put
// at the very end of a buffer of the whole file's length, so that a read
// past the cut runs off the buffer and is caught. The header only decides
// the first chunk: the versions take the two headers in turn.
TEST_F(FlatReader, EveryPrefixFailsCleanlyOrReadsItsWholeChunks) {
    for (int32_t version = 0; version <= 15; ++version) {
        const bool longHeader = version % 2 == 1;
        SCOPED_TRACE("version " + std::to_string(version) + (longHeader ? " long" : " short"));
        const flattest::SSample sample = flattest::WriteSample(version, longHeader);
        const size_t size = sample.file.size();
        // The chunk ends of the sample: header, timeline, library, atlas.
        std::vector<size_t> ends;
        for (size_t at = 0; at + 8 <= size;) {
            // A chunk is a 4 byte tag, a 4 byte size and the payload. The size is copied out
            // because it may lie at an unaligned address.
            uint32_t chunkSize = 0;
            std::memcpy(&chunkSize, sample.file.data() + at + 4, 4);
            // Moves to the next chunk and notes that place as the end of this one: a chunk at 0
            // with 20 bytes of payload ends at 28.
            ends.push_back(at += 8 + chunkSize);
        }
        // The checks below use ends[1] and ends[2] by position, and the last end must be the
        // file's size, or the walk went astray.
        ASSERT_EQ(ends.size(), 4u);
        ASSERT_EQ(ends.back(), size);
        std::vector<uint8_t> buffer(size);
        // Used for all cuts of a version, so each read also has to clear what the one before left
        // behind, failed reads included.
        CFlatData flat;
        for (size_t cut = 1; cut < size; ++cut) {
            // With a file of 100 bytes and a cut at 30 the prefix starts at offset 70 and ends
            // with the buffer.
            uint8_t* prefix = buffer.data() + (size - cut);
            std::memcpy(prefix, sample.file.data(), cut);
            const bool atBoundary = std::find(ends.begin(), ends.end(), cut) != ends.end();
            // An ASSERT, so that one wrong cut ends the test instead of repeating the failure for
            // each of the cuts that follow.
            ASSERT_EQ(partsengine::ReadFlatFile(flat, prefix, int64_t(cut)), atBoundary) << "cut at " << cut;
            if (!atBoundary) continue;
            EXPECT_EQ(flat.Version, version);
            // A cut at ends[0] leaves only the header, one at ends[1] adds the timeline and one at
            // ends[2] the library with its emitter. The end of the atlas chunk is the whole file,
            // which the loop does not reach.
            EXPECT_EQ(bool(flat.TimeLine), cut >= ends[1]);
            EXPECT_EQ(flat.HasEmitter("sparks"), cut >= ends[2]);
        }
    }
}

}  // namespace
