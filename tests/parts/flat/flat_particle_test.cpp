// One particle's arithmetic: the emission schedule, the flight curve, the
// fades, the flight and the fall, the directions and spreads, and the fixed
// order in which a particle takes its random words.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <cstdint>
#include <deque>
#include <numeric>
#include <vector>

#include "foundation/interface.h"
#include "foundation/shift_rand.h"
#include "foundation/surface.h"
#include "parts/flat/flat_data.h"
#include "parts/flat/flat_particle.h"

namespace flattest {
namespace {

using partsengine::CFlatEmitterData;
using partsengine::SFlatParticle;
using partsengine::SFlatParticleInput;

// Hands out the queued words, then the filler; counts what was taken.
class CQueuedWords final : public partsengine::IFlatParticleWords {
public:
    explicit CQueuedWords(uint32_t filler = 0x80000000u) : m_filler(filler) {}
    uint32_t NextWord() override {
        ++taken;
        if (queue.empty()) return m_filler;
        const uint32_t w = queue.front();
        queue.pop_front();
        return w;
    }
    std::deque<uint32_t> queue;
    int taken = 0;

private:
    uint32_t m_filler;
};

CFlatEmitterData Emitter(int32_t life = 30) {
    CFlatEmitterData e;
    e.Life = life;
    e.Count = 1;
    e.ScaleStart = e.ScaleEnd = 1.0f;
    e.ScaleXStart = e.ScaleXEnd = 1.0f;
    e.ScaleYStart = e.ScaleYEnd = 1.0f;
    e.DirectionMode = 1;
    e.ComputeReciprocals();
    return e;
}

SFlatParticleInput Input(const CFlatEmitterData& e, int32_t age = 0, int32_t version = 15) {
    SFlatParticleInput in;
    in.emitter = &e;
    in.version = version;
    in.frameTime = 1.0f / 30.0f;
    in.pixelsPerMetre = 100.0f;
    in.metresPerPixel = 0.01f;
    in.age = age;
    return in;
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(FlatParticle, TheScheduleSpreadsTheCountOverTheEmittingFrames) {
    struct SCase {
        int32_t count;
        int32_t frames;
        std::vector<int32_t> expected;
    };
    const SCase cases[] = {
        {10, 4, {2, 3, 2, 3}},
        {3, 5, {1, 0, 1, 0, 1}},
        {1, 4, {1, 0, 0, 0}},
        {7, 1, {7}},
        {5, 5, {1, 1, 1, 1, 1}},
        // Nothing to emit, or no frame to emit on.
        {0, 5, {}},
        {-3, 5, {}},
        {4, 0, {}},
        {4, -2, {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(partsengine::BuildFlatEmissionSchedule(c.count, c.frames), c.expected) << c.count << " over " << c.frames;

    // A 100-frame layer with a life of 30 emits during its first 71 frames.
    const std::vector<int32_t> ones = partsengine::BuildFlatEmissionSchedule(71, 100 - 30 + 1);
    EXPECT_EQ(ones, std::vector<int32_t>(71, 1));
    // A huge count stays exact in total and never goes negative.
    const std::vector<int32_t> huge = partsengine::BuildFlatEmissionSchedule(1000000000, 4);
    EXPECT_EQ(std::accumulate(huge.begin(), huge.end(), int64_t{0}), 1000000000);
    EXPECT_EQ(partsengine::FlatEmissionCountAt(10, 4, 4), 0);
    EXPECT_EQ(partsengine::FlatEmissionCountAt(10, 4, -1), 0);
}

TEST(FlatParticle, TheCurveIsWalkedByItsLengthInXAndY) {
    using partsengine::QuadraticBezierPointAtLength;
    // A straight curve: the middle point halfway makes sample k sit at 10 + k.
    const Vector3 a = {10.0f, 0.0f, 0.0f}, b = {522.0f, 0.0f, 0.0f}, c = {1034.0f, 0.0f, 0.0f};
    const Vector3 end = QuadraticBezierPointAtLength(a, b, c, 1024);
    EXPECT_FLOAT_EQ(end.x, 1033.0f);
    // Half the length (511.5) is passed inside segment 512, and the remainder
    // (-0.5 over a step of 1023 / 1024) moves on from sample 512.
    const Vector3 half = QuadraticBezierPointAtLength(a, b, c, 512);
    EXPECT_NEAR(half.x, 522.0f + 0.5f * 1024.0f / 1023.0f, 1e-3);
    // Diagonal: x and y lengths add, the proportions stay.
    const Vector3 diagonal = QuadraticBezierPointAtLength({10, 10, 0}, {522, 522, 0}, {1034, 1034, 0}, 512);
    EXPECT_NEAR(diagonal.x, 522.0f + 0.5f * 1024.0f / 1023.0f, 1e-3);
    EXPECT_NEAR(diagonal.y, diagonal.x, 1e-3);
    // A curve starting at the origin takes sample 1 whole after the zero sample.
    const Vector3 fromZero = QuadraticBezierPointAtLength({0, 0, 0}, {512, 0, 0}, {1024, 0, 0}, 0);
    EXPECT_FLOAT_EQ(fromZero.x, 1.0f);
    // Past the end, and a curve without a length that can be reached.
    for (int32_t n : {1025, 5000, INT32_MAX}) {
        const Vector3 past = QuadraticBezierPointAtLength(a, b, c, n);
        EXPECT_EQ(past.x, 0.0f);
        EXPECT_EQ(past.y, 0.0f);
        EXPECT_EQ(past.z, 0.0f);
    }
    // A NaN from the file goes through the arithmetic as it is.
    const Vector3 nan = QuadraticBezierPointAtLength({NAN, 0, 0}, b, c, 512);
    EXPECT_TRUE(std::isnan(nan.x));
}

// The walk as it was, from the start for every point: what the measured path
// must give to the bit.
Vector3 WalkedFromTheStart(const Vector3& start, const Vector3& middle, const Vector3& end, int32_t n) {
    constexpr int32_t kSamples = 1024;
    if (n >= kSamples + 1) return {};
    std::vector<float> xs(kSamples), ys(kSamples);
    const auto weights = [](int32_t k, float& a, float& b, float& c) {
        const float t = float(k) / float(kSamples);
        a = (1.0f - t) * (1.0f - t);
        b = 2.0f * t * (1.0f - t);
        c = t * t;
    };
    for (int32_t k = 0; k < kSamples; ++k) {
        float a, b, c;
        weights(k, a, b, c);
        xs[size_t(k)] = start.x * a + middle.x * b + end.x * c;
        ys[size_t(k)] = start.y * a + middle.y * b + end.y * c;
    }
    const auto sample = [&](int32_t k) {
        float a, b, c;
        weights(k, a, b, c);
        return Vector3{xs[size_t(k)], ys[size_t(k)], start.z * a + middle.z * b + end.z * c};
    };
    const auto segment = [&](int32_t k) {
        return std::fabs(xs[size_t(k)] - xs[size_t(k) - 1]) + std::fabs(ys[size_t(k)] - ys[size_t(k) - 1]);
    };
    float length = 0.0f;
    for (int32_t k = 1; k < kSamples; ++k) length += segment(k);
    const float wanted = float(n) * length / float(kSamples);
    const float step = length / float(kSamples);
    float walked = 0.0f;
    for (int32_t k = 1; k < kSamples; ++k) {
        walked += segment(k);
        if (walked < wanted) continue;
        const Vector3 here = sample(k);
        const Vector3 before = sample(k - 1);
        if (walked == wanted || k == kSamples - 1 || (before.x == 0.0f && before.y == 0.0f && before.z == 0.0f))
            return here;
        return {here.x + (before.x - here.x) * ((wanted - walked) / step),
                here.y + (before.y - here.y) * ((wanted - walked) / step),
                here.z + (before.z - here.z) * ((wanted - walked) / step)};
    }
    return {};
}

TEST(FlatParticle, AMeasuredCurveGivesTheWalksPointsToTheBitForAFewSamplesEach) {
    const float inf = INFINITY;
    const struct {
        Vector3 start, middle, end;
    } curves[] = {
        {{10, 0, 0}, {522, 0, 0}, {1034, 0, 0}},
        {{0, 0, 0}, {512, 0, 0}, {1024, 0, 0}},
        {{100.25f, 200.5f, 3}, {-40.75f, 900.125f, -7}, {300, 50, 11}},
        {{1e7f, -1e7f, 0}, {1e7f + 3, -1e7f + 1, 0}, {1e7f - 2, -1e7f, 5}},
        {{0.001f, 0.002f, 0}, {0.0015f, -0.0001f, 0}, {0.003f, 0.004f, 0}},
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 1}, {3e38f, 0, 0}, {-3e38f, 1, 0}},
        {{NAN, 0, 0}, {522, 0, 0}, {1034, 0, 0}},
        {{inf, 0, 0}, {0, 1, 0}, {1, 1, 0}},
    };
    // Every NaN alike: which of two NaN operands the processor passes on
    // follows the order the compiler gave them.
    const auto bits = [](const Vector3& v) {
        const auto one = [](float f) { return std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f); };
        return std::vector<uint32_t>{one(v.x), one(v.y), one(v.z)};
    };
    int index = 0;
    for (const auto& c : curves) {
        const partsengine::CFlatBezierPath path(c.start, c.middle, c.end);
        EXPECT_TRUE(path.IsOf(c.start, c.middle, c.end));
        EXPECT_FALSE(path.IsOf(c.start, c.middle, {1.5f, -2.5f, 9.0f}));
        for (int32_t n : {INT32_MIN, -1, 0, 1, 2, 31, 32, 33, 500, 511, 512, 513, 992, 993, 1000, 1023, 1024, 1025,
                          INT32_MAX}) {
            int64_t samples = 0;
            const Vector3 point = path.PointAtLength(n, &samples);
            EXPECT_EQ(bits(point), bits(WalkedFromTheStart(c.start, c.middle, c.end, n))) << index << " at " << n;
            EXPECT_LE(samples, partsengine::CFlatBezierPath::kStride + 1) << index << " at " << n;
        }
        for (int32_t n = 0; n <= 1024; ++n)
            ASSERT_EQ(bits(path.PointAtLength(n)), bits(WalkedFromTheStart(c.start, c.middle, c.end, n)))
                << index << " at " << n;
        ++index;
    }
    EXPECT_FALSE(partsengine::CFlatBezierPath().IsMeasured());
}

TEST(FlatParticle, AnEmissionFramesParticlesShareTheOlderSpreadsCandidates) {
    using partsengine::FlatOldSpreadCandidates;
    const struct {
        int32_t count;
        int32_t each;
    } cases[] = {{1, 1000}, {65, 1000}, {66, 992}, {496, 132}, {16384, 4}, {65536, 1}, {INT32_MAX, 1}, {0, 1000},
                 {-4, 1000}};
    for (const auto& c : cases) EXPECT_EQ(FlatOldSpreadCandidates(c.count), c.each) << c.count;
    // A particle tries no more than its input allows, each try six words.
    CFlatEmitterData e = Emitter();
    e.DirectionX = 0.9f;
    e.DirectionY = 0.1f;
    e.Spread = 90.0f;
    SFlatParticleInput in = Input(e, 0, 13);
    in.spreadCandidates = 7;
    CQueuedWords none(0x40000000u);
    partsengine::SFlatParticleDraws draws;
    partsengine::DrawFlatParticle(in, none, draws);
    EXPECT_EQ(draws.spreadTries, 7);
    EXPECT_EQ(none.taken, 6 + 1 + 6 + 1 + 7 * 6 + 1);
}

TEST(FlatParticle, FadesFlightEasingAndFallFollowTheirForms) {
    CFlatEmitterData e = Emitter(30);
    e.FadeIn = 5;
    e.FadeOut = 5;
    e.ComputeReciprocals();
    EXPECT_EQ(partsengine::FlatParticleAlpha(e, 0), 0);
    EXPECT_EQ(partsengine::FlatParticleAlpha(e, 2), 102);
    EXPECT_EQ(partsengine::FlatParticleAlpha(e, 15), 255);
    EXPECT_EQ(partsengine::FlatParticleAlpha(e, 29), 51);

    // Slowing from 4 m/s at 2 m/s² stops after 2 s, 4 m out, and stays.
    e.Speed = 4.0f;
    e.Acceleration = -2.0f;
    const float frame = 1.0f / 30.0f;
    EXPECT_NEAR(partsengine::FlatParticleDistance(e, frame, 1.0f, 30), 3.0f, 1e-5);
    EXPECT_NEAR(partsengine::FlatParticleDistance(e, frame, 1.0f, 60), 4.0f, 1e-5);
    EXPECT_EQ(partsengine::FlatParticleDistance(e, frame, 1.0f, 90), partsengine::FlatParticleDistance(e, frame, 1.0f, 600));

    // Easing over a life of 10 at its middle: u^x, 1 - (1 - u)^-x, or u.
    CFlatEmitterData ease = Emitter(10);
    ease.EaseDistance = 2.0f;
    const struct {
        float exponent;
        float expected;
    } eases[] = {{2.0f, 0.25f}, {3.0f, 0.125f}, {-2.0f, 0.75f}, {0.5f, 0.5f}, {-1.0f, 0.5f}, {1.0f, 0.5f}};
    for (const auto& c : eases) {
        ease.EaseExponent = c.exponent;
        EXPECT_NEAR(partsengine::FlatParticleDistance(ease, frame, 1.0f, 5), 2.0f * c.expected, 1e-5) << c.exponent;
    }
    // The speed factor scales the distance and the exponent alike.
    ease.EaseExponent = 1.0f;
    EXPECT_NEAR(partsengine::FlatParticleDistance(ease, frame, 2.0f, 5), 4.0f * 0.25f, 1e-5);

    // Free fall, and linear air resistance against its closed form.
    CFlatEmitterData fall = Emitter(100);
    EXPECT_EQ(partsengine::FlatParticleFall(fall, frame, 30), 0.0f);
    fall.Gravity = true;
    EXPECT_NEAR(partsengine::FlatParticleFall(fall, frame, 30), 9.80665 / 2.0, 1e-5);
    EXPECT_NEAR(partsengine::FlatParticleFall(fall, frame, 60), 9.80665 * 2.0, 1e-4);
    fall.Mass = 2.0f;
    fall.AirResistance = 0.5f;
    for (int32_t age : {15, 30, 90}) {
        const double t = double(age) / 30.0, m = 2.0, r = 0.5;
        const double expected = (t - (m / r) * (1.0 - std::exp(-t * r / m))) * (m * 9.80665 / r);
        EXPECT_NEAR(partsengine::FlatParticleFall(fall, frame, age), expected, 1e-4) << age;
    }
    // Mass without resistance falls freely.
    fall.AirResistance = 0.0f;
    EXPECT_NEAR(partsengine::FlatParticleFall(fall, frame, 30), 4.903325, 1e-5);
}

TEST(FlatParticle, TheSpeedFactorIsTheWordAfterTheShapeRotationAndDirection) {
    // Direction mode 0: 6 scale words, the shape's, 6 rotation words and 3
    // direction words come first.
    const struct {
        int32_t shape;
        int word;
    } cases[] = {{0, 17}, {3, 18}, {2, 19}, {1, 20}, {7, 17}};
    for (const auto& c : cases) {
        CFlatEmitterData e = Emitter();
        e.Shape = c.shape;
        e.DirectionMode = 0;
        e.SpeedRange = 100.0f;
        e.ComputeReciprocals();
        CQueuedWords words;
        for (int i = 1; i < c.word; ++i) words.queue.push_back(0x80000000u);
        words.queue.push_back(0u);
        SFlatParticle p;
        partsengine::SimulateFlatParticle(Input(e), words, p);
        EXPECT_FLOAT_EQ(p.speedFactor, 1.5f) << "shape " << c.shape;
        EXPECT_EQ(words.taken, c.word) << "shape " << c.shape;
    }
}

TEST(FlatParticle, DirectionModesRingsAndOutwardFlight) {
    CFlatEmitterData e = Emitter();
    e.DirectionX = 0.0f;
    e.DirectionY = 0.0f;
    e.DirectionZ = 2.0f;
    SFlatParticle p;
    SFlatParticleInput in = Input(e);
    in.movement = {0.6f, 0.8f, 0.0f};

    // 1: the fixed vector, normalised.
    e.DirectionMode = 1;
    CQueuedWords fixed(0u);
    partsengine::SimulateFlatParticle(in, fixed, p);
    EXPECT_FLOAT_EQ(p.direction.z, 1.0f);
    // 2 and 3: along and against the movement.
    e.DirectionMode = 2;
    CQueuedWords along(0u);
    partsengine::SimulateFlatParticle(in, along, p);
    EXPECT_NEAR(p.direction.x, 0.6f, 1e-6);
    EXPECT_NEAR(p.direction.y, 0.8f, 1e-6);
    e.DirectionMode = 3;
    CQueuedWords against(0u);
    partsengine::SimulateFlatParticle(in, against, p);
    EXPECT_NEAR(p.direction.x, -0.6f, 1e-6);
    // 4: the ring vector D x (1, 1, 1), turned about D by the angle word (0).
    e.DirectionMode = 4;
    CQueuedWords ring(0u);
    partsengine::SimulateFlatParticle(in, ring, p);
    EXPECT_NEAR(p.direction.x, -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(p.direction.y, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(p.direction.z, 0.0f, 1e-6);
    // Turned by 90 degrees (word 450) about z.
    CQueuedWords ring90(0u);
    for (int i = 0; i < 13; ++i) ring90.queue.push_back(0u);
    ring90.queue.push_back(450u);
    partsengine::SimulateFlatParticle(in, ring90, p);
    EXPECT_NEAR(Dot(p.direction, {-std::sqrt(0.5f), std::sqrt(0.5f), 0.0f}), 0.0f, 1e-6);
    // 5: outward from the shape offset, without spread; a point stays zero.
    e.DirectionMode = 5;
    e.Spread = 90.0f;
    e.Shape = 2;
    e.ShapeSizeA = e.ShapeSizeB = 3.0f;
    CQueuedWords outward(0x80000000u);
    outward.queue = {0, 0, 0, 0, 0, 0, 0xC0000000u, 0x80000000u};
    partsengine::SimulateFlatParticle(in, outward, p);
    EXPECT_NEAR(p.shape.x, 3.0f, 1e-5);
    EXPECT_NEAR(p.direction.x, 1.0f, 1e-6);
    EXPECT_EQ(outward.taken, 6 + 2 + 1 + 6 + 1);
    e.Shape = 0;
    CQueuedWords point(0x12345678u);
    partsengine::SimulateFlatParticle(in, point, p);
    EXPECT_EQ(p.direction.x, 0.0f);
    EXPECT_EQ(p.direction.y, 0.0f);
    EXPECT_EQ(p.direction.z, 0.0f);
    // An unknown mode is zero and stays zero through the spread.
    e.DirectionMode = 9;
    CQueuedWords unknown(0x12345678u);
    partsengine::SimulateFlatParticle(in, unknown, p);
    EXPECT_EQ(Dot(p.direction, p.direction), 0.0f);
}

TEST(FlatParticle, SpreadsTurnByHalfTheSpreadAtMostAndTheOldRuleKeepsWhatNoCandidateBeats) {
    CFlatEmitterData e = Emitter();
    e.DirectionMode = 1;
    e.DirectionX = 1.0f;
    e.Spread = 60.0f;
    SFlatParticle p;
    // Version 14 on: a float of 0 turns by -30 degrees, of 1 by +30, of one
    // half by nothing, about an axis square to the direction.
    for (const auto& [word, angle] : {std::pair{0u, 30.0f}, {0xFFFFFFFFu, 30.0f}, {0x80000000u, 0.0f}}) {
        CQueuedWords words(0u);
        for (int i = 0; i < 13; ++i) words.queue.push_back(0u);
        words.queue.push_back(137u);
        words.queue.push_back(word);
        partsengine::SimulateFlatParticle(Input(e), words, p);
        EXPECT_NEAR(Dot(p.direction, {1, 0, 0}), std::cos(angle * 0.017453292f), 1e-5) << word;
        EXPECT_EQ(words.taken, 6 + 1 + 6 + 2 + 1);
    }

    // Older files: the first of the candidates inside the cone is taken.
    e.DirectionX = 0.9f;
    e.DirectionY = 0.1f;
    e.Spread = 90.0f;
    CQueuedWords inside(0u);
    for (int i = 0; i < 13; ++i) inside.queue.push_back(0u);
    inside.queue.insert(inside.queue.end(), {0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u, 0u, 0u, 0u});
    partsengine::SimulateFlatParticle(Input(e, 0, 13), inside, p);
    EXPECT_FLOAT_EQ(p.direction.x, 1.0f);
    EXPECT_FLOAT_EQ(p.direction.y, 0.0f);
    EXPECT_EQ(inside.taken, 6 + 1 + 6 + 1 + 6 + 1);
    // No candidate qualifies: a thousand tries of six words, direction kept.
    CQueuedWords none(0x40000000u);
    partsengine::SimulateFlatParticle(Input(e, 0, 13), none, p);
    EXPECT_NEAR(p.direction.x, 0.9f / std::sqrt(0.82f), 1e-6);
    EXPECT_EQ(none.taken, 6 + 1 + 6 + 1 + 6000 + 1);
    // A half-angle of 0 (or a spread below it) changes nothing and draws no candidate.
    e.Spread = -5.0f;
    CQueuedWords negative(0x40000000u);
    partsengine::SimulateFlatParticle(Input(e, 0, 13), negative, p);
    EXPECT_EQ(negative.taken, 6 + 1 + 6 + 1 + 1);
}

TEST(FlatParticle, AligningAddsTheFlightAngleAndAQuarterTurn) {
    CFlatEmitterData e = Emitter();
    e.DirectionMode = 1;
    e.DirectionY = 2.0f;
    e.RotateZStart = e.RotateZEnd = 10.0f;
    SFlatParticle p;
    CQueuedWords plain(0x80000000u);
    partsengine::SimulateFlatParticle(Input(e), plain, p);
    EXPECT_FLOAT_EQ(p.rotateZ, 10.0f);
    e.AlignToDirection = true;
    CQueuedWords aligned(0x80000000u);
    partsengine::SimulateFlatParticle(Input(e), aligned, p);
    EXPECT_FLOAT_EQ(p.rotateZ, 190.0f);
    // Without a direction there is nothing to align to.
    e.DirectionY = 0.0f;
    CQueuedWords still(0x80000000u);
    partsengine::SimulateFlatParticle(Input(e), still, p);
    EXPECT_FLOAT_EQ(p.rotateZ, 10.0f);
}

// A 4 x 3 picture of exactly its own bytes, opaque only where asked.
class CMaskSurface final : public common::SuicideRefCounter<ISurface> {
public:
    CMaskSurface(int32_t width, int32_t height) : m_width(width), m_height(height), m_pixels(size_t(width * height) * 4) {}
    void SetOpaque(int32_t x, int32_t y) { m_pixels[size_t(y * m_width + x) * 4 + 3] = 255; }
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return &m_pixels.at(size_t(y * m_width + x) * 4); }
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 32; }
    int32_t GetPitch() override { return m_width * 4; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return true; }
    bool HasAlpha() override { return true; }

private:
    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_pixels;
};

TEST(FlatParticle, TheMaskIsReadInsideThePictureEvenForADrawOfOne) {
    CFlatEmitterData e = Emitter(30);
    e.DirectionMode = 1;
    e.PathMode = 2;
    e.TargetX = 1.0f;
    e.TargetY = 2.0f;
    common::CInterfacePtr<CMaskSurface> mask(new CMaskSurface(4, 3));
    mask->SetOpaque(3, 2);
    SFlatParticleInput in = Input(e, 30);
    in.mask = mask.Get();
    SFlatParticle p;
    // Every word 0xFFFFFFFF: both mask draws are 1.0, clamped to the last
    // column and row, which are opaque.
    CQueuedWords ones(0xFFFFFFFFu);
    partsengine::SimulateFlatParticle(in, ones, p);
    EXPECT_EQ(ones.taken, 6 + 1 + 6 + 2 + 1 + 2);
    // No flight: the curve runs from the start to the target, and the whole
    // life ends at its last sample.
    const float reach = (1023.0f / 1024.0f) * (1023.0f / 1024.0f) * 0.01f;
    EXPECT_NEAR(p.offset.x, (1.0f + 3 * 0.01f) * reach, 1e-6);
    EXPECT_NEAR(p.offset.y, (2.0f + 2 * 0.01f) * reach, 1e-6);

    // A mask with nothing opaque takes its hundred tries and keeps the target.
    common::CInterfacePtr<CMaskSurface> clear(new CMaskSurface(4, 3));
    in.mask = clear.Get();
    CQueuedWords tries(0x12345678u);
    partsengine::SimulateFlatParticle(in, tries, p);
    EXPECT_EQ(tries.taken, 6 + 1 + 6 + 2 + 1 + 200);
    EXPECT_NEAR(p.offset.x, 1.0f * reach, 1e-6);
}

TEST(FlatParticle, HostileValuesStayInsideTheArithmetic) {
    CFlatEmitterData e = Emitter(30);
    e.PathMode = 1;
    e.Speed = NAN;
    e.Acceleration = INFINITY;
    e.EaseDistance = NAN;
    e.Spread = NAN;
    e.ShapeSizeA = INFINITY;
    e.Shape = 1;
    e.FadeIn = 0;
    e.FadeOut = 0;
    e.ComputeReciprocals();
    for (int version : {13, 15}) {
        SFlatParticle p;
        CQueuedWords words(0x9E3779B9u);
        partsengine::SimulateFlatParticle(Input(e, 10, version), words, p);
        EXPECT_LE(words.taken, 6 + 4 + 6 + 2 + 6001 + 1);
    }
}

// A generator's words, as an emitter hands them out; counts what was taken.
class CSeededWords final : public partsengine::IFlatParticleWords {
public:
    explicit CSeededWords(int32_t seed) { m_generator.Seed(seed); }
    uint32_t NextWord() override {
        ++taken;
        return m_generator.Next();
    }
    int taken = 0;

private:
    math::CShiftRand m_generator;
};

TEST(FlatParticle, AParticleDrawnOnceIsPlacedAtEveryAgeAsTheOneSimulatedAfreshThere) {
    common::CInterfacePtr<CMaskSurface> mask(new CMaskSurface(16, 16));
    mask->SetOpaque(11, 5);
    const auto narrowOldSpread = [](CFlatEmitterData& e, SFlatParticleInput& in) {
        e.DirectionX = 1.0f;
        e.Spread = 3.0f;
        in.version = 13;
    };
    const auto curvedToTheMask = [&mask](CFlatEmitterData& e, SFlatParticleInput& in) {
        e.PathMode = 2;
        e.PositionMode = 1;
        e.TargetX = 2.0f;
        e.Acceleration = -1.0f;
        in.mask = mask.Get();
    };
    const auto alignedRingsWithRanges = [](CFlatEmitterData& e, SFlatParticleInput& in) {
        e.Shape = 2;
        e.ShapeSizeA = 0.7f;
        e.DirectionMode = 5;
        e.AlignToDirection = true;
        e.ScaleStartRange = e.ScaleEndRange = 0.5f;
        e.RotateZStartRange = 90.0f;
        e.RotateSharedRange = true;
        e.EaseDistance = 1.0f;
        e.EaseExponent = 2.0f;
        in.version = 15;
    };
    const auto spreadFromMovement = [](CFlatEmitterData& e, SFlatParticleInput& in) {
        e.DirectionMode = 2;
        e.Spread = 40.0f;
        e.PathMode = 1;
        e.Gravity = true;
        in.movement = {0.6f, 0.8f, 0.0f};
    };
    const struct {
        const char* what;
        std::function<void(CFlatEmitterData&, SFlatParticleInput&)> shape;
    } cases[] = {{"a narrow spread of the older rule", narrowOldSpread},
                 {"a curve to a mask picture", curvedToTheMask},
                 {"aligned rings with ranges", alignedRingsWithRanges},
                 {"a spread about the movement", spreadFromMovement}};
    for (const auto& c : cases) {
        CFlatEmitterData e = Emitter(24);
        e.SpeedRange = 30.0f;
        e.Speed = 2.0f;
        SFlatParticleInput in = Input(e);
        c.shape(e, in);
        e.ComputeReciprocals();
        for (const int32_t seed : {5, 77, 1 << 20}) {
            // Drawn as an emitter draws it on its emission frame.
            CSeededWords once(seed);
            partsengine::SFlatParticleDraws draws;
            partsengine::DrawFlatParticle(in, once, draws);
            for (int32_t age = 0; age <= e.Life; ++age) {
                SFlatParticleInput later = in;
                later.age = age;
                later.origin = {3.0f * float(age), -2.0f * float(age), 0.0f};
                CSeededWords afresh(seed);
                SFlatParticle expected;
                partsengine::SimulateFlatParticle(later, afresh, expected);
                SFlatParticle placed;
                partsengine::PlaceFlatParticle(later, draws, placed);
                EXPECT_EQ(afresh.taken, once.taken) << c.what;
                const float a[] = {expected.scaleX, expected.scaleY, expected.rotateX, expected.rotateY,
                                   expected.rotateZ, expected.shape.x, expected.shape.y, expected.shape.z,
                                   expected.direction.x, expected.direction.y, expected.direction.z,
                                   expected.speedFactor, expected.offset.x, expected.offset.y, expected.offset.z};
                const float b[] = {placed.scaleX, placed.scaleY, placed.rotateX, placed.rotateY,
                                   placed.rotateZ, placed.shape.x, placed.shape.y, placed.shape.z,
                                   placed.direction.x, placed.direction.y, placed.direction.z,
                                   placed.speedFactor, placed.offset.x, placed.offset.y, placed.offset.z};
                for (size_t i = 0; i < std::size(a); ++i)
                    EXPECT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i]))
                        << c.what << ", seed " << seed << ", age " << age << ", value " << i;
                EXPECT_EQ(expected.alpha, placed.alpha) << c.what;
            }
        }
    }
}

}  // namespace
}  // namespace flattest
