// The flat sprite (kind 28): loading by name at once and on the flat worker,
// name pairs, the save image, the dump and EX data, and the three state
// sprites of a part of which only the shown one sounds.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "flat_sprite_fixture.h"
#include "foundation/fileimage.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/flat/flat_emitter.h"
#include "parts/flat/flat_file_reader.h"
#include "parts/flat/flat_transform_chain.h"
#include "parts/sprites/ll_parts.h"
#include "platform/text/codepage.h"
#include "support/fake_main_system.h"
#include "tools/flat/flat_costly.h"

namespace flattest {
namespace {

using partsengine::CFlatSprite;
using testsupport::Cp;

// Holds a sprite's one reference.
struct SSprite {
    explicit SSprite(CFlatSprite* s) : sprite(s) {}
    ~SSprite() {
        if (sprite) sprite->Release();
    }
    CFlatSprite* operator->() const { return sprite; }
    CFlatSprite* sprite;
};

// Twenty levels of ten layers each showing the next level: far more nested
// timelines than the layer-instance limit lets be built.
std::string FanOutFlat() {
    return FlatSpriteFixture::FlatFile(2, {PictureLayer("top", "L0", 0, 2)}, 30, FanOutLibrary(20));
}

class FlatSpriteTest : public FlatSpriteFixture {
protected:
    void SetUp() override {
        FlatSpriteFixture::SetUp();
        if (HasFatalFailure()) return;
        StartCGs({{"swap", cgtools::WritePNG(cgtools::MakePattern(6, 6, 2))},
                  {"other", cgtools::WritePNG(cgtools::MakePattern(5, 5, 3))}});
        OpenFlats({{"walk", FlatFile(40)},
                   {"run", FlatFile(10)},
                   {"keyless", FlatFile(21)},
                   {"sounds", FlatFile(40, {SoundLayer("sound", "click", {1, 10, 29})})},
                   {"fan", FanOutFlat()},
                   {"sparks", flattools::LongEmitterFlat(4096, 2048, 2)},
                   {"chained", flattools::LongEmitterFlat(4096, 2048, 0)},
                   {"glow", flattools::LongEmitterFlat(120, 300, 2)},
                   {"fast", FlatFile(40, {}, partsengine::kMaxFlatFps + 1)},
                   {"pics0", FlatFile(2, {}, 30, {CGEntry("wide", 64, 32, 1)})},
                   {"pics1", FlatFile(2, {}, 30, {CGEntry("wide", 64, 32, 2)})},
                   {"pics2", FlatFile(2, {}, 30, {CGEntry("wide", 64, 32, 3)})}});
    }
    void Frame(CFlatSprite& sprite, int32_t ms) {
        sprite.Advance(ms);
        partsengine::SDrawState record;
        sprite.Draw(record);
    }
    int CurrentFrame(CFlatSprite& sprite) { return sprite.Player().GetRoot()->GetCurrentFrame(); }
    std::string Utf8(const std::string& text) {
        std::string out;
        return platform::text::CodePageToUtf8(text, out) ? out : text;
    }
};

TEST_F(FlatSpriteTest, LoadFlatKeepsTheSameNameClearsOnEmptyAndKeepsPlayingOnAMissingFlat) {
    SSprite sprite(NewSprite());
    EXPECT_EQ(sprite->GetKind(), 28);
    EXPECT_TRUE(sprite->IsDirty());
    EXPECT_EQ(sprite->GetWidth(), 0);
    ASSERT_TRUE(sprite->LoadFlat("walk"));
    EXPECT_EQ(sprite->GetFlatName(), "walk");
    EXPECT_EQ(sprite->GetWidth(), 64);
    EXPECT_EQ(sprite->GetHeight(), 48);
    EXPECT_TRUE(sprite->HasSprite());
    Frame(*sprite.sprite, 0);
    EXPECT_FALSE(sprite->IsDirty());
    Frame(*sprite.sprite, 100);
    EXPECT_EQ(CurrentFrame(*sprite.sprite), 3);
    // The same name: true, and no restart.
    EXPECT_TRUE(sprite->LoadFlat("walk"));
    Frame(*sprite.sprite, 100);
    EXPECT_EQ(CurrentFrame(*sprite.sprite), 6);

    TakeLog();
    EXPECT_FALSE(sprite->LoadFlat("none"));
    EXPECT_EQ(TakeLog(), "【none】缺省文件が読み込めませんでした\n");
    EXPECT_EQ(sprite->GetFlatName(), "walk");
    Frame(*sprite.sprite, 100);
    EXPECT_EQ(CurrentFrame(*sprite.sprite), 9);

    EXPECT_TRUE(sprite->LoadFlat(""));
    EXPECT_EQ(sprite->GetFlatName(), "");
    EXPECT_EQ(sprite->Player().GetRoot(), nullptr);
    EXPECT_FALSE(sprite->HasSprite());
    EXPECT_TRUE(sprite->LoadFlat(""));
    EXPECT_TRUE(sprite->IsAtEnd());
}

// A part or a script may set its flat at every frame: a flat missing or
// refused is told once a name, whichever sprite asks, with the refusal once.
TEST_F(FlatSpriteTest, AFlatNotLoadedIsToldOnceANameHoweverOftenItIsSet) {
    const struct {
        const char* name;
        size_t refusals;
    } cases[] = {{"none", 0}, {"fast", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TakeLog();
        SSprite first(NewSprite()), second(NewSprite());
        for (int frame = 0; frame < 8; ++frame) {
            EXPECT_FALSE(first->LoadFlat(c.name));
            EXPECT_FALSE(second->LoadFlat(c.name));
        }
        const std::string written = TakeLog();
        const std::string line = std::string("【") + c.name + "】缺省文件が読み込めませんでした\n";
        EXPECT_EQ(written.find(line), written.rfind(line)) << written;
        EXPECT_NE(written.find(line), std::string::npos) << written;
        EXPECT_EQ(written.find("フレームレート") != std::string::npos, c.refusals == 1) << written;
        EXPECT_EQ(written.find("フレームレート"), written.rfind("フレームレート")) << written;
    }
}

TEST_F(FlatSpriteTest, TheSaveImageCarriesNameAreaPairsAndRateAndLoadsBackPlayedThrough) {
    SSprite sprite(NewSprite());
    ASSERT_TRUE(sprite->LoadFlat("keyless"));
    sprite->SetSurfaceArea(1, 2, 3, 4);
    sprite->SetSurfaceArea(0, 0, -1, 10);
    sprite->AddCGNamePair("hero", "swap");
    sprite->AddCGNamePair("a/b", "other");
    sprite->AddSoundNamePair("click", "boom");
    sprite->SetRate(0.5f);
    sprite->SetStartSeek(7);
    fileimage::CFileImageMaker maker;
    ASSERT_TRUE(sprite->Save(maker));
    const std::vector<uint8_t> bytes = maker.GetVector();

    // The layout, field by field.
    {
        fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
        std::string s, t;
        int32_t v = 0;
        ASSERT_TRUE(in.ReadString(s));
        EXPECT_EQ(s, "keyless");
        for (int32_t expected : {1, 2, 3, 4}) {
            ASSERT_TRUE(in.ReadInt32(v));
            EXPECT_EQ(v, expected);
        }
        ASSERT_TRUE(in.ReadInt32(v));
        EXPECT_EQ(v, 2);
        ASSERT_TRUE(in.ReadString(s) && in.ReadString(t));
        EXPECT_EQ(s + "=" + t, "hero=swap");
        ASSERT_TRUE(in.ReadString(s) && in.ReadString(t));
        EXPECT_EQ(s + "=" + t, "a\\b=other");
        ASSERT_TRUE(in.ReadInt32(v));
        EXPECT_EQ(v, 1);
        ASSERT_TRUE(in.ReadString(s) && in.ReadString(t));
        EXPECT_EQ(s + "=" + t, "click=boom");
        float rate = 0.0f;
        ASSERT_TRUE(in.ReadFloat(rate));
        EXPECT_EQ(rate, 0.5f);
        uint8_t extra = 0;
        EXPECT_FALSE(in.ReadUInt8(extra));
    }

    SSprite loaded(NewSprite());
    fileimage::CFileImageAnalyser in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded->Load(0, in, false));
    EXPECT_EQ(loaded->GetFlatName(), "keyless");
    EXPECT_EQ(loaded->FindCGReplacement("hero"), "swap");
    EXPECT_EQ(loaded->FindCGReplacement("a\\b"), "other");
    EXPECT_EQ(loaded->FindSoundReplacement("click"), "boom");
    EXPECT_EQ(loaded->GetRate(), 0.5f);
    EXPECT_EQ(loaded->GetStartSeek(), 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    loaded->GetSurfaceArea(x, y, w, h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CurrentFrame(*loaded.sprite), 19);
    Frame(*loaded.sprite, 0);
    EXPECT_EQ(CurrentFrame(*loaded.sprite), 20);
    EXPECT_TRUE(loaded->IsAtEnd());
    // The replacement shows in place of the flat's CG.
    const partsengine::CFlatStopMotionInstance* picture = loaded->Player().GetRoot()->GetLayers()[0]->GetPicture();
    EXPECT_EQ(picture->GetPicture(0)->sprite->Surface(), loaded->NamePairs().FindCGReplacementSurface("hero"));

    // Every short record fails; a flat that cannot load fails.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SSprite partial(NewSprite());
        fileimage::CFileImageAnalyser cut(bytes.data(), size);
        EXPECT_FALSE(partial->Load(0, cut, false)) << size;
    }
    fileimage::CFileImageMaker missing;
    missing.WriteString("none");
    for (int i = 0; i < 6; ++i) missing.WriteInt32(i == 4 ? -3 : 0);
    const float one = 1.0f;
    missing.WriteBytes(&one, 4);
    const std::vector<uint8_t> missingBytes = missing.GetVector();
    SSprite failed(NewSprite());
    fileimage::CFileImageAnalyser missingIn(missingBytes.data(), missingBytes.size());
    EXPECT_FALSE(failed->Load(0, missingIn, false));
}

TEST_F(FlatSpriteTest, TheDumpWritesEveryFieldInItsLine) {
    SSprite sprite(NewSprite());
    ASSERT_TRUE(sprite->LoadFlat("walk"));
    sprite->SetSurfaceArea(1, 2, 3, 4);
    sprite->SetStartSeek(5);
    sprite->AddCGNamePair("hero", "sw\"ap");
    sprite->AddSoundNamePair("click", "boom");
    std::string out;
    ASSERT_TRUE(sprite->DumpText(">", out));
    EXPECT_EQ(Utf8(out),
              ">缺省名 = \"walk\"\r\n"
              ">サーフェイス区域 = [1, 2, 3, 4]\r\n"
              ">开始時シーク量 = 5\r\n"
              ">ＣＧ名ペア列表\r\n"
              ">*\tペア0 = [\"hero\", \"sw\\\"ap\"]\r\n"
              ">声音名ペア列表\r\n"
              ">*\tペア0 = [\"click\", \"boom\"]\r\n"
              ">FPS = 1.000000\r\n");
}

TEST_F(FlatSpriteTest, EXDataSetsPairsRateNameAreaAndAStartSeek) {
    auto clicks = std::make_shared<std::atomic<int>>(0);
    const std::string text = Cp(
        "S\n* 缺省名 = \"sounds\"\n* サーフェイス区域 = [4, 5, 6, 7]\n* 开始時シーク量 = 30\n* FPS = 2.0\n"
        "* ＣＧ名ペア列表\n* * ペア0 = [\"hero\", \"swap\"]\n* * ペア1 = [\"x\"]\n");
    const auto ex = exfile::CreateTextEXReader(text.data(), text.size());
    ASSERT_TRUE(ex.IsValid());
    SSprite sprite(NewSprite());
    ASSERT_TRUE(sprite->LoadEX(0, common::CEXTreeReader(common::FindEXData(ex, "S")), false));
    EXPECT_EQ(sprite->GetFlatName(), "sounds");
    EXPECT_EQ(sprite->GetRate(), 2.0f);
    EXPECT_EQ(sprite->GetStartSeek(), 30);
    EXPECT_EQ(sprite->FindCGReplacement("hero"), "swap");
    EXPECT_EQ(sprite->FindCGReplacement("x"), "");
    EXPECT_TRUE(sprite->NamePairs().IsCGReplaced("x"));
    int32_t x = 0, y = 0, w = 0, h = 0;
    sprite->GetSurfaceArea(x, y, w, h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(sprite->GetFrame(), 30);
    // 29 silent steps pass the key at 10 without a sound; the final step
    // lands on 29, whose key plays.
    sprite->NamePairs().AddSoundPair("click", "counted",
                                     common::CInterfacePtr<partsengine::ISound>(new CCountingSound(clicks)));
    sprite->Player().GetRoot()->ApplySoundNameReplacement("click");
    Frame(*sprite.sprite, 0);
    EXPECT_EQ(CurrentFrame(*sprite.sprite), 29);
    EXPECT_EQ(clicks->load(), 1);

    // Without "FPS" the clock stops; without an area it is cleared.
    const std::string bareText = Cp("S\n* 缺省名 = \"walk\"\n");
    const auto bare = exfile::CreateTextEXReader(bareText.data(), bareText.size());
    ASSERT_TRUE(sprite->LoadEX(0, common::CEXTreeReader(common::FindEXData(bare, "S")), false));
    EXPECT_EQ(sprite->GetRate(), 0.0f);
    EXPECT_EQ(sprite->FindCGReplacement("hero"), "");
    sprite->GetSurfaceArea(x, y, w, h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{0, 0, 0, 0}));
    Frame(*sprite.sprite, 0);
    Frame(*sprite.sprite, 1000);
    EXPECT_EQ(CurrentFrame(*sprite.sprite), 0);
}

TEST_F(FlatSpriteTest, ACGPairSwitchesPicturesAtTheNextDrawAndRemovingItSwitchesBack) {
    SSprite sprite(NewSprite());
    ASSERT_TRUE(sprite->LoadFlat("walk"));
    Frame(*sprite.sprite, 0);
    const auto shownSurface = [&] {
        return sprite->Player().GetRoot()->GetLayers()[0]->GetPicture()->GetPicture(0)->sprite->Surface();
    };
    ISurface* own = shownSurface();
    ASSERT_NE(own, nullptr);
    sprite->AddCGNamePair("hero", "swap");
    Frame(*sprite.sprite, 33);
    EXPECT_EQ(shownSurface(), sprite->NamePairs().FindCGReplacementSurface("hero"));
    EXPECT_EQ(shownSurface()->GetWidth(), 6);
    sprite->RemoveCGNamePair("hero");
    Frame(*sprite.sprite, 33);
    EXPECT_EQ(shownSurface(), own);
    sprite->AddCGNamePair("hero", "other");
    sprite->ClearCGNamePairs();
    EXPECT_EQ(shownSurface(), own);
}

TEST_F(FlatSpriteTest, TwoQuickAsynchronousLoadsEndOnTheSecondName) {
    SSprite sprite(NewSprite());
    ASSERT_TRUE(sprite->LoadFlat("walk"));
    ASSERT_TRUE(sprite->LoadFlatAsync("run"));
    ASSERT_TRUE(sprite->LoadFlatAsync("keyless"));
    WaitUntilIdle();
    // Taken over at the next frame, not before.
    EXPECT_EQ(sprite->GetFlatName(), "walk");
    EXPECT_FALSE(sprite->IsLoadPending());
    sprite->Advance(0);
    EXPECT_EQ(sprite->GetFlatName(), "keyless");
    EXPECT_EQ(sprite->GetEndFrame(), 20);

    // The name shown cancels a pending one; a failed load is silent.
    ASSERT_TRUE(sprite->LoadFlatAsync("run"));
    EXPECT_TRUE(sprite->LoadFlatAsync("keyless"));
    ASSERT_TRUE(sprite->LoadFlatAsync("none"));
    WaitUntilIdle();
    TakeLog();
    sprite->Advance(0);
    EXPECT_EQ(sprite->GetFlatName(), "keyless");
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(sprite->LoadFlatAsync(""));
    EXPECT_EQ(sprite->GetFlatName(), "");
}

TEST_F(FlatSpriteTest, ASpriteReleasedWhileItsJobWaitsLeavesTheWorkerNothingOfItsOwn) {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, open = false;
    auto* sprite = NewSprite();
    ASSERT_TRUE(sprite->LoadFlat("walk"));
    manager->SetBeforeParseHookForTest([&](const std::string&) {
        std::unique_lock held(lock);
        entered = true;
        changed.notify_all();
        changed.wait(held, [&] { return open; });
    });
    ASSERT_TRUE(sprite->LoadFlatAsync("run"));
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, testsupport::kAwaitPatience, [&] { return entered; }));
    }
    EXPECT_TRUE(sprite->IsLoadPending());
    sprite->Release();
    {
        std::lock_guard held(lock);
        open = true;
    }
    changed.notify_all();
    WaitUntilIdle();
    manager->SetBeforeParseHookForTest(nullptr);
}

