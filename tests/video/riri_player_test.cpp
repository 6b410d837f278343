// The movie player against a hand-moved clock and a fake sound channel: the
// queue and its drop rule, seeks into and before the queue, still pictures,
// the clock of silent and sound movies, and Play/Close while the decode
// thread runs.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <thread>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "platform/proc/clock.h"
#include "support/fake_main_system.h"
#include "support/notice_capture.h"
#include "sound/sound_test_support.h"
#include "support/temp_dir.h"
#include "tools/sound/sound_fixtures.h"
#include "tools/riri/riri_encoder.h"
#include "video/riri_engine_sound.h"
#include "video/riri_player.h"
#include "video/riri_sound_channel.h"

namespace {

using riritools::SRiriMovie;

class CRiriTestTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now.load(); }
    std::atomic<uint32_t> now{5000};
};

class CRiriFakeSound final : public riri::IRiriSoundPlayer {
public:
    bool LoadMemory(int32_t channel, const uint8_t* data, uint32_t size, int32_t group) override {
        calls.push_back("load " + std::to_string(channel) + " " + std::to_string(group));
        loaded.assign(data, data + size);
        return loadResult;
    }
    bool SetLoop(int32_t channel, int32_t count) override {
        calls.push_back("loop " + std::to_string(channel) + " " + std::to_string(count));
        return true;
    }
    bool Play(int32_t channel) override {
        calls.push_back("play " + std::to_string(channel));
        playing = true;
        return true;
    }
    bool Stop(int32_t channel) override {
        calls.push_back("stop " + std::to_string(channel));
        playing = false;
        return true;
    }
    bool IsPlaying(int32_t) override { return playing.load(); }
    bool Seek(int32_t channel, uint32_t ms) override {
        calls.push_back("seek " + std::to_string(channel) + " " + std::to_string(ms));
        position = int32_t(ms);
        return true;
    }
    int32_t GetPosition(int32_t) override { return position.load(); }
    bool ReleaseChannel(int32_t channel) override {
        calls.push_back("release " + std::to_string(channel));
        return true;
    }
    bool RefusesImage(const uint8_t*, uint32_t) override { return refusesImage; }

    std::vector<std::string> calls;
    std::vector<uint8_t> loaded;
    bool loadResult = true;
    // Whether a failed load was for the image's own bytes.
    bool refusesImage = false;
    std::atomic<bool> playing{false};
    std::atomic<int32_t> position{0};
};

// A one-macroblock picture of flat luma 128 + k (intra in every kind of
// picture, so each shows its own value).
std::vector<uint8_t> RiriPlayerPicture(char type, uint32_t time, int32_t k) {
    riritools::CRiriBitWriter w;
    w.PutTimeStamp(time);
    w.PutBits(type == 'I' ? "0" : "0000 0000 11100 0");
    w.PutDcDifferential(false, k);
    w.PutEndOfBlock();
    w.PutBits("100 00 100 00 100 00  00 00 00 00");
    return w.Bytes();
}

struct SRiriPic {
    char type;
    uint32_t time;
    int32_t k;
};

SRiriMovie RiriPlayerMovie(const std::vector<SRiriPic>& pictures, uint32_t duration, bool indexEveryI) {
    SRiriMovie movie;
    movie.width = 16;
    movie.height = 16;
    movie.duration = duration;
    for (const auto& p : pictures) movie.chunks.push_back({p.type, RiriPlayerPicture(p.type, p.time, p.k)});
    // Without an index, playing from 0 reads the chunks as they come.
    movie.noIndex = !indexEveryI;
    return movie;
}

// I pictures every 10 ms, picture n of luma 128 + n.
std::vector<SRiriPic> RiriPlayerRun(int32_t count) {
    std::vector<SRiriPic> pictures;
    for (int32_t n = 0; n < count; ++n) pictures.push_back({'I', uint32_t(n * 10), n});
    return pictures;
}

class RiriPlayerTest : public ::testing::Test {
protected:
    RiriPlayerTest() {
        m_capture.System().Register(kIID_ITimer, &m_timer);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
    }
    ~RiriPlayerTest() override {
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }

