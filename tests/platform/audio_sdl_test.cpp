#include "platform/audio/audio_device.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// SDL's dummy audio driver pulls from the mixer in real time, a period at
// a time; the play cursor moves smoothly through each period rather than in
// period-sized jumps, and never passes the write cursor. The cursor is read
// until it has been seen to move by less than a period many times: on a
// loaded machine that takes longer, but the finding is the same.
TEST(AudioSdlOutput, PullsTheMixAndMovesTheCursorSmoothly) {
    testsupport::CScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto mixer = platform::audio::CMixer::Create();
    std::string error;
    auto output = platform::audio::CreateSdlOutput(mixer, &error);
    ASSERT_TRUE(output) << error;
    auto buffer = mixer->CreateBuffer({2, 44100, 16}, 176400 * 4);
    ASSERT_TRUE(buffer);
    buffer->Play(true);
    // About 23 ms a period: 1,024 frames of 4 bytes.
    constexpr uint32_t kPeriodBytes = 1024 * 4;
    int shortMoves = 0;
    uint32_t last = 0;
    const auto start = std::chrono::steady_clock::now();
    while (shortMoves < 20 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        uint32_t play = 0, write = 0;
        ASSERT_TRUE(buffer->GetCurrentPosition(&play, &write));
        EXPECT_LE(play, write);
        EXPECT_GE(play, last);
        if (play > last && play - last < kPeriodBytes) ++shortMoves;
        last = play;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(mixer->MixedFrames(), 0u);
    EXPECT_EQ(shortMoves, 20);
    output.reset();
    const uint64_t mixed = mixer->MixedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer->MixedFrames(), mixed);  // closed: no more pulls
}

// A failed open leaves SDL's audio up (quitting it would stall the start);
// the next open still chooses its driver afresh rather than failing on the
// one before.
TEST(AudioSdlOutput, AnOpenAfterAFailedOneChoosesItsDriverAfresh) {
    auto mixer = platform::audio::CMixer::Create();
    std::string error;
    // The file stays unwritable: the disk driver kept on would fail again.
    testsupport::CScopedEnv file("SDL_DISKAUDIOFILE", "/nonexistent-folder/tovar-audio.raw");
    {
        testsupport::CScopedEnv driver("SDL_AUDIODRIVER", "disk");
        EXPECT_FALSE(platform::audio::CreateSdlOutput(mixer, &error));
        EXPECT_NE(error.find("nonexistent-folder"), std::string::npos) << error;
    }
    testsupport::CScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    error.clear();
    auto output = platform::audio::CreateSdlOutput(mixer, &error);
    EXPECT_TRUE(output) << error;
}

}  // namespace