TEST_F(FlatSpriteTest, OfThreeStateSpritesOnlyTheShownOneSounds) {
    partstest::CNotingObserver messages;
    partsengine::CPartsListMap map(&messages, nullptr);
    const auto component = map.GetOrCreateComponent(1);
    partsengine::CLLParts parts(1, component.get(), &context);
    auto clicks = std::make_shared<std::atomic<int>>(0);
    for (int32_t s = 1; s <= 3; ++s) {
        parts.PrepareSprite(partsengine::kFlatSpriteKind, s);
        auto* flat = dynamic_cast<CFlatSprite*>(parts.GetSprite(s));
        ASSERT_NE(flat, nullptr);
        flat->NamePairs().AddSoundPair("click", "counted",
                                       common::CInterfacePtr<partsengine::ISound>(new CCountingSound(clicks)));
        ASSERT_TRUE(flat->LoadFlat("sounds"));
    }
    parts.currentState = 2;
    for (int frame = 0; frame < 12; ++frame) {
        for (int32_t s = 1; s <= 3; ++s) parts.GetSprite(s)->Advance(frame == 0 ? 0 : 34);
        parts.Draw(*component, state, 0, 0);
    }
    // Keys at 1 and 10, each heard once.
    EXPECT_EQ(clicks->load(), 2);
    for (int32_t s = 1; s <= 3; ++s)
        EXPECT_EQ(dynamic_cast<CFlatSprite*>(parts.GetSprite(s))->GetFrame(), 11) << s;
}

}  // namespace
}  // namespace flattest