    std::string Write(const SRiriMovie& movie, const char* name = "movie.riri") {
        const auto bytes = riritools::WriteRiriMovie(movie);
        m_dir.WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return m_dir.Internal(name);
    }
    common::CInterfacePtr<ISurface> Surface(int32_t w, int32_t h) {
        return common::CInterfacePtr<ISurface>(surfacefactory::GetSurfaceFactory()->CreatePixelSurface(w, h, 32));
    }
    // Luma of the surface's top-left pixel after an update; -1 when the
    // update wrote nothing.
    int32_t Shown(riri::CRiriPlayer& player) {
        auto surface = Surface(16, 16);
        if (!player.UpdateSurface(surface.Get())) return -1;
        return surface->GetPixelAddress(0, 0)[0];
    }
    static bool Queued(riri::CRiriPlayer& player, size_t n) {
        return soundtest::WaitUntil([&] { return player.QueuedTimes().size() == n; });
    }

    testsupport::CTempDir m_dir;
    testsupport::CNoticeCapture m_capture;
    CRiriTestTimer m_timer;
};

TEST_F(RiriPlayerTest, PlayFromZeroSeeksToTheFirstEntryAndShowsThePictureDue) {
    // The first chunk is a P picture the index does not point at: the seek
    // to the first entry passes over it.
    SRiriMovie movie = RiriPlayerMovie({{'P', 0, 50}, {'I', 0, 3}, {'I', 10, 4}}, 30, true);
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(movie), 3, 0));
    EXPECT_EQ(player.GetWidth(), 16);
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 2));
    EXPECT_EQ(Shown(player), 131);
    m_timer.now += 10;
    EXPECT_EQ(Shown(player), 132);
    EXPECT_EQ(player.QueuedTimes(), (std::vector<int32_t>{10}));
}

TEST_F(RiriPlayerTest, DropRuleKeepsTwoFramesBeforeAnUnsettledReference) {
    // Display 0 (I), 33 (B), 66 (B), 100 (P); decoding order I P B B. With
    // the clock at 70 the frames at 33 and 66 stay while the P picture is
    // not settled, and 33 is shown; once a later reference settles it, only
    // 66 stays. Without the later reference an unreadable chunk stops the
    // decoding short of the file's end, which would settle the P picture.
    for (bool laterReference : {false, true}) {
        std::vector<SRiriPic> pictures = {{'I', 0, 1}, {'P', 100, 4}, {'B', 33, 2}, {'B', 66, 3}};
        const size_t decoded = pictures.size() + (laterReference ? 1 : 0);
        pictures.push_back(laterReference ? SRiriPic{'P', 133, 5} : SRiriPic{'X', 0, 0});
        riri::CRiriPlayer player(nullptr);
        ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(pictures, 200, false)), 0, 0));
        ASSERT_TRUE(player.Play(0));
        ASSERT_TRUE(Queued(player, decoded));
        m_timer.now += 70;
        if (!laterReference) {
            EXPECT_EQ(Shown(player), 130);  // the B picture at 33
            EXPECT_EQ(player.QueuedTimes(), (std::vector<int32_t>{33, 66, 100}));
        } else {
            EXPECT_EQ(Shown(player), 131);  // at 66
            EXPECT_EQ(player.QueuedTimes(), (std::vector<int32_t>{66, 100, 133}));
        }
    }
}

TEST_F(RiriPlayerTest, EveryPictureIsShownAtItsOwnTimeUpToTheLast) {
    // Movies that end on a reference picture: nothing after it settles it,
    // yet the picture before it must not be held a frame late.
    struct SCase {
        const char* name;
        std::vector<SRiriPic> pictures;  // decoding order
    };
    const SCase cases[] = {
        {"ends on an I picture", {{'I', 0, 1}, {'I', 10, 2}, {'I', 20, 3}}},
        {"ends on a P picture", {{'I', 0, 1}, {'P', 10, 2}, {'P', 20, 3}, {'P', 30, 4}}},
        {"B pictures before the last P", {{'I', 0, 1}, {'P', 30, 4}, {'B', 10, 2}, {'B', 20, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        riri::CRiriPlayer player(nullptr);
        ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(c.pictures, 40, false)), 0, 0));
        const uint32_t start = m_timer.now.load();
        ASSERT_TRUE(player.Play(0));
        ASSERT_TRUE(Queued(player, c.pictures.size()));
        for (int32_t n = 0; n < int32_t(c.pictures.size()); ++n) {
            m_timer.now = start + uint32_t(n * 10);
            EXPECT_EQ(Shown(player), 129 + n) << "at " << n * 10 << " ms";
        }
        player.Close();
    }
}

