/*
 * Works out a single particle of an emitter at a given age, and how many particles an emitter
 * releases at each frame. The work is in two steps: DrawFlatParticle takes the random words and
 * keeps what they decide, then PlaceFlatParticle turns those draws and an age into scale, turn,
 * offset and alpha without taking a word. One set of draws can therefore be placed at many ages. A
 * curved path is measured while drawing and reused while placing, as long as its points are still
 * the same.
 */
#include "parts/flat/flat_particle.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/float_to_int.h"
#include "foundation/surface.h"
#include "parts/flat/flat_data.h"

namespace partsengine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr int32_t kMaskTries = 100;
constexpr int32_t kShapeSphere = 1;
constexpr int32_t kShapeCircle = 2;
constexpr int32_t kShapeRectangle = 3;

float Lerp(float start, float end, float u) { return (end - start) * u + start; }

Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
bool IsZero(const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Vector3 Normalised(const Vector3& v) {
    Vector3 out;
    v.Normalize(out);
    return out;
}

// v × (1, 1, 1) × 10: a vector square to v, turned about v for rings and
// spreads.
Vector3 CrossOnes(const Vector3& v) { return {10.0f * (v.y - v.z), 10.0f * (v.z - v.x), 10.0f * (v.x - v.y)}; }

// A start value with its random offset and an end value with the shared or
// its own offset, at u of the life.
float Ranged(float start, float startRange, float end, float endRange, bool shared, float r1, float r2, float u) {
    // The range is spread evenly about the value. Start 2 with range 1 and a word of 0.75 gives
    // 2.25; an end of 4 sharing that offset gives 4.25, and half-way through the life the result
    // is 3.25.
    const float startOffset = (r1 - 0.5f) * startRange;
    const float endOffset = shared ? startOffset : (r2 - 0.5f) * endRange;
    return Lerp(start + startOffset, end + endOffset, u);
}

// Expects what FlatEmissionCountAt has checked: a positive count, at least one frame and k inside
// the frames.
int64_t EmissionCountAt(int32_t count, int32_t frames, int32_t k) {
    if (frames == 1) return count;
    if (count == 1) return k == 0 ? 1 : 0;
    if (count < frames) {
        if (k == 0) return 1;
        // One particle leaves at frame 0 and the others are spread so that the last leaves at the
        // last frame. With 3 particles over 5 frames the step is 0.5, and with fractions cut off
        // the frames give 1, 0, 1, 0, 1.
        const float step = float(count - 1) / float(frames - 1);
        return int64_t{common::FloatToInt(float(k) * step)} - common::FloatToInt(float(k - 1) * step);
    }
    if (count > frames) {
        // Each frame gets the difference of two running totals, so a fraction cut at one frame is
        // made up later: 5 particles over 2 frames give 2 and then 3.
        const float x = float(count) / float(frames);
        return int64_t{common::FloatToInt(float(k + 1) * x)} - common::FloatToInt(float(k) * x);
    }
    return 1;
}

// The three points of a curved path (path modes 1 and 2), in pixels, and the
// origin they are placed from. A path that follows the emitter (position
// mode 1) is kept about the emitter's place, so it is one path whatever the
// emitter's place at a step; the others are where they are drawn.
struct SPathPoints {
    Vector3 origin;
    Vector3 shapePixels;
    Vector3 start;
    Vector3 end;
    Vector3 target;
};

SPathPoints PathPoints(const SFlatParticleInput& in, const SFlatParticleDraws& draws) {
    const CFlatEmitterData& e = *in.emitter;
    SPathPoints p;
    if (e.PositionMode != 1) p.origin = in.origin;
    // The distance of the whole life, whatever the age asked for, so that the points stay the same
    // while the particle ages.
    const float total = FlatParticleDistance(e, in.frameTime, draws.speedFactor, e.Life);
    p.shapePixels = Scale(draws.shape, in.pixelsPerMetre);
    p.start = Add(p.origin, p.shapePixels);
    // Where a straight flight would finish. The curve takes this as its middle point, not its end:
    // the particle sets off along its direction and bends towards the target.
    p.end = Add(p.start, Scale(draws.direction, total * in.pixelsPerMetre));
    p.target = {e.TargetX, e.TargetY, e.TargetZ};
    if (draws.maskHit) {
        p.target.x += draws.targetX;
        p.target.y += draws.targetY;
    }
    return p;
}

bool MaskPixelOpaque(ISurface& mask, int32_t x, int32_t y) {
    const uint8_t* p = mask.GetPixelAddress(x, y);
    if (!p) return false;
    // Only a 32-bit surface with alpha can have clear pixels; on any other mask each pixel that
    // has an address counts as opaque.
    return mask.GetBitsPerPixel() != 32 || !mask.HasAlpha() || p[3] != 0;
}

}  // namespace