namespace flattest {
namespace {

// Each part showing a flat builds a player of its own, and a saved record of
// a few dozen bytes names the flat: a load's scope is charged each player
// (its layer instances as the player counts them) before it is built, and
// the writer counts the same.
TEST_F(FlatSpriteTest, ALoadIsChargedEachPlayerBeforeItIsBuiltAndTheWriterCountsTheSame) {
    SSprite shown(NewSprite());
    ASSERT_TRUE(shown->LoadFlat("fan"));
    fileimage::CFileImageMaker record;
    int64_t charge = 0;
    {
        partsengine::CStateChargeScope counting;
        ASSERT_TRUE(shown->Save(record));
        charge = counting.Total();
    }
    // At least what the player holds: a layer instance and its sprite are
    // some 8 KB.
    const int64_t made = shown->Player().GetRoot()->GetLayerInstanceTotal();
    // And the flat's pictures, once a load.
    const auto pictures = int64_t(shown->Player().GetData()->PictureBytes);
    EXPECT_GT(pictures, 0);
    EXPECT_EQ(charge, partsengine::FlatSpriteLoadCharge(*shown->Player().GetData()) + pictures);
    EXPECT_GE(charge, made * 8000);
    EXPECT_LE(charge, (made + 16) * 10000);
    const std::vector<uint8_t> bytes = record.GetVector();
    const std::string text = Cp("S\n* 缺省名 = \"fan\"\n");
    const auto source = exfile::CreateTextEXReader(text.data(), text.size());

    std::vector<std::unique_ptr<SSprite>> parts;
    spritestest::ExpectThreeChargedLoadsFitAndAFourthIsRefused(
        charge,
        [&](bool templateBuild) {
            parts.push_back(std::make_unique<SSprite>(NewSprite()));
            CFlatSprite& sprite = *parts.back()->sprite;
            if (templateBuild)
                return sprite.LoadEX(0, common::CEXTreeReader(common::FindEXData(source, "S")), false) &&
                       sprite.Player().GetRoot() != nullptr;
            fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
            return sprite.Load(0, reader, false);
        },
        [&](bool) {
            EXPECT_EQ(parts.back()->sprite->Player().GetRoot(), nullptr);
            EXPECT_EQ(parts.back()->sprite->GetFlatName(), "");
        },
        pictures);
    // A script's own load is no load's: nothing is counted.
    partsengine::CStateChargeScope none(charge - 1);
    SSprite own(NewSprite());
    EXPECT_TRUE(own->LoadFlat("fan"));
    EXPECT_EQ(none.Total(), 0);
}

// A flat's pictures are decoded as it is read and shared by the parts
// showing it, and a record of a few dozen bytes names any flat of the
// game's archive, whose own ledger holds them all: a load charges each
// distinct flat's pictures once, from their headers, and the writer counts
// the same. At its figure the parts show them all; short of the last
// flat's pictures that flat is refused with a line naming it, before its
// picture past what the load has left is decoded.
TEST_F(FlatSpriteTest, ALoadChargesEachDistinctFlatsPicturesOnceBeforeTheyAreDecoded) {
    const std::vector<std::string> names = {"pics0", "pics1", "pics0", "pics2"};
    std::vector<std::vector<uint8_t>> records;
    int64_t charge = 0;
    int64_t lastPictures = 0, lastPlayer = 0;
    {
        partsengine::CStateChargeScope counting;
        for (const std::string& name : names) {
            SSprite shown(NewSprite());
            ASSERT_TRUE(shown->LoadFlat(name));
            fileimage::CFileImageMaker record;
            ASSERT_TRUE(shown->Save(record));
            records.push_back(record.GetVector());
            lastPictures = int64_t(shown->Player().GetData()->PictureBytes);
            lastPlayer = partsengine::FlatSpriteLoadCharge(*shown->Player().GetData());
        }
        charge = counting.Total();
    }
    // The library's 4 x 4 and 64 x 32 pictures, 16-byte rows.
    EXPECT_EQ(lastPictures, 4 * 16 + 32 * 256);
    EXPECT_EQ(charge, 3 * lastPictures + 4 * lastPlayer);
    for (const int64_t limit : {charge, charge - lastPlayer - 1}) {
        SCOPED_TRACE(limit);
        const bool within = limit == charge;
        TakeLog();
        partsengine::CStateChargeScope scope(limit);
        std::vector<std::unique_ptr<SSprite>> parts;
        bool loaded = true;
        for (size_t i = 0; i < records.size() && loaded; ++i) {
            parts.push_back(std::make_unique<SSprite>(NewSprite()));
            fileimage::CFileImageAnalyser reader(records[i].data(), records[i].size());
            loaded = parts.back()->sprite->Load(0, reader, false);
        }
        EXPECT_EQ(parts.size(), records.size());
        EXPECT_EQ(loaded, within);
        EXPECT_EQ(parts.back()->sprite->GetFlatName(), within ? "pics2" : "");
        if (within) EXPECT_EQ(scope.Total(), charge);
        const std::string log = TakeLog();
        if (within)
            EXPECT_EQ(log, "");
        else
            EXPECT_EQ(log.rfind("flat sprite record: pics2 refused: its pictures pass what the image may make", 0), 0u)
                << log;
    }
}

// The reader refuses a flat whose pictures pass its allowance at the
// picture past it, from its header, before decoding it.
TEST_F(FlatSpriteTest, AReadPastItsAllowanceIsRefusedAtThePicturePastIt) {
    std::string file = FlatFile(2, {}, 30, {CGEntry("wide", 64, 32, 1)});
    std::vector<uint8_t> bytes(file.begin(), file.end());
    const uint64_t all = 4 * 16 + 32 * 256;
    for (const uint64_t allowance : {all, all - 1}) {
        SCOPED_TRACE(allowance);
        partsengine::CFlatData flat;
        partsengine::SFlatPictureCharge pictures;
        pictures.allowance = allowance;
        partsengine::EFlatReadFault fault = partsengine::EFlatReadFault::None;
        const bool read = partsengine::ReadFlatFile(flat, bytes.data(), int64_t(bytes.size()), &fault, &pictures);
        EXPECT_EQ(read, allowance == all);
        EXPECT_EQ(flat.PictureBytes, read ? all : 0u);
        if (read) continue;
        EXPECT_EQ(fault, partsengine::EFlatReadFault::Allowance);
        EXPECT_EQ(pictures.refusedPicture, "wide");
        EXPECT_EQ(pictures.refusedTotal, all);
        // The first picture only, which the flat read still holds.
        EXPECT_EQ(pictures.ledger->GetHeld(), uint64_t(4 * 16));
    }
}

// A part's load plays its emitters through to the flat's end, which fills
// their particle slots and parent history: a small flat of one long emitter
// held some 45 MB a part. The load is charged them before the player is
// built, at least what the played-through part holds, and refused past its
// limit; a flat of a real game's few hundred particles is charged little.
TEST_F(FlatSpriteTest, ALoadIsChargedTheParticlesAndHistoryItsEmittersPlayThroughTo) {
    struct SCase {
        const char* flat;
        size_t slots;
        size_t history;
    };
    for (const SCase& c : {SCase{"sparks", 2048, 4095}, SCase{"chained", 2048, 4095}}) {
        SCOPED_TRACE(c.flat);
        SSprite shown(NewSprite());
        ASSERT_TRUE(shown->LoadFlat(c.flat));
        fileimage::CFileImageMaker record;
        int64_t charge = 0;
        {
            partsengine::CStateChargeScope counting;
            ASSERT_TRUE(shown->Save(record));
            charge = counting.Total();
        }
        const auto pictures = int64_t(shown->Player().GetData()->PictureBytes);
        EXPECT_EQ(charge, partsengine::FlatSpriteLoadCharge(*shown->Player().GetData()) + pictures);
        const std::vector<uint8_t> bytes = record.GetVector();
        std::vector<std::unique_ptr<SSprite>> parts;
        spritestest::ExpectThreeChargedLoadsFitAndAFourthIsRefused(
            charge,
            [&](bool) {
                parts.push_back(std::make_unique<SSprite>(NewSprite()));
                fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
                return parts.back()->sprite->Load(0, reader, false);
            },
            [&](bool) { EXPECT_EQ(parts.back()->sprite->Player().GetRoot(), nullptr); }, pictures);
        // What a loaded part holds: every particle alive at the end has a
        // slot (about 1.7 KB), and the history an entry for every frame.
        const partsengine::CFlatTimeLineInstance* root = parts.front()->sprite->Player().GetRoot();
        ASSERT_NE(root, nullptr);
        ASSERT_FALSE(root->GetLayers().empty());
        const partsengine::CFlatEmitter* emitter = root->GetLayers()[0]->GetEmitter();
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetSlotCount(), c.slots);
        EXPECT_EQ(emitter->GetHistorySize(), c.history);
        EXPECT_GE(charge, int64_t(c.slots * 1700 + c.history * sizeof(partsengine::CFlatTransformChain)));
    }
    SSprite glow(NewSprite());
    ASSERT_TRUE(glow->LoadFlat("glow"));
    EXPECT_LE(partsengine::FlatSpriteLoadCharge(*glow->Player().GetData()), 1 << 20);
}

TEST_F(FlatSpriteTest, NestedTimelinesLeftOutForTheLimitAreReportedOnceInDevelopmentMode) {
    for (const bool development : {false, true}) {
        manager.reset();
        debugMode.on = development;
        manager = std::make_unique<partsengine::CFlatFileManager>();
        ASSERT_TRUE(manager->Open());
        SSprite sprite(NewSprite());
        TakeLog();
        ASSERT_TRUE(sprite->LoadFlat("fan"));
        Frame(*sprite.sprite, 0);
        Frame(*sprite.sprite, 40);
        EXPECT_EQ(TakeLog(), development ? "FLAT【fan】の入れ子タイムラインが多すぎるため、一部を表示しません\n" : "")
            << development;
        EXPECT_EQ(CurrentFrame(*sprite.sprite), 1);
    }
}

}  // namespace
}  // namespace flattest