TEST_F(RiriPlayerTest, SetPositionInsideTheQueueDropsAndBeforeItSeeks) {
    // 40 pictures: the queue holds 30 and the thread waits for room.
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(RiriPlayerRun(40), 400, true)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 30));
    EXPECT_EQ(player.QueuedTimes().front(), 0);
    ASSERT_TRUE(player.SetPosition(35));
    EXPECT_EQ(player.Decoder().PendingSeek(), 0u);
    EXPECT_EQ(player.QueuedTimes().front(), 30);
    // The three freed slots are refilled.
    ASSERT_TRUE(soundtest::WaitUntil([&] { return player.QueuedTimes().size() == 30 && player.QueuedTimes().back() == 320; }));
    // Before the queue: the seek lands at the index entry at or after 5 (the
    // picture at 10), which shows when the clock reaches it.
    ASSERT_TRUE(player.SetPosition(5));
    ASSERT_TRUE(platform::clock::Settle());
    EXPECT_EQ(player.QueuedTimes().front(), 10);
    EXPECT_EQ(Shown(player), -1);
    m_timer.now += 5;
    EXPECT_EQ(Shown(player), 129);
    player.Close();
    EXPECT_TRUE(player.QueuedTimes().empty());
}

// A picture whose time is queued already is read and dropped: a wake reads
// no more pictures than the queue holds, so that thousands of them, a few
// hundred bytes each, cost a frame no more than a full queue does.
TEST_F(RiriPlayerTest, AWakeReadsNoMorePicturesThanTheQueueHolds) {
    std::vector<SRiriPic> pictures(100, SRiriPic{'I', 0, 1});
    pictures.push_back({'I', 10, 2});
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(pictures, 20, false)), 0, 0));
    ASSERT_EQ(riri::RiriFrameSlotCount(16, 16), 30);
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 1));
    ASSERT_TRUE(platform::clock::Settle());
    // The first wake read 30, each update's wake 30 more: the picture at
    // 10, the 101st, comes at the third.
    for (int32_t update = 1; update <= 3; ++update) {
        EXPECT_EQ(player.QueuedTimes(), (std::vector<int32_t>{0})) << "before update " << update;
        EXPECT_EQ(Shown(player), 129);
        ASSERT_TRUE(platform::clock::Settle());
    }
    EXPECT_EQ(player.QueuedTimes(), (std::vector<int32_t>{0, 10}));
    m_timer.now += 10;
    EXPECT_EQ(Shown(player), 130);
    player.Close();
}

// A movie of 1024 x 1024 (a wake's pixels hold eight such pictures): a key
// picture, then B pictures (a few dozen bytes each, every one the work of its
// whole size) at the times given, without an index.
SRiriMovie RiriLargeMovie(const std::vector<uint32_t>& times) {
    constexpr int32_t kSide = 1024;
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4, 0x80);
    const riritools::SRiriYuv frame = riritools::RiriYuvFromRgba(rgba.data(), kSide, kSide, kSide * 4);
    riritools::CRiriEncoder encoder(kSide, kSide, 8);
    SRiriMovie movie;
    movie.width = kSide;
    movie.height = kSide;
    riritools::RiriDefaultMatrices(movie.intraMatrix, movie.nonIntraMatrix);
    movie.duration = times.empty() ? 1 : times.back() + 1;
    movie.chunks.push_back({'I', encoder.EncodeI(frame, 0)});
    for (const uint32_t time : times)
        movie.chunks.push_back({'B', riritools::RiriVectorBPicture(time, (kSide / 16) * (kSide / 16), 0)});
    movie.noIndex = true;
    return movie;
}

