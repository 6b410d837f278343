// The movie sprite (kind 30) over silent movies our encoder writes, clocked
// by a hand-moved timer: opening, the same file rewinding, names the path
// check refuses, the two frame surfaces taking turns, the record of a movie
// playing and of one that ended, EX definitions naming missing files, dumps,
// and the parts view's movie accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/await.h"

#include "cg/sprites/sprite.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/noting_observer.h"
#include "parts/core/parts_list.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/movie_sprite.h"
#include "parts/sprites/parts_view.h"
#include "sprites_fixture.h"
#include "support/fake_main_system.h"
#include "parts/grey_movie.h"
#include "video/riri_player.h"

namespace spritestest {
namespace {

using partsengine::CMovieSprite;
using testsupport::Cp;

class CMovieTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{1000};
};

class MovieSpriteTest : public CSpritesFixture {
protected:
    void SetUp() override {
        CSpritesFixture::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_ITimer, &timer);
        const std::vector<uint8_t> bytes = partstest::GreyMovie();
        dir.WriteFile("grey.riri", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        partsengine::RegisterPartsView();
        partsengine::ForgetUnopenedMovies();
    }
    void TearDown() override {
        movie.Reset();
        map.reset();
        partsengine::ResetViewTypes();
        CSpritesFixture::TearDown();
    }
    CMovieSprite& M() { return *movie.Get(); }
    // The luma the shown frame surface holds at (0, 0) once the decode thread
    // has caught up with the clock and it passes the test; -1 when it never
    // does.
    template <class Test>
    int32_t ShownLuma(CMovieSprite& s, Test test) {
        for (int i = 0; i < 2000; ++i) {
            s.Advance(16);
            const common::CInterfacePtr<ISurface> shown = s.Surface().GetSurface();
            const uint8_t* p = shown.IsValid() ? shown->GetPixelAddress(0, 0) : nullptr;
            if (p && test(p)) return p[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    // Whether the decode thread queues the picture due at `time` within
    // about five seconds.
    bool WaitUntilQueued(int32_t time) {
        const auto queued = [&] {
            const std::vector<int32_t> times = M().GetPlayer()->QueuedTimes();
            return std::find(times.begin(), times.end(), time) != times.end();
        };
        testsupport::AwaitUntil([&] { return queued(); }, std::chrono::milliseconds(1));
        return queued();
    }

    CMovieTimer timer;
    common::CInterfacePtr<CMovieSprite> movie{new CMovieSprite};
    partstest::CNotingObserver messages;
    std::unique_ptr<partsengine::CPartsListMap> map = std::make_unique<partsengine::CPartsListMap>(&messages, nullptr);
};

TEST_F(MovieSpriteTest, OpenShowsFramesOnTheClockAndTheSurfacesTakeTurns) {
    EXPECT_EQ(M().GetWidth(), 0);
    EXPECT_FALSE(M().HasSprite());
    ASSERT_TRUE(M().Open("grey.riri", 3, 1, 10, 20, 30));
    EXPECT_EQ(M().GetWidth(), 16);
    EXPECT_EQ(M().GetHeight(), 16);
    EXPECT_EQ(M().GetLength(), 300);
    ASSERT_TRUE(M().HasSprite());
    EXPECT_EQ(M().Surface().sprite->ShaderOption(), 1);
    // Before playing, the background fill, packed as the shader reads the
    // movie's pictures: its conversion gives the colour back.
    const common::CInterfacePtr<ISurface> first = M().Surface().GetSurface();
    const uint8_t* packed = first->GetPixelAddress(15, 15);
    const double Y = packed[0] / 255.0, U = packed[1] / 255.0, V = packed[2] / 255.0;
    const double rgb[3] = {1.16364 * Y - 0.00275 * U + 1.59907 * V - 0.87971,
                           1.16364 * Y - 0.39128 * U - 0.81847 * V + 0.53433,
                           1.16364 * Y + 2.02626 * U + 0.00177 * V - 1.09726};
    const int32_t want[3] = {10, 20, 30};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c] * 255.0, want[c], 2.0) << c;

    ASSERT_TRUE(M().GetPlayer()->Play(0));
    // The first picture replaces the fill.
    const uint8_t fill[2] = {packed[0], packed[1]};
    const int32_t luma0 = ShownLuma(M(), [&](const uint8_t* p) { return p[0] != fill[0] || p[1] != fill[1]; });
    ASSERT_NE(luma0, -1);
    const ISurface* before = M().Surface().GetSurface().Get();
    M().Advance(16);
    EXPECT_NE(M().Surface().GetSurface().Get(), before);
    // A clock that runs ahead of the decoding seeks forward past the
    // pictures not yet read (to the next index entry): the jump below waits
    // for the picture due after it.
    ASSERT_TRUE(WaitUntilQueued(100));
    timer.now += 150;
    // The second, brighter picture comes at 100 ms.
    EXPECT_NE(ShownLuma(M(), [&](const uint8_t* p) { return p[0] > luma0 + 40; }), -1);

    // The same file again only rewinds; its new sound number is stored.
    riri::CRiriPlayer* player = M().GetPlayer();
    ASSERT_TRUE(M().Open("grey.riri", 7, 1, 0, 0, 0));
    EXPECT_EQ(M().GetPlayer(), player);
    EXPECT_EQ(M().GetPlayer()->GetPosition(), 0);
    EXPECT_EQ(M().GetSoundID(), 7);

    EXPECT_TRUE(M().ReleaseMovie());
    EXPECT_FALSE(M().HasSprite());
    EXPECT_EQ(M().GetWidth(), 0);
    EXPECT_EQ(M().GetFileName(), "");
}

// A frame surface something else still holds (a copy of the sprite the
// snapshot keeps for a transition, a texture cached from it) keeps the
// picture it had: the next picture in its turn goes to a new surface.
TEST_F(MovieSpriteTest, AFrameSurfaceHeldElsewhereKeepsItsPicture) {
    ASSERT_TRUE(M().Open("grey.riri", 3, 1, 10, 20, 30));
    ASSERT_TRUE(M().GetPlayer()->Play(0));
    const common::CInterfacePtr<ISurface> fill = M().Surface().GetSurface();
    const uint8_t filled = fill->GetPixelAddress(0, 0)[0];
    const int32_t luma0 = ShownLuma(M(), [&](const uint8_t* p) { return p[0] != filled; });
    ASSERT_NE(luma0, -1);
    // What the snapshot keeps of the sprite as it was drawn.
    const std::shared_ptr<dalvet::CSprite> kept = dalvet::MakeSprite(*M().Surface().sprite);
    const uint8_t keptLuma = kept->Surface()->GetPixelAddress(0, 0)[0];
    ASSERT_TRUE(WaitUntilQueued(100));
    timer.now += 150;
    // The brighter picture shows, the surfaces having taken turns on the way.
    ASSERT_NE(ShownLuma(M(), [&](const uint8_t* p) { return p[0] > luma0 + 40; }), -1);
    M().Advance(16);
    M().Advance(16);
    EXPECT_NE(M().Surface().GetSurface().Get(), kept->Surface());
    EXPECT_EQ(kept->Surface()->GetPixelAddress(0, 0)[0], keptLuma);
}

TEST_F(MovieSpriteTest, MissingAndRefusedFilesFailWithTheirLine) {
    EXPECT_FALSE(M().Open("gone.riri", 0, 0, 0, 0, 0));
    EXPECT_EQ(TakeLog(), "【影片组件】プレイヤーの作成に失敗しました。");
    EXPECT_FALSE(M().HasSprite());
    // Outside the game folder and the user data: refused before opening.
    EXPECT_FALSE(M().Open("../../../../etc/passwd", 0, 0, 0, 0, 0));
    EXPECT_NE(TakeLog().find("【影片组件】プレイヤーの作成に失敗しました。"), std::string::npos);
    // A failed open of another file lets the open movie go.
    ASSERT_TRUE(M().Open("grey.riri", 0, 0, 0, 0, 0));
    EXPECT_FALSE(M().Open("gone.riri", 0, 0, 0, 0, 0));
    EXPECT_EQ(M().GetPlayer(), nullptr);
    TakeLog();
}

// A script sets its part's movie again at every frame while it is not
// playing: the line for a movie it did not get is told once a name, and
// again once the name has opened and fails anew.
TEST_F(MovieSpriteTest, AMovieNotGottenIsToldOnceANameUntilItOpens) {
    const std::string line = TakeLog();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(M().Open("never.riri", 0, 0, 0, 0, 0));
        EXPECT_FALSE(M().Open("../../../../etc/never", 0, 0, 0, 0, 0));
    }
    const std::string notGot = "【影片组件】プレイヤーの作成に失敗しました。";
    const std::string outside = std::string("ゲームフォルダとユーザーデータフォルダの") +
                                "外を指すパスは使えません";
    EXPECT_EQ(TakeLog(), notGot + outside + "【../../../../etc/never】\n" + notGot);
    // Another part asking for the same name.
    const common::CInterfacePtr<CMovieSprite> other(new CMovieSprite);
    EXPECT_FALSE(other->Open("never.riri", 0, 0, 0, 0, 0));
    EXPECT_EQ(TakeLog(), "");
    const std::vector<uint8_t> bytes = partstest::GreyMovie();
    dir.WriteFile("never.riri", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(M().Open("never.riri", 0, 0, 0, 0, 0));
    ASSERT_TRUE(M().Open("grey.riri", 0, 0, 0, 0, 0));
    std::filesystem::remove(dir.Native("never.riri"));
    EXPECT_FALSE(M().Open("never.riri", 0, 0, 0, 0, 0));
    EXPECT_EQ(TakeLog(), notGot);
}

TEST_F(MovieSpriteTest, RecordsKeepThePositionAndAnEndedMovieLoadsAtItsEnd) {
    fileimage::CFileImageMaker empty;
    ASSERT_TRUE(M().Save(empty));
    // Created 0, no name, zeros, position -1.
    EXPECT_EQ(empty.GetSize(), 1u + 1u + 6u * 4u);

    ASSERT_TRUE(M().Open("grey.riri", 2, 3, 4, 5, 6));
    ASSERT_TRUE(M().GetPlayer()->Play(0));
    timer.now += 120;
    fileimage::CFileImageMaker playing;
    ASSERT_TRUE(M().Save(playing));
    const common::CInterfacePtr<CMovieSprite> copy(new CMovieSprite);
    {
        const std::vector<uint8_t> bytes = playing.GetVector();
        fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
        ASSERT_TRUE(copy->Load(48, reader, false));
    }
    EXPECT_EQ(copy->GetFileName(), "grey.riri");
    EXPECT_EQ(copy->GetSoundGroup(), 3);
    EXPECT_EQ(copy->GetPlayer()->GetPosition(), 120);
    EXPECT_TRUE(copy->IsDirty());

    timer.now += 500;
    ASSERT_TRUE(M().GetPlayer()->IsEnd());
    fileimage::CFileImageMaker ended;
    ASSERT_TRUE(M().Save(ended));
    const std::vector<uint8_t> bytes = ended.GetVector();
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    ASSERT_TRUE(copy->Load(48, reader, false));
    EXPECT_TRUE(copy->GetPlayer()->IsEnd());
    std::string dump;
    ASSERT_TRUE(copy->DumpText("", dump));
    EXPECT_EQ(dump, Cp("作成フラグ = 1\r\n文件名 = \"grey.riri\"\r\n声音ＩＤ = 2\r\n声音グループ = 3\r\n"
                       "色 = [4, 5, 6]\r\n播放时间 = -1\r\n"));

    // A short record fails; created 0 loads an empty sprite.
    fileimage::CFileImageAnalyser shortReader(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(copy->Load(48, shortReader, false));
    const std::vector<uint8_t> none = empty.GetVector();
    fileimage::CFileImageAnalyser noneReader(none.data(), none.size());
    ASSERT_TRUE(copy->Load(48, noneReader, false));
    EXPECT_FALSE(copy->HasSprite());
}

// Each movie part opens a player of its own, so a saved state or a template
// of a few dozen bytes a part could start any number of them: a load's scope
// is charged each player (its slots, frames, sound copies and thread) once
// the movie's header tells its size, before it plays, and the writer counts
// the same.
TEST_F(MovieSpriteTest, ALoadIsChargedEachPlayerBeforeItPlaysAndTheWriterCountsTheSame) {
    ASSERT_TRUE(M().Open("grey.riri", 2, 3, 4, 5, 6));
    ASSERT_TRUE(M().GetPlayer()->Play(0));
    fileimage::CFileImageMaker record;
    int64_t charge = 0;
    {
        partsengine::CStateChargeScope counting;
        ASSERT_TRUE(M().Save(record));
        charge = counting.Total();
    }
    // At least the thread and the frames of a 16 x 16 movie's slots.
    ASSERT_GT(charge, int64_t{1} << 20);
    const std::vector<uint8_t> bytes = record.GetVector();
    const std::string text = Cp("S\n*\t作成フラグ = 1\n*\t文件名 = \"grey.riri\"\n");
    const auto source = exfile::CreateTextEXReader(text.data(), text.size());

    std::vector<common::CInterfacePtr<CMovieSprite>> parts;
    spritestest::ExpectThreeChargedLoadsFitAndAFourthIsRefused(
        charge,
        [&](bool templateBuild) {
            parts.emplace_back(new CMovieSprite);
            if (templateBuild)
                return parts.back()->LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false) &&
                       parts.back()->GetPlayer() != nullptr;
            fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
            return parts.back()->Load(48, reader, false);
        },
        [&](bool) {
            EXPECT_EQ(parts.back()->GetPlayer(), nullptr);
            EXPECT_FALSE(parts.back()->HasSprite());
            EXPECT_NE(TakeLog().find("grey.riri"), std::string::npos);
        });
    // A script's own open is no load's: nothing is counted.
    partsengine::CStateChargeScope none(charge - 1);
    const common::CInterfacePtr<CMovieSprite> own(new CMovieSprite);
    EXPECT_TRUE(own->Open("grey.riri", 0, 0, 0, 0, 0));
    EXPECT_EQ(none.Total(), 0);
}

TEST_F(MovieSpriteTest, EXDefinitionsOpenAndAMissingFileStillReads) {
    const std::string text = Cp("S\n*\t作成フラグ = 1\n*\t文件名 = \"grey.riri\"\n*\t色 = [1, 2]\n*\t播放时间 = 100\n");
    const auto source = exfile::CreateTextEXReader(text.data(), text.size());
    ASSERT_TRUE(M().LoadEX(48, common::CEXTreeReader(common::FindEXData(source, "S")), false));
    ASSERT_NE(M().GetPlayer(), nullptr);
    EXPECT_EQ(M().GetPlayer()->GetPosition(), 100);
    const std::string missing = Cp("S\n*\t作成フラグ = 1\n*\t文件名 = \"gone.riri\"\n");
    const auto missingSource = exfile::CreateTextEXReader(missing.data(), missing.size());
    EXPECT_TRUE(M().LoadEX(48, common::CEXTreeReader(common::FindEXData(missingSource, "S")), false));
    EXPECT_EQ(TakeLog(), "【影片组件】プレイヤーの作成に失敗しました。");
    EXPECT_FALSE(M().HasSprite());
    EXPECT_TRUE(M().IsDirty());
}

TEST_F(MovieSpriteTest, ViewAccessors) {
    const auto c = map->GetOrCreateComponent(1);
    partsengine::CGUIPartsView& v = *c->ViewAs<partsengine::CGUIPartsView>();
    EXPECT_TRUE(v.IsMovieEnd(1));
    EXPECT_EQ(v.GetType(1), 30);
    EXPECT_FALSE(v.PlayMovie(0, 1));
    v.StopMovieAt(10, 1);
    EXPECT_EQ(v.GetMovieLength(1), 0);
    ASSERT_TRUE(v.SetMovie("grey.riri", 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(v.GetMovieLength(1), 300);
    ASSERT_TRUE(v.PlayMovie(0, 1));
    timer.now += 50;
    EXPECT_EQ(v.GetMoviePosition(1), 50);
    EXPECT_FALSE(v.IsMovieEnd(1));
    EXPECT_EQ(v.GetWidth(1), 16);
    EXPECT_TRUE(v.ReleaseMovie(1));
    EXPECT_EQ(v.GetMoviePosition(1), 0);
    EXPECT_FALSE(v.SetMovie("grey.riri", 0, 0, 0, 0, 0, 4));
}

}  // namespace
}  // namespace spritestest