// Shares a budget of candidates for one frame among its particles. Each keeps at least one, so a
// very large count can still pass the budget.
int32_t FlatOldSpreadCandidates(int32_t count) {
    if (count <= 0) return kFlatOldSpreadCandidates;
    return std::clamp(kFlatOldSpreadFrameCandidates / count, 1, kFlatOldSpreadCandidates);
}

int32_t FlatEmissionCountAt(int32_t count, int32_t frames, int32_t k) {
    if (count <= 0 || frames < 1 || k < 0 || k >= frames) return 0;
    const int64_t n = EmissionCountAt(count, frames, k);
    return n < 0 ? 0 : int32_t(std::min<int64_t>(n, INT32_MAX));
}

// Has one entry per frame, or none at all when nothing can be emitted, so check for an empty list
// before indexing by frame.
std::vector<int32_t> BuildFlatEmissionSchedule(int32_t count, int32_t frames) {
    std::vector<int32_t> counts;
    if (count <= 0 || frames < 1) return counts;
    counts.reserve(size_t(frames));
    for (int32_t k = 0; k < frames; ++k) counts.push_back(FlatEmissionCountAt(count, frames, k));
    return counts;
}

// Weighs the three points by (1-t)², 2t(1-t) and t²: k 0 gives the start, kSamples the end, and
// half-way the weights are 0.25, 0.5 and 0.25.
Vector3 CFlatBezierPath::Sample(int32_t k, bool withZ) const {
    // Worked out at each sample rather than read from a table: under the
    // sanitizers a load costs more than the arithmetic.
    const float t = float(k) / float(kSamples);
    const float a = (1.0f - t) * (1.0f - t);
    const float b = 2.0f * t * (1.0f - t);
    const float c = t * t;
    return {m_start.x * a + m_middle.x * b + m_end.x * c, m_start.y * a + m_middle.y * b + m_end.y * c,
            withZ ? m_start.z * a + m_middle.z * b + m_end.z * c : 0.0f};
}

CFlatBezierPath::CFlatBezierPath(const Vector3& start, const Vector3& middle, const Vector3& end)
    : m_start(start), m_middle(middle), m_end(end), m_measured(true) {
    // Only x and y measure the curve.
    Vector3 before = Sample(0, false);
    float walked = 0.0f;
    // Length here is the sum of the steps in x and in y, not the straight distance, and it stops
    // at sample kSamples - 1. PointAtLength must add up the same way, or its sums would not meet
    // the stored ones.
    for (int32_t k = 1; k < kSamples; ++k) {
        const Vector3 here = Sample(k, false);
        walked += std::fabs(here.x - before.x) + std::fabs(here.y - before.y);
        before = here;
        // Mark i holds the length walked at sample (i + 1) * kStride; the last mark is written
        // after the loop with the whole length.
        if (k % kStride == 0) m_walked[k / kStride - 1] = walked;
    }
    m_walked[kMarks - 1] = walked;
}

// Compares bits rather than values, so that a NaN matches itself and 0 differs from -0. A path
// that was never measured matches nothing.
bool CFlatBezierPath::IsOf(const Vector3& start, const Vector3& middle, const Vector3& end) const {
    const auto same = [](const Vector3& a, const Vector3& b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
               std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
               std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
    };
    return m_measured && same(start, m_start) && same(middle, m_middle) && same(end, m_end);
}