// Pictures of a few bytes may each ask for the work of their whole size, and
// come a millisecond apart or at one time: a wake decodes no more pixels than
// its bound, where it decoded the whole queue at every frame, and a movie
// whose pictures fall behind the clock for it is told once, naming it.
TEST_F(RiriPlayerTest, AWakeDecodesAtMostItsPixelsAndAMovieLateForThemIsToldOnce) {
    ASSERT_EQ(riri::RiriWakePictureCount(1024, 1024), 8);
    ASSERT_EQ(riri::RiriFrameSlotCount(1024, 1024), 30);
    // The key picture and 20 pictures at 0, one at 10 and 40 more at 10: the
    // one at 10 is the 22nd picture, read at the third wake.
    std::vector<uint32_t> times(20, 0);
    times.resize(61, 10);
    const std::string path = Write(RiriLargeMovie(times), "fast.riri");
    testsupport::CFakeOutputLog log;
    m_capture.System().Register(kIID_IOutputLog, &log);
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(path, 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 1));
    ASSERT_TRUE(platform::clock::Settle());
    const std::vector<int32_t> queued[] = {{0}, {0}, {0, 10}};
    for (size_t wake = 0; wake < std::size(queued); ++wake) {
        EXPECT_EQ(player.QueuedTimes(), queued[wake]) << "after wake " << wake;
        if (wake + 1 == std::size(queued)) break;
        player.UpdateSurface(Surface(1024, 1024).Get());
        ASSERT_TRUE(platform::clock::Settle());
    }
    EXPECT_TRUE(log.texts.empty());
    // The clock passes what the wakes reached: one line, at the first frame.
    m_timer.now += 20;
    for (int32_t frame = 0; frame < 3; ++frame) {
        player.UpdateSurface(Surface(1024, 1024).Get());
        ASSERT_TRUE(platform::clock::Settle());
    }
    ASSERT_EQ(log.texts.size(), 1u);
    const std::string named = testsupport::Cp("【") + path + testsupport::Cp("】");
    EXPECT_NE(log.texts[0].find(named), std::string::npos) << log.texts[0];
    player.Close();
    ResetOutputLog();
}

// Players decoding at once share a wake's pixels: a saved state may start
// dozens of players of one movie whose pictures each take their whole size's
// work, and every one of them wakes at each frame. With n players of 1024 x
// 1024 a wake reads 8 / n pictures, at least one.
TEST_F(RiriPlayerTest, PlayersDecodingAtOnceShareAWakesPixels) {
    std::vector<uint32_t> times;
    for (uint32_t t = 1; t <= 40; ++t) times.push_back(t);
    const std::string path = Write(RiriLargeMovie(times), "shared.riri");
    const struct {
        int32_t players;
        int32_t wake;
    } cases[] = {{1, 8}, {2, 4}, {3, 2}, {8, 1}, {9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.players);
        EXPECT_EQ(riri::RiriWakePictureCount(1024, 1024, c.players), c.wake);
        std::vector<std::unique_ptr<riri::CRiriPlayer>> players;
        for (int32_t i = 0; i < c.players; ++i) {
            players.push_back(std::make_unique<riri::CRiriPlayer>(nullptr));
            ASSERT_TRUE(players.back()->Open(path, 0, 0));
            ASSERT_TRUE(players.back()->Play(0));
            // Counted by Play itself, before its thread has run: a wake of a
            // player started earlier in the frame sees the same count on
            // every run.
            EXPECT_EQ(riri::RiriDecodingPlayers(), i + 1);
            ASSERT_TRUE(platform::clock::Settle());
        }
        EXPECT_EQ(riri::RiriDecodingPlayers(), c.players);
        // One frame: each player's wake, with every player decoding, reads
        // its share (the clock stays at the key picture, so nothing goes).
        for (auto& player : players) {
            const size_t before = player->QueuedTimes().size();
            player->UpdateSurface(Surface(1024, 1024).Get());
            ASSERT_TRUE(platform::clock::Settle());
            EXPECT_EQ(player->QueuedTimes().size() - before, size_t(c.wake));
        }
        for (auto& player : players) player->Close();
        EXPECT_EQ(riri::RiriDecodingPlayers(), 0);
    }
}

// A movie of large pictures coming as fast as half a wake's count at every
// frame (250 a second at 1024 x 1024, far past real movies) still shows the
// picture due at each frame, as when a wake read the whole queue.
TEST_F(RiriPlayerTest, ALargeMovieOfFourPicturesAFrameShowsThePictureDueAtEachFrame) {
    std::vector<uint32_t> times;
    for (uint32_t t = 4; t <= 400; t += 4) times.push_back(t);
    testsupport::CFakeOutputLog log;
    m_capture.System().Register(kIID_IOutputLog, &log);
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriLargeMovie(times), "four.riri"), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(platform::clock::Settle());
    for (int32_t frame = 1; frame <= 20; ++frame) {
        m_timer.now += 16;
        ASSERT_TRUE(player.UpdateSurface(Surface(1024, 1024).Get()));
        ASSERT_FALSE(player.QueuedTimes().empty());
        EXPECT_EQ(player.QueuedTimes().front(), frame * 16) << "frame " << frame;
        ASSERT_TRUE(platform::clock::Settle());
    }
    EXPECT_TRUE(log.texts.empty());
    player.Close();
    ResetOutputLog();
}

