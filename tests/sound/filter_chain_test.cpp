/*
 * Turns short EX definition texts into effects and chains and checks what is built, what is
 * refused and what the results do to a block of samples. A text is parsed into a reader, Find
 * gives the node of a definition, and that node with a wave format goes to CreateFilterProcess for
 * one effect or BuildFilterChain for its children in order. Helpers below that level, such as the
 * millisecond conversion, the delay ring and the tail extension, are checked directly. Some state
 * is shared by the whole process: the log, the count of children looked at and the main EX data.
 * Tests therefore capture the log per case, compare differences of the count, and create and
 * destroy the main EX data around its use.
 */
#include <gtest/gtest.h>

#include <functional>

#include "exdata/define_data.h"
#include "exdata/define_tree.h"
#include "exdata/main_ex_file.h"
#include "filter_test_support.h"
#include "sound/filter_biquad.h"
#include "sound/filter_pitch.h"
#include "sound/filter_reverb.h"
#include "sound/sound_data.h"
#include "sound/sound_test_support.h"
#include "tools/sound/sound_fixtures.h"

namespace {

using filtertest::EffectFrom;
using filtertest::EffectText;
using filtertest::FormatOf;
using murrin::IFilterProcess;

// The conversion is ms * rate / 1000 with the fraction dropped, and arrays of taps go through the
// same milliseconds-to-samples step with limits on each entry.
TEST(FilterChain, MillisecondsBecomeSamplesTruncated) {
    struct SCase {
        int32_t ms, rate;
        uint32_t samples;
    };
    // 10 ms at 22050 Hz is 220.5 samples and gives 220, so rounding to nearest would fail here; 1
    // ms at 11025 Hz is 11.025 and gives 11.
    const SCase cases[] = {{10, 44100, 441}, {10, 22050, 220}, {5, 48000, 240}, {0, 44100, 0}, {1, 11025, 11}};
    for (const auto& c : cases) {
        auto format = FormatOf(c.rate);
        EXPECT_EQ(murrin::FilterMsToSamples(c.ms, format.Get()), c.samples) << c.ms << " ms at " << c.rate;
    }
    // At 48000 Hz the taps of 5 and 10 ms become 240 and 480 samples. The array "long" is one
    // millisecond past the 10000 ms a delay may last.
    auto reader = EffectText("E\n* tapL = [5, 10]\n* tapR = [0]\n* bad = [5, -1]\n* long = [10001]");
    auto format = FormatOf(48000);
    std::vector<uint32_t> taps;
    ASSERT_TRUE(murrin::ReadDelayTaps(reader->Find("E"), format.Get(), "tapL", taps));
    EXPECT_EQ(taps, (std::vector<uint32_t>{240, 480}));
    // A tap of 0 is a valid reading. Refusing it is left to the effects that cannot use it, as the
    // multi-comb filter does in UnworkableParametersRefuseTheEffect.
    ASSERT_TRUE(murrin::ReadDelayTaps(reader->Find("E"), format.Get(), "tapR", taps));
    EXPECT_EQ(taps, (std::vector<uint32_t>{0}));
    // An absent array is a success with no taps. The vector still holds {0} from the call before,
    // so this also shows that old contents are cleared.
    ASSERT_TRUE(murrin::ReadDelayTaps(reader->Find("E"), format.Get(), "missing", taps));
    EXPECT_TRUE(taps.empty());
    // One bad entry fails the whole read, even though the 5 in front of it is valid.
    EXPECT_FALSE(murrin::ReadDelayTaps(reader->Find("E"), format.Get(), "bad", taps));
    EXPECT_FALSE(murrin::ReadDelayTaps(reader->Find("E"), format.Get(), "long", taps));
}

// The capacity is the length rounded up to a power of two, so that a position can be wrapped with
// mask = capacity - 1 instead of a division: 300 needs 512 and mask 511, while 512 already fits
// and 513 needs 1024.
TEST(FilterChain, DelayRingsArePowersOfTwo) {
    struct SCase {
        uint32_t length, capacity;
    };
    for (const SCase& c : {SCase{1, 1}, SCase{2, 2}, SCase{3, 4}, SCase{300, 512}, SCase{512, 512}, SCase{513, 1024}}) {
        murrin::SDelayRing ring;
        ring.Init(c.length);
        EXPECT_EQ(ring.capacity, c.capacity) << c.length;
        EXPECT_EQ(ring.mask, c.capacity - 1);
        EXPECT_EQ(ring.data.size(), c.capacity);
        // Positions run on past the end and wrap: in a ring of 512, position 513 is slot 1. A ring
        // of one sample has no slot 1, hence the remainder in the expected index.
        EXPECT_EQ(ring.At(c.capacity + 1), ring.data[1 % c.capacity]);
    }
}

// Every kind of the table, by its name, makes its own class.
TEST(FilterChain, EveryKindIsBuiltByItsName) {
    struct SCase {
        const char* body;
        bool (*is)(IFilterProcess*);
    };
    // The null pointer passed in carries only the type T. The unary plus turns the captureless
    // lambda into a plain function pointer, which is what the table's field can hold.
    auto is = []<class T>(T*) { return +[](IFilterProcess* p) { return dynamic_cast<T*>(p) != nullptr; }; };
    // Rows that give nothing but the kind must build too, so those effects need workable defaults
    // for the rest of their parameters.
    const SCase cases[] = {
        {"* 种类 = \"ローパスフィルタ\"\n* freq = 1000.0\n* qFactor = 0.7", is((murrin::CLowPassFilterProcess*)nullptr)},
        {"* 种类 = \"ハイパスフィルタ\"\n* freq = 1000.0\n* qFactor = 0.7", is((murrin::CHighPassFilterProcess*)nullptr)},
        {"* 种类 = \"バンドパスフィルタ\"\n* freq = 1000.0\n* bandwidth = 1.0",
         is((murrin::CBandPassFilterProcess*)nullptr)},
        {"* 种类 = \"イコライザ\"\n* freq = 1000.0\n* qFactor = 1.0", is((murrin::CEqualizerProcess*)nullptr)},
        {"* 种类 = \"オールパスフィルタ\"\n* delayTime = 10\n* a = 0.5", is((murrin::CAllPassFilterProcess*)nullptr)},
        {"* 种类 = \"コムフィルタ\"\n* delayTime = 10", is((murrin::CCombFilterProcess*)nullptr)},
        {"* 种类 = \"マルチコムフィルタ\"\n* tapL = [10, 20]", is((murrin::CMultiCombFilterProcess*)nullptr)},
        {"* 种类 = \"マルチタップディレイ\"\n* tapL = [10, 20]", is((murrin::CMultiTapDelayProcess*)nullptr)},
        {"* 种类 = \"リバーブ\"", is((murrin::CReverbProcess*)nullptr)},
        {"* 种类 = \"リバーブ（軽量）\"", is((murrin::CReverbNoERProcess*)nullptr)},
        {"* 种类 = \"ゲイン\"", is((murrin::CGainProcess*)nullptr)},
        {"* 种类 = \"リミット\"", is((murrin::CLimitProcess*)nullptr)},
        {"* 种类 = \"クリップ\"", is((murrin::CClipProcess*)nullptr)},
        {"* 种类 = \"ピッチシフト\"", is((murrin::CPitchShiftProcess*)nullptr)},
        {"* 种类 = \"ピッチ\"", is((murrin::CPitchProcess*)nullptr)},
        {"* 种类 = \"ピッチデュアル\"", is((murrin::CPitchDualProcess*)nullptr)},
        {"* 种类 = \"スピード\"", is((murrin::CSpeedProcess*)nullptr)},
        {"* 种类 = \"タイムストレッチ\"", is((murrin::CTimeStretchProcess*)nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto effect = EffectFrom(c.body);
        ASSERT_TRUE(effect.IsValid());
        EXPECT_TRUE(c.is(effect.Get()));
    }
    // An unknown kind and a missing kind both give a null effect, as do a null definition and a
    // null format below.
    EXPECT_FALSE(EffectFrom("* 种类 = \"ディストーション\"").IsValid());
    EXPECT_FALSE(EffectFrom("* freq = 1000.0").IsValid());
    auto format = FormatOf(44100);
    EXPECT_FALSE(murrin::CreateFilterProcess(nullptr, format.Get()).IsValid());
    auto reader = EffectText("E\n* 种类 = \"ゲイン\"");
    EXPECT_FALSE(murrin::CreateFilterProcess(reader->Find("E"), nullptr).IsValid());
}

// A child of an unknown kind leaves no gap: the chain is the other children,
// in order.
TEST(FilterChain, UnknownChildrenAreSkipped) {
    auto reader = EffectText(
        "C\n* first\n** 种类 = \"ゲイン\"\n** ratio = 2.0\n* second\n** 种类 = \"エコー\"\n"
        "* third\n** 种类 = \"ゲイン\"\n** ratio = 3.0\n* value = 5\n");
    auto format = FormatOf(44100);
    const auto chain = murrin::BuildFilterChain(reader->Find("C"), format.Get());
    ASSERT_EQ(chain.size(), 2u);
    // The block is checked after each effect, 1 to 2 to 6, because the product alone would be the
    // same with the two gains swapped.
    std::vector<float> block{1.0f, -2.0f};
    chain[0]->Process(block, 2);
    EXPECT_EQ(block, (std::vector<float>{2.0f, -4.0f}));
    chain[1]->Process(block, 2);
    EXPECT_EQ(block, (std::vector<float>{6.0f, -12.0f}));
    EXPECT_TRUE(murrin::BuildFilterChain(nullptr, format.Get()).empty());
    EXPECT_TRUE(murrin::BuildFilterChain(reader->Find("C"), nullptr).empty());
}

// A chain is built for every channel a script prepares with it, and a
// definition may list a million children that make nothing: its children,
// and those of its sub-chains, are looked at for their kind once while the
// definitions stand, and looked at again once one changed.
TEST(FilterChain, ADefinitionsChildrenAreLookedAtOnceWhileItStands) {
    auto reader = EffectText(
        "C\n* a\n** 种类 = \"ゲイン\"\n** ratio = 2.0\n* b\n** 种类 = \"エコー\"\n** ratio = 5.0\n"
        "* c\n** 种类 = \"エコー\"\n* d\n** 种类 = \"リバーブ（軽量）\"\n** reverbSignalRatio = 0.5\n"
        "** reverb\n*** g\n**** 种类 = \"ゲイン\"\n**** ratio = 3.0\n*** h\n**** 种类 = \"エコー\"\n");
    auto format = FormatOf(44100);
    // The same node is used for every build below, since the test is about what is remembered for
    // a definition that stays in place.
    IEXTreeReader* definition = reader->Find("C");
    ASSERT_NE(definition, nullptr);
    // What the chain makes of a short block.
    const auto heard = [&](const murrin::CFilterChain& chain) {
        std::vector<float> block{1.0f, -2.0f, 0.5f, 0.0f};
        murrin::RunFilterChain(chain, block, 4);
        return block;
    };
    // Edits the parsed tree in place, which is the change the next build has to notice. Names and
    // values in the tree are in the code page, so the UTF-8 literals are converted first. A failed
    // ASSERT here leaves only the lambda, not the test.
    const auto makeBAGain = [&] {
        auto* tree = dynamic_cast<exfile::CDefineDataTree*>(definition);
        ASSERT_NE(tree, nullptr);
        exfile::CDefineDataTree* kind =
            tree->FindChild("b")->FindChild(platform::text::Utf8ToCodePageLossy("种类"));
        ASSERT_NE(kind, nullptr);
        kind->GetValue()->SetStringValue(platform::text::Utf8ToCodePageLossy("ゲイン"));
    };
    // Six children count: a, b, c and d of C, and g and h in the reverb of d. The first build
    // makes effects of a and d only. Once b is a gain, all six are looked at again, not just b,
    // and its ratio of 5 scales the output.
    const struct {
        const char* what;
        std::function<void()> before;
        uint64_t looked;  // children looked at by the build
        size_t effects;
        float gain;  // what the block's first sample comes to, beside the first build's
    } builds[] = {
        {"first", [] {}, 6, 2, 1.0f},
        {"again", [] {}, 0, 2, 1.0f},
        {"b made a gain", makeBAGain, 6, 3, 5.0f},
        {"after it", [] {}, 0, 3, 5.0f},
    };
    std::vector<float> first;
    for (const auto& b : builds) {
        SCOPED_TRACE(b.what);
        b.before();
        // The count runs on over builds, so only its growth during this one build is compared.
        const uint64_t looked = murrin::ChainChildrenLookedAt();
        const auto chain = murrin::BuildFilterChain(definition, format.Get());
        EXPECT_EQ(murrin::ChainChildrenLookedAt() - looked, b.looked);
        EXPECT_EQ(chain.size(), b.effects);
        const auto out = heard(chain);
        // The first build's output is the reference for all later rows, so that row has to stay
        // first in the table.
        if (first.empty()) first = out;
        ASSERT_EQ(out.size(), first.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], first[i] * b.gain) << i;
    }
}

// The ratio comes from the first child, 0.25 and not the 0.5 of the second. Without one the answer
// is 1, the value at which CPitchProcess leaves out its clip chain.
TEST(FilterChain, FirstRatioOfAChain) {
    auto reader = EffectText(
        "A\n* c1\n** 种类 = \"クリップ\"\n** ratio = 0.25\n* c2\n** ratio = 0.5\n"
        "B\n* c1\n** 种类 = \"クリップ\"\n"
        "C\n* x = 1\n");
    EXPECT_EQ(murrin::ReadFirstRatio(reader->Find("A")), 0.25f);
    EXPECT_EQ(murrin::ReadFirstRatio(reader->Find("B")), 1.0f);
    EXPECT_EQ(murrin::ReadFirstRatio(reader->Find("C")), 1.0f);
    EXPECT_EQ(murrin::ReadFirstRatio(nullptr), 1.0f);
}

// Parameters with which an effect cannot work leave it out of the chain,
// with a line in the log naming it; the chain goes on with the rest.
TEST(FilterChain, UnworkableParametersRefuseTheEffect) {
    struct SCase {
        const char* body;
        const char* parameter;
    };
    // A parameter left out is refused like a bad one where it has no workable default. A frequency
    // must lie below half the sample rate, so 22050 fails at 44100 Hz. A window must be positive
    // and longer than its fade: 100 against 200 fails, and so does 0 although it exceeds a fade of
    // -5.
    const SCase cases[] = {
        {"** 种类 = \"ローパスフィルタ\"\n** freq = 1000.0", "qFactor"},
        {"** 种类 = \"ローパスフィルタ\"\n** freq = 1000.0\n** qFactor = -1.0", "qFactor"},
        {"** 种类 = \"ハイパスフィルタ\"\n** qFactor = 0.7", "freq"},
        {"** 种类 = \"ハイパスフィルタ\"\n** freq = 22050.0\n** qFactor = 0.7", "freq"},
        {"** 种类 = \"バンドパスフィルタ\"\n** freq = 1000.0", "bandwidth"},
        {"** 种类 = \"イコライザ\"\n** freq = 1000.0", "qFactor"},
        {"** 种类 = \"イコライザ\"\n** freq = 1000.0\n** qFactor = 1.0\n** ratio = 0.0", "ratio"},
        {"** 种类 = \"オールパスフィルタ\"\n** a = 0.5", "delayTime"},
        {"** 种类 = \"オールパスフィルタ\"\n** delayTime = -5", "delayTime"},
        {"** 种类 = \"オールパスフィルタ\"\n** delayTime = 10001", "delayTime"},
        {"** 种类 = \"コムフィルタ\"\n** delayTime = 0", "delayTime"},
        {"** 种类 = \"マルチコムフィルタ\"\n** tapL = [10, 0]", "tapL"},
        {"** 种类 = \"マルチコムフィルタ\"\n** tapR = [-10]", "tapR"},
        {"** 种类 = \"マルチタップディレイ\"\n** tapR = [10, 20000]", "tapR"},
        {"** 种类 = \"リバーブ\"\n** preDelay = -1", "preDelay"},
        {"** 种类 = \"リバーブ（軽量）\"\n** preDelay = 100000", "preDelay"},
        {"** 种类 = \"ピッチシフト\"\n** windowWidth = 1024", "windowWidth"},
        {"** 种类 = \"ピッチシフト\"\n** windowWidth = 0\n** fadeWidth = -5", "windowWidth"},
        {"** 种类 = \"タイムストレッチ\"\n** ratio = 2.0\n** windowWidth = 100\n** fadeWidth = 200", "windowWidth"},
        {"** 种类 = \"タイムストレッチ\"\n** ratio = 0.0", "ratio"},
        {"** 种类 = \"スピード\"\n** ratio = 0.0", "ratio"},
        {"** 种类 = \"スピード\"\n** ratio = -2.0", "ratio"},
    };
    auto format = FormatOf(44100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A fresh capture for each case keeps a line logged for an earlier one from satisfying the
        // search below. It has to exist before the chain is built.
        soundtest::CSoundCapture capture;
        // The refused effect sits between two gains, so the checks can show that the chain keeps
        // what comes before it and after it.
        auto reader =
            EffectText(std::string("C\n* a\n** 种类 = \"ゲイン\"\n** ratio = 2.0\n* b\n") + c.body +
                       "\n* c\n** 种类 = \"ゲイン\"\n** ratio = 3.0\n");
        const auto chain = murrin::BuildFilterChain(reader->Find("C"), format.Get());
        ASSERT_EQ(chain.size(), 2u);
        EXPECT_NE(dynamic_cast<murrin::CGainProcess*>(chain[1].Get()), nullptr);
        const std::string log = platform::text::CodePageToUtf8Lossy(capture.Log());
        EXPECT_NE(log.find(std::string("【") + c.parameter + "】"), std::string::npos) << log;
    }
    // Limits themselves are fine: a one-sample delay and a ten-second one.
    auto oneSample = FormatOf(1000);
    // At 1000 Hz, 1 ms is exactly one sample, the shortest delay a comb can have; 10000 ms is the
    // longest, and 10001 was refused above.
    auto reader = EffectText("E\n* 种类 = \"コムフィルタ\"\n* delayTime = 1\nF\n* 种类 = \"コムフィルタ\"\n* delayTime = 10000");
    EXPECT_TRUE(murrin::CreateFilterProcess(reader->Find("E"), oneSample.Get()).IsValid());
    EXPECT_TRUE(murrin::CreateFilterProcess(reader->Find("F"), format.Get()).IsValid());
}

// The new length is length + tail, cut to the request but never below the old length: 100 + 50
// gives 150, 100 + 500 stops at 256, and 300 stays 300.
TEST(FilterChain, TailExtensionStopsAtTheRequest) {
    struct SCase {
        size_t length;
        uint32_t tail, requested;
        size_t result;
    };
    const SCase cases[] = {{100, 50, 256, 150}, {100, 500, 256, 256}, {100, 0, 256, 100},
                           // A block already longer than asked for gets nothing.
                           {300, 50, 256, 300}, {256, 50, 256, 256}};
    for (const auto& c : cases) {
        // Filled with ones so that the added samples, which must be silence, stand out from the
        // old ones.
        std::vector<float> block(c.length, 1.0f);
        murrin::ExtendForTail(block, c.tail, c.requested);
        ASSERT_EQ(block.size(), c.result) << c.length << " " << c.tail << " " << c.requested;
        for (size_t i = c.length; i < c.result; ++i) EXPECT_EQ(block[i], 0.0f);
    }
}

// A named chain is found under "Ｅ＿语音加工." in the main EX data, and a mono
// sound in front of a stereo-only effect comes out as stereo.
TEST(FilterChain, NamedChainsComeFromTheMainEXData) {
    // The main EX data is global: it must exist before the definitions are added and names looked
    // up, and is destroyed at the end of the test.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    auto reader = EffectText(
        "Ｅ＿语音加工\n* Hall\n** r\n*** 种类 = \"リバーブ（軽量）\"\n*** reverbSignalRatio = 0.5\n"
        "* Loud\n** g\n*** 种类 = \"ゲイン\"\n*** ratio = 2.0\n");
    mainexfile::GetMainEXFile()->AddFront(reader.Get());
    auto format = FormatOf(22050, 1);
    EXPECT_EQ(murrin::BuildNamedFilterChain("Loud", format.Get()).size(), 1u);
    EXPECT_TRUE(murrin::BuildNamedFilterChain("Quiet", format.Get()).empty());

    soundtools::SWavSpec spec;
    spec.channels = 1;
    spec.samplesPerSec = 22050;
    spec.pcm = soundtools::MakeTonePcm(500, 8000, 2205, 22050, 1, 16);
    const auto image = soundtools::MakeWav(spec);
    common::CInterfacePtr<murrin::CWaveFormat> sourceFormat(new murrin::CWaveFormat());
    // CreateSoundData is handed an empty format, and the chain is built from that same object, so
    // the source has to be made first.
    auto source = murrin::CreateSoundData(image.data(), static_cast<uint32_t>(image.size()), sourceFormat.Get());
    auto hall = murrin::CreateFilteredSoundData(source.Get(), sourceFormat.Get(), "Hall");
    murrin::CWaveFormat out;
    ASSERT_TRUE(hall->GetFormat(&out));
    // The WAV has one channel; the second comes from the reverb in Hall, which works on stereo
    // only.
    EXPECT_EQ(out.GetChannels(), 2);
    mainexfile::DestroyMainEXFile();
    // Without main EX data every name is an empty chain.
    EXPECT_TRUE(murrin::BuildNamedFilterChain("Loud", format.Get()).empty());
}

}  // namespace