// Here n counts in parts of the whole length, kSamples of them, not in steps of t. An n past
// kSamples, an unmeasured path or a length that is NaN gives the zero vector.
Vector3 CFlatBezierPath::PointAtLength(int32_t n, int64_t* samples) const {
    if (n >= kSamples + 1 || !m_measured) return {};
    const float length = m_walked[kMarks - 1];
    const float wanted = float(n) * length / float(kSamples);
    const float step = length / float(kSamples);
    // The walk reaches the wanted length in the first stretch whose end
    // does: the sums never fall, and a NaN stays to the end.
    int32_t mark = 0;
    while (mark < kMarks && m_walked[mark] < wanted) ++mark;
    if (mark == kMarks) return {};
    const int32_t first = mark * kStride + 1;
    const int32_t last = mark == kMarks - 1 ? kSamples - 1 : (mark + 1) * kStride;
    // Only one stretch is walked, starting from the sum stored at its beginning: mark 2 starts
    // from m_walked[1] at sample 2 * kStride. Adding the same steps in the same order gives the
    // sums of the constructor again.
    float walked = mark == 0 ? 0.0f : m_walked[mark - 1];
    Vector3 before = Sample(first - 1, false);
    int64_t worked = 1;
    for (int32_t k = first; k <= last; ++k) {
        const Vector3 here = Sample(k, false);
        ++worked;
        walked += std::fabs(here.x - before.x) + std::fabs(here.y - before.y);
        if (walked < wanted) {
            before = here;
            continue;
        }
        if (samples) *samples += worked;
        const Vector3 at = Sample(k, true);
        const Vector3 previous = Sample(k - 1, true);
        // A curve without length has both sums at 0 and returns here, before the division by a
        // step of 0.
        if (walked == wanted || k == kSamples - 1 || IsZero(previous)) return at;
        return Add(at, Scale(Sub(previous, at), (wanted - walked) / step));
    }
    if (samples) *samples += worked;
    return {};
}

Vector3 QuadraticBezierPointAtLength(const Vector3& start, const Vector3& middle, const Vector3& end, int32_t n) {
    // Tested before the path is made, to save measuring a curve whose answer would be zero.
    if (n >= CFlatBezierPath::kSamples + 1) return {};
    return CFlatBezierPath(start, middle, end).PointAtLength(n);
}