// A seek back before a full queue: the thread, with no free slot, would
// never read it. The queue is emptied and the picture due at the new time
// is there after one wake of the thread.
TEST_F(RiriPlayerTest, ASeekBackBeforeAFullQueueShowsThePictureDueThere) {
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(RiriPlayerRun(100), 1000, true)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 30));
    m_timer.now += 200;
    EXPECT_EQ(Shown(player), 148);
    ASSERT_TRUE(soundtest::WaitUntil([&] { return player.QueuedTimes().size() == 30 && player.QueuedTimes().back() == 490; }));
    ASSERT_TRUE(player.SetPosition(50));
    ASSERT_TRUE(platform::clock::Settle());
    EXPECT_EQ(Shown(player), 133);
    EXPECT_EQ(player.QueuedTimes().front(), 50);
    m_timer.now += 30;
    EXPECT_EQ(Shown(player), 136);
    player.Close();
}

// A movie read to its end replays from a seek back: the thread, which had
// ended, reads again.
TEST_F(RiriPlayerTest, AMovieReadToItsEndReplaysFromTheStart) {
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(RiriPlayerRun(10), 100, true)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 10));
    m_timer.now += 95;
    EXPECT_EQ(Shown(player), 137);
    ASSERT_TRUE(player.SetPosition(0));
    ASSERT_TRUE(platform::clock::Settle());
    EXPECT_EQ(Shown(player), 128);
    m_timer.now += 40;
    EXPECT_EQ(Shown(player), 132);
    player.Close();
}

TEST_F(RiriPlayerTest, SameTimeStampIsQueuedOnce) {
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie({{'I', 0, 1}, {'I', 0, 9}, {'I', 10, 1}}, 20, false)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(soundtest::WaitUntil([&] { return player.QueuedTimes() == std::vector<int32_t>{0, 10}; }));
    EXPECT_EQ(Shown(player), 129);
}

TEST_F(RiriPlayerTest, SilentMovieEndsByTheTimer) {
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(RiriPlayerRun(3), 100, true)), 0, 0));
    ASSERT_TRUE(player.Play(0));
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_FALSE(player.IsEnd());
    m_timer.now += 99;
    EXPECT_EQ(player.GetPosition(), 99);
    EXPECT_FALSE(player.IsEnd());
    m_timer.now += 1;
    EXPECT_TRUE(player.IsEnd());
    ASSERT_TRUE(player.SetPosition(20));
    EXPECT_EQ(player.GetPosition(), 20);
    EXPECT_FALSE(player.IsEnd());
}

TEST_F(RiriPlayerTest, SilentMovieWithoutTimerOpensButDoesNotPlay) {
    testsupport::CNoticeCapture bare;  // a main system without the timer
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(RiriPlayerMovie(RiriPlayerRun(2), 20, true)), 0, 0));
    EXPECT_FALSE(player.Play(0));
    EXPECT_EQ(player.GetPosition(), 0);
}

TEST_F(RiriPlayerTest, SoundMovieIsClockedByItsChannel) {
    SRiriMovie movie = RiriPlayerMovie(RiriPlayerRun(5), 50, true);
    movie.sound = {'R', 'I', 'F', 'F', 1, 2, 3};
    const std::string path = Write(movie);
    {
        riri::CRiriPlayer noSound(nullptr);
        EXPECT_FALSE(noSound.Open(path, 4, 2));
    }
    CRiriFakeSound sound;
    sound.loadResult = false;
    {
        riri::CRiriPlayer player(&sound);
        EXPECT_FALSE(player.Open(path, 4, 2));
    }
    sound.loadResult = true;
    sound.calls.clear();
    riri::CRiriPlayer player(&sound);
    ASSERT_TRUE(player.Open(path, 4, 2));
    EXPECT_EQ(sound.loaded, movie.sound);
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 5));
    sound.position = 21;
    EXPECT_EQ(player.GetPosition(), 21);
    EXPECT_EQ(Shown(player), 130);  // the picture at 20
    EXPECT_FALSE(player.IsEnd());
    sound.playing = false;
    EXPECT_TRUE(player.IsEnd());
    EXPECT_EQ(player.GetPosition(), 50);  // a finished sound reads as the end
    player.Close();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"load 4 2", "loop 4 1", "play 4", "seek 4 0", "release 4"}));
}

