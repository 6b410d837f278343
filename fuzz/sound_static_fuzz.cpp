// Feeds a sound image to a channel held whole, as the sound engine loads
// one: the first byte picks the effect chain it is played through (none, or
// one of a few chains of the main EX data), the rest is the WAV or Ogg
// image. The channel goes as soon as it is loaded, which waits for the fill
// of its buffer: every sample the source gives is decoded, filtered and
// copied into a mixer buffer, as before a sound plays.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "exdata/ex_create.h"
#include "exdata/main_ex_file.h"
#include "foundation/main_system.h"
#include "fuzz_support.h"
#include "platform/audio/audio_device.h"
#include "platform/text/codepage.h"
#include "sound/sound_channel.h"
#include "sound/sound_device.h"

namespace {

class CSoundStaticFuzzTimer final : public ITimer {
public:
    uint32_t GetTime() override { return 0; }
};

// The chains a sound may name: the kinds real games use, each with a tail.
const char* const kSoundStaticFuzzChains[] = {"", "Hall", "Echo", "Stretch", "Taps", "Pitch"};

const char kSoundStaticFuzzEffects[] =
    "Ｅ＿语音加工\n"
    "* Hall\n"
    "** r\n"
    "*** 种类 = \"リバーブ\"\n*** preDelay = 20\n*** reverbSignalRatio = 0.3\n"
    "*** reverb\n"
    "**** c\n***** 种类 = \"マルチコムフィルタ\"\n***** tapL = [29, 37]\n***** tapR = [31, 41]\n"
    "***** feedbackRatio = 0.7\n"
    "**** a\n***** 种类 = \"オールパスフィルタ\"\n***** delayTime = 5\n***** a = 0.7\n"
    "*** earlyReflection\n"
    "**** t\n***** 种类 = \"マルチタップディレイ\"\n***** tapL = [7, 13, 19]\n***** tapR = [11, 17]\n"
    "***** delaySignalRatio = 0.4\n"
    "* Echo\n"
    "** a\n*** 种类 = \"オールパスフィルタ\"\n*** delayTime = 200\n*** a = 0.99\n"
    "* Stretch\n"
    "** s\n*** 种类 = \"タイムストレッチ\"\n*** ratio = 2.0\n"
    "* Taps\n"
    "** l\n*** 种类 = \"ローパスフィルタ\"\n*** freq = 2000.0\n*** qFactor = 0.7\n"
    "** t\n*** 种类 = \"マルチタップディレイ\"\n*** tapL = [100, 300]\n*** tapR = [200]\n"
    "*** delaySignalRatio = 0.5\n"
    "* Pitch\n"
    "** p\n*** 种类 = \"ピッチ\"\n*** ratio = 0.5\n"
    "*** pitchShift\n**** s\n***** 种类 = \"ピッチシフト\"\n***** stretch = 1.5\n"
    "*** clip\n**** c\n***** 种类 = \"クリップ\"\n***** ratio = 0.8\n";

struct SSoundStaticFuzzWorld {
    CSoundStaticFuzzTimer timer;
    std::shared_ptr<platform::audio::CAudioDevice> audio;
    common::CInterfacePtr<murrin::ISoundBufferFactory> factory;
};

SSoundStaticFuzzWorld& SoundStaticFuzzWorld() {
    static SSoundStaticFuzzWorld* world = [] {
        auto* w = new SSoundStaticFuzzWorld();
        w->audio = platform::audio::CAudioDevice::OpenForTest();
        w->factory.Attach(new murrin::CDirectSound(&w->timer, w->audio));
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    mainexfile::CreateMainEXFile();
    const std::string text = platform::text::Utf8ToCodePageLossy(kSoundStaticFuzzEffects);
    common::CInterfacePtr<IEXReader> effects = exfile::CreateTextEXReader(text.data(), text.size());
    if (effects.IsValid()) mainexfile::GetMainEXFile()->AddFront(effects.Get());
    SoundStaticFuzzWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t chains = sizeof(kSoundStaticFuzzChains) / sizeof(kSoundStaticFuzzChains[0]);
    const std::string chain = kSoundStaticFuzzChains[data[0] % chains];
    SSoundStaticFuzzWorld& world = SoundStaticFuzzWorld();
    murrin::CSoundChannel channel(world.factory->CreateBuffer(false), &world.timer, false);
    static_cast<void>(channel.Load(data + 1, static_cast<uint32_t>(size - 1), chain, "fuzz"));
    return 0;
}