Vector3 TurnAboutAxis(const Vector3& v, const Vector3& axis, float degrees) {
    Quaternion q;
    const Vector3 unit = Normalised(axis);
    // A quaternion takes half the angle: a turn of 90 degrees uses the sine and cosine of 45. A
    // zero axis leaves the quaternion as it was made; CrossOnes gives one for a vector with three
    // equal components.
    if (!IsZero(unit)) {
        const float half = degrees * kDegreesToRadians * 0.5f;
        const float s = std::sin(half);
        q = {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
    }
    Matrix4 m;
    q.ToMatrix(m);
    Vector3 out;
    v.TransformCoord(m, out);
    return out;
}

// Metres flown at an age. The factor k scales the speed, the acceleration and both ease values.
float FlatParticleDistance(const CFlatEmitterData& e, float frameTime, float k, int32_t age) {
    float t = frameTime * float(age);
    const float acc = e.Acceleration * k;
    const float v = e.Speed * k;
    // Slowing down ends in a stop, never in flying back.
    if (acc < 0.0f) t = std::min(t, -v / acc);
    // With a speed of 10 and an acceleration of -5 the time is held at 2 seconds, so the particle
    // stays at 10 metres from then on.
    float distance = acc * t * t / 2.0f + v * t;
    const float ease = e.EaseDistance * k;
    if (ease != 0.0f) {
        // Uses the real age, not the time held above, so the ease goes on after the particle has
        // stopped. Half-way through the life an exponent of 2 gives 0.25, one of -2 gives 0.75,
        // and anything from -1 to 1 gives 0.5.
        const float u = float(age) * e.InvLife;
        const float x = e.EaseExponent * k;
        float eased = u;
        if (x > 1.0f)
            eased = std::pow(u, x);
        else if (x < -1.0f)
            eased = 1.0f - std::pow(1.0f - u, -x);
        distance += ease * eased;
    }
    return distance;
}

// For ages from 0 to Life. The fade-in is tested first and wins where the two overlap; a fade of 0
// frames is not entered, so it never divides. With FadeIn 10, age 4 gives 102; with Life 60 and
// FadeOut 20, age 56 gives 51.
int32_t FlatParticleAlpha(const CFlatEmitterData& e, int32_t age) {
    if (age < e.FadeIn) return common::FloatToInt(float(int64_t{age} * 255) / float(e.FadeIn));
    if (int64_t{age} > int64_t{e.Life} - e.FadeOut)
        return common::FloatToInt(float((int64_t{e.Life} - age) * 255) / float(e.FadeOut));
    return 255;
}

// Metres fallen, which PlaceFlatParticle does not include in its offset. A mass or air resistance
// of 0 takes the plain fall, as the other formula would divide by it. After one second the plain
// fall is about 4.9 metres, and with mass and resistance both 1 it is about 3.6.
float FlatParticleFall(const CFlatEmitterData& e, float frameTime, int32_t age) {
    if (!e.Gravity) return 0.0f;
    const float t = frameTime * float(age);
    if (e.Mass != 0.0f && e.AirResistance != 0.0f) {
        const float ratio = e.Mass / e.AirResistance;
        return (t - ratio * (1.0f - std::exp(-t * e.AirResistance / e.Mass))) * (e.Mass * 9.80665f / e.AirResistance);
    }
    return 4.903325f * t * t;
}

float IFlatParticleWords::NextFloat() {
    // The scale the generators use: (2^32 + 1) / 2^64, almost 1 / (2^32 - 1).
    constexpr double kScale = (4294967296.0 + 1.0) / 4294967296.0 / 4294967296.0;
    // The highest words round to exactly 1 as a float, so a user that turns the result into an
    // index has to clamp it.
    return static_cast<float>(static_cast<double>(NextWord()) * kScale);
}

float IFlatParticleWords::NextAngle() { return float(NextWord() % 360u); }

// The order in which words are taken is part of the result: one word more or less shifts each
// value drawn after it. How many are taken depends on the shape, the direction mode, the version
// and the mask.
void DrawFlatParticle(const SFlatParticleInput& in, IFlatParticleWords& words, SFlatParticleDraws& out) {
    const CFlatEmitterData& e = *in.emitter;

    out.spreadTries = 0;
    // Every scale word is taken, used or not, so that the later ones stay put.
    for (float& value : out.scaleWords) value = words.NextFloat();

    Vector3 shape;
    if (e.Shape == kShapeRectangle) {
        const float a = words.NextFloat();
        const float b = words.NextFloat();
        shape = {(a - 0.5f) * e.ShapeSizeA, (b - 0.5f) * e.ShapeSizeB, 0.0f};
    } else {
        if (e.Shape == kShapeSphere) {
            shape.x = words.NextFloat() - 0.5f;
            shape.y = words.NextFloat() - 0.5f;
            shape.z = words.NextFloat() - 0.5f;
        } else if (e.Shape == kShapeCircle) {
            shape.x = words.NextFloat() - 0.5f;
            shape.y = words.NextFloat() - 0.5f;
        }
        shape = Normalised(shape);
        // Lies between ShapeSizeB at a word of 0 and ShapeSizeA at 1: sizes 3 and 1 with a word of
        // 0.5 give a radius of 2. The word is taken even for a shape that stays at the centre.
        const float radius = (e.ShapeSizeA - e.ShapeSizeB) * words.NextFloat() + e.ShapeSizeB;
        shape = Scale(shape, radius);
    }
    out.shape = shape;

    for (float& value : out.rotateWords) value = words.NextFloat();

    Vector3 dir;
    bool spread = true;
    const Vector3 fixed = {e.DirectionX, e.DirectionY, e.DirectionZ};
    // Modes 0 and 5 skip the spread along with its words. A mode not listed leaves the direction
    // at zero but still goes through the spread.
    switch (e.DirectionMode) {
        case 0:
            dir.x = words.NextFloat() - 0.5f;
            dir.y = words.NextFloat() - 0.5f;
            dir.z = words.NextFloat() - 0.5f;
            spread = false;
            break;
        case 1: dir = fixed; break;
        case 2: dir = in.movement; break;
        case 3: dir = Scale(in.movement, -1.0f); break;
        case 4: dir = TurnAboutAxis(CrossOnes(fixed), fixed, words.NextAngle()); break;
        case 5:
            dir = shape;
            spread = false;
            break;
        default: break;
    }
    if (spread) {
        if (in.version >= 14) {
            // Takes exactly two words: one picks an axis square to the direction, the other a tilt
            // of up to half the spread either way. A spread of 30 with a word of 1 tilts by 15
            // degrees.
            const Vector3 axis = TurnAboutAxis(CrossOnes(dir), dir, words.NextAngle());
            const float phi = e.Spread * words.NextFloat() - e.Spread * 0.5f;
            dir = TurnAboutAxis(dir, axis, phi);
        } else {
            // The older way draws random directions until one falls within a half angle that is
            // itself drawn: a spread of 60 and a word of 0.5 allow 15 degrees, a cosine of about
            // 0.966. Each candidate costs six words, so the number taken varies. If none fits, the
            // direction stays without spread.
            const float half = words.NextFloat() * e.Spread / 2.0f;
            if (!(half <= 0.0f)) {
                const Vector3 unit = Normalised(dir);
                const float limit = std::cos(half * kDegreesToRadians);
                float r[6];
                const int32_t candidates = std::clamp(in.spreadCandidates, 0, kFlatOldSpreadCandidates);
                for (int32_t tries = 0; tries < candidates; ++tries) {
                    ++out.spreadTries;
                    for (float& value : r) value = words.NextFloat();
                    const Vector3 candidate = Normalised({r[0] - r[1], r[2] - r[3], r[4] - r[5]});
                    if (candidate.x * unit.x + candidate.y * unit.y + candidate.z * unit.z >= limit) {
                        dir = candidate;
                        break;
                    }
                }
            }
        }
    }
    out.direction = Normalised(dir);

    // SpeedRange is in percent, and a higher word means a slower particle: a range of 40 gives 1.2
    // at a word of 0 and 0.8 at 1.
    out.speedFactor = 1.0f - (words.NextFloat() - 0.5f) * e.SpeedRange * 0.01f;

    out.maskHit = false;
    out.targetX = out.targetY = 0.0f;
    if (e.PathMode == 2 && in.mask) {
        const int32_t width = in.mask->GetWidth();
        const int32_t height = in.mask->GetHeight();
        // Tries random pixels until one is opaque, two words a try. When none is hit the target
        // gets no offset. No words are taken after this, so the varying number shifts nothing else
        // in this particle.
        for (int32_t tries = 0; width > 0 && height > 0 && tries < kMaskTries; ++tries) {
            // A draw of exactly 1 would name the column (row) past the last.
            const int32_t x = std::clamp(common::FloatToInt(float(width) * words.NextFloat()), 0, width - 1);
            const int32_t y = std::clamp(common::FloatToInt(float(height) * words.NextFloat()), 0, height - 1);
            if (MaskPixelOpaque(*in.mask, x, y)) {
                out.maskHit = true;
                out.targetX = float(x) * in.metresPerPixel;
                out.targetY = float(y) * in.metresPerPixel;
                break;
            }
        }
    }

    // Comes last because the path's points need the shape, direction, speed factor and mask target
    // drawn above. Cleared first, so that reused draws do not keep an older curve.
    out.path = CFlatBezierPath();
    if (e.PathMode != 0) {
        const SPathPoints p = PathPoints(in, out);
        out.path = CFlatBezierPath(p.start, p.end, p.target);
    }
}

void PlaceFlatParticle(const SFlatParticleInput& in, const SFlatParticleDraws& draws, SFlatParticle& out) {
    const CFlatEmitterData& e = *in.emitter;
    const float u = float(in.age) * e.InvLife;

    const float* r = draws.scaleWords;
    // Words 0 and 1 set the overall scale, 2 and 3 that of x, 4 and 5 that of y; the overall one
    // multiplies both.
    const float overall =
        Ranged(e.ScaleStart, e.ScaleStartRange, e.ScaleEnd, e.ScaleEndRange, e.ScaleSharedRange, r[0], r[1], u);
    out.scaleX = Ranged(e.ScaleXStart, e.ScaleXStartRange, e.ScaleXEnd, e.ScaleXEndRange, e.ScaleSharedRange, r[2],
                        r[3], u) *
                 overall;
    out.scaleY = Ranged(e.ScaleYStart, e.ScaleYStartRange, e.ScaleYEnd, e.ScaleYEndRange, e.ScaleSharedRange, r[4],
                        r[5], u) *
                 overall;
    out.shape = draws.shape;

    r = draws.rotateWords;
    const bool sharedTurn = e.RotateSharedRange;
    out.rotateX = Ranged(e.RotateXStart, e.RotateXStartRange, e.RotateXEnd, e.RotateXEndRange, sharedTurn, r[0],
                         r[1], u);
    out.rotateY = Ranged(e.RotateYStart, e.RotateYStartRange, e.RotateYEnd, e.RotateYEndRange, sharedTurn, r[2],
                         r[3], u);
    const float rotateZ = Ranged(e.RotateZStart, e.RotateZStartRange, e.RotateZEnd, e.RotateZEndRange, sharedTurn,
                                 r[4], r[5], u);

    const Vector3 dir = draws.direction;
    out.direction = dir;
    out.rotateZ = rotateZ;
    // The 90 degrees make a direction of (0, -1) need no turn, while (1, 0) turns the picture by
    // 90. The particle's own turn is added on top.
    if (!IsZero(dir) && e.AlignToDirection) out.rotateZ = std::atan2(dir.y, dir.x) * kRadiansToDegrees + 90.0f + rotateZ;

    const float k = draws.speedFactor;
    out.speedFactor = k;

    out.pathSamples = 0;
    if (e.PathMode == 0) {
        out.offset = Scale(dir, FlatParticleDistance(e, in.frameTime, k, in.age));
    } else {
        const SPathPoints p = PathPoints(in, draws);
        const float t = in.frameTime * float(in.age);
        const float lifeTime = in.frameTime * float(e.Life);
        const float acc = e.Acceleration * k;
        // Only the sign of the acceleration matters along a curve. Half-way through the life,
        // speeding up gives a progress of 0.25, slowing down 0.75 and neither 0.5.
        float progress = float(in.age) * e.InvLife;
        if (acc > 0.0f) {
            progress = (t / lifeTime) * (t / lifeTime);
        } else if (acc < 0.0f) {
            const float left = (lifeTime - t) / lifeTime;
            progress = 1.0f - left * left;
        }
        const int32_t n = common::FloatToInt(progress * 1024.0f);
        Vector3 point;
        if (draws.path.IsOf(p.start, p.end, p.target)) {
            point = draws.path.PointAtLength(n, &out.pathSamples);
        } else {
            // Drawn for other points (a test's own input): measured here.
            point = CFlatBezierPath(p.start, p.end, p.target).PointAtLength(n, &out.pathSamples);
            out.pathSamples += CFlatBezierPath::kSamples;
        }
        // The shape offset and the origin are taken out again, so that the offset holds only the
        // distance travelled, in metres, as it does for a straight path.
        out.offset = Scale(Sub(Sub(point, p.shapePixels), p.origin), in.metresPerPixel);
    }
    out.alpha = FlatParticleAlpha(e, in.age);
}

// Draws afresh at each call, so the same particle at another age needs the words to start from the
// same point again.
void SimulateFlatParticle(const SFlatParticleInput& in, IFlatParticleWords& words, SFlatParticle& out) {
    SFlatParticleDraws draws;
    DrawFlatParticle(in, words, draws);
    PlaceFlatParticle(in, draws, out);
}

}  // namespace partsengine