// A movie whose sound a channel would not take for the sound's own bytes is
// refused as its file stands: a script opening it again at every frame
// reads it once. A channel failing for another reason is asked again.
TEST_F(RiriPlayerTest, AMovieWhoseSoundItsBytesRefuseIsReadOnceUntilItChanges) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        SRiriMovie movie = RiriPlayerMovie(RiriPlayerRun(2), 20, true);
        movie.sound = {'R', 'I', 'F', 'F', 1, 2, 3};
        const char* name = refused ? "refused_sound.riri" : "failed_channel.riri";
        const std::string path = Write(movie, name);
        CRiriFakeSound sound;
        sound.loadResult = false;
        sound.refusesImage = refused;
        const auto loads = [&sound] { return std::count(sound.calls.begin(), sound.calls.end(), "load 4 2"); };
        riri::CRiriPlayer player(&sound);
        for (int ask = 0; ask < 4; ++ask) EXPECT_FALSE(player.Open(path, 4, 2));
        // Another player over the same file, as a part made afresh.
        EXPECT_FALSE(riri::CRiriPlayer(&sound).Open(path, 4, 2));
        EXPECT_EQ(loads(), refused ? 1 : 5);
        // Written again with a sound the channel takes: read again, and it plays.
        movie.sound.push_back(4);
        (void)Write(movie, name);
        sound.loadResult = true;
        EXPECT_TRUE(player.Open(path, 4, 2));
        EXPECT_EQ(loads(), refused ? 2 : 6);
        player.Close();
    }
    // The engine's channels tell the sound's own bytes from the rest as the
    // sound module does: a sound of no format is refused, a WAV is not.
    riri::CRiriEngineSound engine(nullptr);
    const std::vector<uint8_t> junk(64, 'X');
    const std::vector<uint8_t> wav = soundtools::MakeWav(soundtools::SWavSpec{});
    EXPECT_TRUE(engine.RefusesImage(junk.data(), uint32_t(junk.size())));
    EXPECT_FALSE(engine.RefusesImage(wav.data(), uint32_t(wav.size())));
}

TEST_F(RiriPlayerTest, SurfaceSizeRule) {
    SRiriMovie movie = RiriPlayerMovie(RiriPlayerRun(2), 20, true);
    movie.width = 24;
    movie.height = 20;
    for (auto& c : movie.chunks) {  // four macroblocks each
        riritools::CRiriBitWriter w;
        w.PutTimeStamp(c.data[0]);
        for (int m = 0; m < 4; ++m) w.PutBits("0 100 00 100 00 100 00 100 00 00 00 00 00");
        c.data = w.Bytes();
    }
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(movie), 0, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(Queued(player, 2));
    auto exact = Surface(24, 20);  // smaller than the aligned 32 x 32 picture
    EXPECT_TRUE(player.UpdateSurface(exact.Get()));
    EXPECT_EQ(exact->GetPixelAddress(23, 19)[0], 128);
    EXPECT_TRUE(m_capture.Notices().empty());
    auto narrow = Surface(23, 20);
    EXPECT_FALSE(player.UpdateSurface(narrow.Get()));
    ASSERT_EQ(m_capture.Notices().size(), 1u);
    EXPECT_NE(m_capture.Notices()[0].find(testsupport::Cp("サーフェスの尺寸が足りません")), std::string::npos);
    EXPECT_FALSE(player.UpdateSurface(nullptr));
}

