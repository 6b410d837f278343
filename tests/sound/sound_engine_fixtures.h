// Helpers of the sound engine's tests: generated tones as WAV images, and
// waiting for a fade thread to set a buffer's volume.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "sound/sound_channel.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

#include <gtest/gtest.h>

namespace soundenginetest {

// A 16-bit stereo 44100 Hz sine of the given length.
inline std::vector<uint8_t> ToneWav(uint32_t ms, double hz = 440.0, double peak = 8000.0) {
    soundtools::SWavSpec spec;
    spec.pcm = soundtools::MakeTonePcm(hz, peak, ms * 441 / 10, 44100, 2, 16);
    return soundtools::MakeWav(spec);
}

inline std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline bool VolumeNear(murrin::ISoundBuffer* buffer, float expected) {
    const bool near = soundtest::WaitUntil([&] { return std::fabs(buffer->GetVolume() - expected) < 0.02f; });
    if (!near) ADD_FAILURE() << "volume " << buffer->GetVolume() << " expected " << expected;
    return near;
}

}  // namespace soundenginetest

#include "exdata/ex_create.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "platform/text/codepage.h"
#include "sound/sound_engine.h"
#include "support/temp_dir.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/qpk/qpk_writer.h"

namespace soundenginetest {

// EX text written as UTF-8 here, read in the runtime's code page.
inline common::CInterfacePtr<IEXReader> EXText(const std::string& utf8) {
    const std::string text = platform::text::Utf8ToCodePageLossy(utf8);
    return exfile::CreateTextEXReader(text.data(), text.size());
}

// Groups 0..7 with default volumes, 6 with a voice group, 7 without.
inline const char kGroupTableText[] =
    "Ｅ＿声音グループ设置(key int id, float 默认音量大小, int 対応语音グループ编号) {\n"
    "0, 1.0, -1\n1, 0.8, -1\n2, 0.6, -1\n3, 1.0, -1\n4, 1.0, -1\n5, 1.0, -1\n6, 0.5, 0\n7, 0.7, -1\n"
    "}\n";

// A "timemap_" member: a compiled EX image with a SoundInfo table.
struct SSoundInfoRow {
    std::string name;
    int32_t group, loopStart, loopEnd;
};
inline std::string TimemapImage(const std::vector<SSoundInfoRow>& rows) {
    using extools::SEXColumn;
    using extools::SEXValue;
    std::vector<std::vector<SEXValue>> cells;
    for (const auto& r : rows)
        cells.push_back({SEXValue::String(r.name), SEXValue::Int(r.group), SEXValue::Int(r.loopStart),
                         SEXValue::Int(r.loopEnd)});
    extools::CEXBinaryWriter writer;
    writer.Add("SoundInfo", SEXValue::Table({SEXColumn::Plain(3, "name"), SEXColumn::Plain(1, "group"),
                                             SEXColumn::Plain(1, "start"), SEXColumn::Plain(1, "end")},
                                            std::move(cells)));
    return writer.Build();
}

// A game folder (code file "code.ain", so archives are "codeSound.qpk" and
// "codeVoice.qpk"), a save folder, an archive factory and the test output.
class CSoundEngineFixture {
public:
    CSoundEngineFixture() {
        m_oldGame = mainsystem::GetGameFolder();
        m_oldSave = mainsystem::GetSaveFolder();
        mainsystem::SetGameFolder(dir.InternalPath());
        dir.MakeFolder("save");
        mainsystem::SetSaveFolder(dir.Internal("save") + "\\");
        qpkfactory::CreateQPKFactory();
    }
    ~CSoundEngineFixture() {
        engine.reset();
        qpkfactory::ReleaseQPKFactory();
        mainsystem::SetGameFolder(m_oldGame);
        mainsystem::SetSaveFolder(m_oldSave);
    }

    void WriteArchive(const std::string& file, const std::vector<std::pair<std::string, std::string>>& members) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, data] : members) writer.Add(name, data);
        ASSERT_TRUE(writer.WriteFile(dir.Native(file)));
    }

    bool Start(const std::string& exUtf8 = kGroupTableText, bool debug = false) {
        engine = std::make_unique<murrin::CMurrinSoundEngine>();
        return engine->InitWith(EXText(exUtf8), Factory(), &device.timer, dir.InternalPath(), "code.ain", debug);
    }
    common::CInterfacePtr<murrin::ISoundBufferFactory> Factory() {
        return common::CInterfacePtr<murrin::ISoundBufferFactory>(device.Factory(), common::kAddRef);
    }
    murrin::CSoundPlayer& Player() { return *engine->Player(); }

    soundtest::CSoundCapture capture;
    testsupport::CTempDir dir;
    soundtest::CTestSoundDevice device;
    std::unique_ptr<murrin::CMurrinSoundEngine> engine;

private:
    std::string m_oldGame;
    std::string m_oldSave;
};

// What the engine mixes of the sound prepared by name on a channel that
// holds it whole, through the filter, over steps of 10 ms from its start.
inline std::vector<int16_t> PreparedMix(CSoundEngineFixture& f, int32_t number, const std::string& name,
                                        const std::string& filter, int steps) {
    auto& player = f.Player();
    EXPECT_TRUE(player.PrepareByName(number, name, filter, false));
    f.device.Output().ClearSamples();
    EXPECT_TRUE(player.Play(number));
    EXPECT_TRUE(soundtest::WaitUntil([&] { return f.device.Playing() == 1; }));
    for (int step = 0; step < steps; ++step) f.device.Advance(10);
    return f.device.Output().Samples();
}

}  // namespace soundenginetest