TEST_F(RiriPlayerTest, StillPictureIsTheFirstAtOrAfterTheTimeFromTheLastEntryBefore) {
    // I pictures every 10 ms (luma 128, 129, 130...), index entries at 0 and 50.
    SRiriMovie movie = RiriPlayerMovie(RiriPlayerRun(10), 100, true);
    movie.indexChunks = {{0, 0}, {50, 5}};
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(movie), 0, 0));
    ASSERT_TRUE(player.Play(0));
    player.StopAt(35);
    EXPECT_EQ(player.GetPosition(), 35);
    EXPECT_TRUE(player.QueuedTimes().empty());
    EXPECT_EQ(Shown(player), 132);  // the picture at 40
    m_timer.now += 1000;
    EXPECT_EQ(Shown(player), 132);
    // From the entry at 50 on, the first at or after 55.
    player.StopAt(55);
    EXPECT_EQ(Shown(player), 134);
    // Past the end: the last picture.
    player.StopAt(500);
    EXPECT_EQ(Shown(player), 137);
    // Play leaves the still.
    ASSERT_TRUE(player.Play(0));
    EXPECT_EQ(player.GetPosition(), 0);
}

// A stop decodes from the key picture before it up to its time, and a key
// picture may be followed by any number of pictures of a few hundred bytes
// each: it decodes at most its limit of them and shows the last it decoded,
// with a line naming the movie.
TEST_F(RiriPlayerTest, AStopDecodesNoMorePicturesThanItsLimit) {
    const int32_t limit = riri::RiriStopPictureCount(16, 16);
    ASSERT_EQ(limit, riri::kRiriStopPictures);
    EXPECT_EQ(riri::RiriStopPictureCount(2048, 2048), 256);
    EXPECT_EQ(riri::RiriStopPictureCount(0, 0), riri::kRiriStopPictures);
    // One key picture, then P pictures every 10 ms: the limit-th picture is
    // luma 129, the one after it 130.
    std::vector<SRiriPic> pictures{{'I', 0, 0}};
    for (int32_t n = 1; n < limit + 1; ++n) pictures.push_back({'P', uint32_t(n * 10), n == limit - 1 ? 1 : 0});
    pictures.back().k = 2;
    SRiriMovie movie = RiriPlayerMovie(pictures, uint32_t(limit * 10), true);
    movie.indexChunks = {{0, 0}};
    const std::string path = Write(movie, "stop_far.riri");
    testsupport::CFakeOutputLog log;
    m_capture.System().Register(kIID_IOutputLog, &log);
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(path, 0, 0));
    // At the limit: the picture due.
    player.StopAt((limit - 1) * 10);
    EXPECT_EQ(Shown(player), 129);
    EXPECT_TRUE(log.texts.empty());
    // One past it: the last picture decoded, and one line naming the movie.
    player.StopAt(limit * 10);
    EXPECT_EQ(Shown(player), 129);
    ASSERT_EQ(log.texts.size(), 1u);
    const std::string named = testsupport::Cp("【") + path + testsupport::Cp("】");
    EXPECT_NE(log.texts[0].find(named), std::string::npos) << log.texts[0];
    player.Close();
    ResetOutputLog();
}

TEST_F(RiriPlayerTest, UpdateWhileStoppedWithoutStillMakesItFirst) {
    SRiriMovie movie = RiriPlayerMovie(RiriPlayerRun(5), 50, true);
    riri::CRiriPlayer player(nullptr);
    ASSERT_TRUE(player.Open(Write(movie), 0, 0));
    surfacefactory::DestroySurfaceFactory();
    player.StopAt(20);  // no factory: no still
    surfacefactory::CreateSurfaceFactory();
    EXPECT_EQ(Shown(player), 130);
}

TEST_F(RiriPlayerTest, PlayAndCloseWhileDecodingNeverHang) {
    riri::CRiriPlayer player(nullptr);
    const std::string path = Write(RiriPlayerMovie(RiriPlayerRun(60), 600, true));
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(player.Open(path, 0, 0));
        ASSERT_TRUE(player.Play(round % 7 * 10));
        // A second Play while the thread waits with a full queue or decodes.
        ASSERT_TRUE(player.Play(round * 10));
        m_timer.now += uint32_t(round);
        Shown(player);
        if (round % 3 == 0) player.StopAt(round * 5);
        if (round % 2 == 0) player.Close();
    }
    player.Close();
    SUCCEED();
}

// A movie with a WAV sound played through a streaming buffer on the test
// output: the picture shown follows the buffer's play position, and the
// movie ends with its sound.
TEST_F(RiriPlayerTest, SoundMovieOnTheTestOutputFollowsItsBuffer) {
    soundtest::CTestSoundDevice device;
    riritest::CRiriBufferChannels channels(device.Factory());
    std::vector<SRiriPic> pictures;
    for (int32_t n = 0; n < 10; ++n) pictures.push_back({'I', uint32_t(n * 50), n});
    SRiriMovie movie = RiriPlayerMovie(pictures, 500, true);
    soundtools::SWavSpec wav;
    wav.channels = 1;
    wav.samplesPerSec = 22050;
    wav.pcm = soundtools::MakeTonePcm(440, 8000, 11025, 22050, 1, 16);
    movie.sound = soundtools::MakeWav(wav);
    riri::CRiriPlayer player(&channels);
    ASSERT_TRUE(player.Open(Write(movie), 1, 0));
    ASSERT_TRUE(player.Play(0));
    ASSERT_TRUE(soundtest::WaitUntil([&] { return device.Playing() == 1; }));
    auto playFor = [&](uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 50) {
            // Each step waits until the buffer's thread has taken in what
            // it was asked for (the player's seek first), as a step of the
            // runtime's virtual clock does.
            platform::clock::Settle(1000);
            device.Advance(std::min(50u, ms - done));
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    };
    playFor(220);
    const int32_t p = player.GetPosition();
    EXPECT_NEAR(p, 220, 15);
    ASSERT_TRUE(soundtest::WaitUntil([&] { return !player.QueuedTimes().empty(); }));
    EXPECT_EQ(Shown(player), 128 + p / 50);
    EXPECT_FALSE(player.IsEnd());
    playFor(400);
    ASSERT_TRUE(soundtest::WaitUntil([&] { return player.IsEnd(); }));
    EXPECT_EQ(player.GetPosition(), 500);
    player.Close();
}

// A sound movie on the runtime's virtual clock, paced as the main view
// paces frames: every frame shows exactly the picture due at its sound
// channel's position, that position follows the clock within one step, and
// frames and sound are the same on every run.
struct SMovieOnTheClock {
    std::vector<std::pair<int32_t, int32_t>> frames;  // position, luma shown
    std::vector<double> sound;
};

TEST_F(RiriPlayerTest, OnTheVirtualClockEveryFrameShowsThePictureDueAtItsSoundPosition) {
    std::vector<SRiriPic> pictures;
    for (int32_t n = 0; n < 50; ++n) pictures.push_back({'I', uint32_t(n * 20), n});
    SRiriMovie movie = RiriPlayerMovie(pictures, 1000, true);
    soundtools::SWavSpec wav;
    wav.channels = 1;
    wav.samplesPerSec = 22050;
    wav.pcm = soundtools::MakeTonePcm(440, 8000, 22050, 22050, 1, 16);
    movie.sound = soundtools::MakeWav(wav);
    const std::string path = Write(movie);
    const auto run = [&] {
        SMovieOnTheClock result;
        soundtest::CVirtualClockSound sound;
        riritest::CRiriBufferChannels channels(sound.Factory());
        riri::CRiriPlayer player(&channels);
        EXPECT_TRUE(player.Open(path, 1, 0));
        dalvet::CFrameSkipper pacer;
        pacer.timer = &sound.timer;
        pacer.Restart();
        sound.Run(5);
        const uint64_t started = sound.Now();
        EXPECT_TRUE(player.Play(0));
        for (int frame = 0; frame < 70 && !player.IsEnd(); ++frame) {
            const int32_t shown = Shown(player);
            const int32_t position = player.GetPosition();
            const auto elapsed = int32_t(sound.Now() - started);
            EXPECT_GE(position, elapsed - 10) << "frame " << frame;
            EXPECT_LE(position, elapsed) << "frame " << frame;
            EXPECT_EQ(shown, 128 + std::min(position / 20, 49)) << "frame " << frame << " at " << position;
            result.frames.emplace_back(position, shown);
            dalvet::PaceFrame(pacer, false, true, false);
        }
        EXPECT_TRUE(player.IsEnd());
        EXPECT_EQ(sound.StepTimeouts(), 0u);
        player.Close();
        result.sound = sound.Left();
        return result;
    };
    const SMovieOnTheClock first = run();
    const SMovieOnTheClock second = run();
    EXPECT_GE(first.frames.size(), 59u);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_GT(testaudio::Rms(first.sound), 1000);
    EXPECT_TRUE(first.sound == second.sound);
}

}  // namespace
