#include "scene3d/particles/emitter_tracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace varrowengine {

namespace {

constexpr float kTrackDegreesToRadians = 0.017453292f;

// A key's values as a small float vector, so that one walk serves every
// kind of key.
template <size_t N>
using Values = std::array<float, N>;

Values<5> ValuesOf(const SPositionKey& k) { return {k.x, k.y, k.z, k.radius, k.angle}; }
Values<1> ValuesOf(const SScalarKey& k) { return {k.value}; }
Values<3> ValuesOf(const SRotationKey& k) { return {k.x, k.y, k.z}; }
Values<4> ValuesOf(const SColorKey& k) { return {k.r, k.g, k.b, k.a}; }

template <size_t N>
Values<N> Lerp(const Values<N>& a, const Values<N>& b, float f) {
    Values<N> out;
    for (size_t i = 0; i < N; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
    return out;
}

// Frames are ints; their difference may not fit one.
float FrameSpan(int32_t from, int32_t to) { return static_cast<float>(int64_t{to} - from); }

// The span of keys that holds t: the index of its first key (the last key
// at or before t), or -1 when t lies before the first key. The reader puts
// the keys in frame order, so a binary search finds it: every particle asks
// at every update and draw. A time that is not a number is held by the
// first span.
template <class Key>
int32_t FindSpan(const std::vector<Key>& keys, float t) {
    if (keys.empty()) return -1;
    if (std::isnan(t)) return 0;
    const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                        [](float time, const Key& key) { return time < static_cast<float>(key.frame); });
    return static_cast<int32_t>(after - keys.begin()) - 1;
}

// Key to key over a non-empty track; codes 1 and 2 interpolate linearly,
// every other code holds.
template <class Key>
auto KeyToKey(const std::vector<Key>& keys, float t) -> decltype(ValuesOf(keys.front())) {
    const int32_t k = FindSpan(keys, t);
    if (k < 0) return ValuesOf(keys.front());
    const Key& key = keys[static_cast<size_t>(k)];
    if (static_cast<size_t>(k) + 1 >= keys.size()) return ValuesOf(key);
    const Key& next = keys[static_cast<size_t>(k) + 1];
    const float span = FrameSpan(key.frame, next.frame);
    if (!(span > 0.0f)) return ValuesOf(key);
    if (key.interpolation != 1 && key.interpolation != 2) return ValuesOf(key);
    return Lerp(ValuesOf(key), ValuesOf(next), (t - static_cast<float>(key.frame)) / span);
}

// x^0 and x^1 are exact either way; squares are products, as the paths
// were made with.
float Power(float x, int32_t n) {
    switch (n) {
    case 0: return 1.0f;
    case 1: return x;
    case 2: return x * x;
    default: return std::pow(x, static_cast<float>(n));
    }
}

// The Bezier segment of c control keys from key b at the time t: the curve
// over (frame, values) is inverted for the frame by eight bisections and
// the last bracket interpolated.
template <class Key>
auto BezierSegment(const std::vector<Key>& keys, size_t b, int32_t c, float t) -> decltype(ValuesOf(keys.front())) {
    using V = decltype(ValuesOf(keys.front()));
    const int32_t m = c - 1;
    struct SPoint {
        float frame;
        V values;
    };
    const auto pointAt = [&](float u) {
        SPoint p{0.0f, V{}};
        for (int32_t i = 0; i <= m; ++i) {
            const Key& key = keys[b + static_cast<size_t>(i)];
            const float w = BernsteinWeight(i, m, u);
            p.frame += w * static_cast<float>(key.frame);
            const V v = ValuesOf(key);
            for (size_t j = 0; j < v.size(); ++j) p.values[j] += w * v[j];
        }
        return p;
    };
    SPoint a = pointAt(0.0f);
    SPoint z = pointAt(1.0f);
    float lo = 0.0f, hi = 1.0f;
    for (int step = 0; step < 8; ++step) {
        const float mid = (lo + hi) * 0.5f;
        const SPoint p = pointAt(mid);
        if (p.frame > t) {
            hi = mid;
            z = p;
        } else {
            lo = mid;
            a = p;
        }
    }
    if (z.frame == a.frame) return a.values;
    return Lerp(a.values, z.values, (t - a.frame) / (z.frame - a.frame));
}

// The keys as a path of Bezier segments: a key with code 0 holds to the
// next, any other starts a segment of up to four keys. The walk goes on to
// the next segment only while t has reached its first key; with the
// segment starts of keys in frame order, the segment it stops at is the
// last start at or before t, found by a binary search (every particle asks
// at every update and draw).
template <class Key>
auto BezierPath(const std::vector<Key>& keys, float t, const SParticleEmitterDef::SPathStarts& starts)
    -> decltype(ValuesOf(keys.front())) {
    const size_t n = keys.size();
    size_t b = 0;
    if (starts.keyCount == n && !starts.starts.empty() && !std::isnan(t)) {
        const auto after = std::upper_bound(starts.starts.begin(), starts.starts.end(), t, [&keys](float time, int32_t s) {
            return time < static_cast<float>(keys[static_cast<size_t>(s)].frame);
        });
        if (after != starts.starts.begin()) b = static_cast<size_t>(*(after - 1));
    }
    while (b < n) {
        const Key& key = keys[b];
        if (t < static_cast<float>(key.frame)) break;
        if (b + 1 >= n) return ValuesOf(key);
        if (key.interpolation != 0) {
            if (b + 2 >= n) {
                const Key& next = keys[b + 1];
                if (t >= static_cast<float>(next.frame)) return ValuesOf(next);
                const float span = FrameSpan(key.frame, next.frame);
                if (span > 0.0f) return Lerp(ValuesOf(key), ValuesOf(next), (t - static_cast<float>(key.frame)) / span);
                return ValuesOf(key);
            }
            if (b + 3 < n) {
                if (t >= static_cast<float>(keys[b + 3].frame)) {
                    b += 3;
                    continue;
                }
                return BezierSegment(keys, b, 4, t);
            }
            if (t >= static_cast<float>(keys[b + 2].frame)) return ValuesOf(keys[b + 2]);
            return BezierSegment(keys, b, 3, t);
        }
        if (t < static_cast<float>(keys[b + 1].frame)) return ValuesOf(key);
        ++b;
    }
    return ValuesOf(keys.front());
}

Quaternion QuaternionOf(const Values<3>& angles) { return EulerToQuaternion(angles[0], angles[1], angles[2]); }

Quaternion RotationKeyToKey(const std::vector<SRotationKey>& keys, float t) {
    const int32_t k = FindSpan(keys, t);
    if (k < 0) return QuaternionOf(ValuesOf(keys.front()));
    const SRotationKey& key = keys[static_cast<size_t>(k)];
    if (static_cast<size_t>(k) + 1 >= keys.size()) return QuaternionOf(ValuesOf(key));
    const SRotationKey& next = keys[static_cast<size_t>(k) + 1];
    const float span = FrameSpan(key.frame, next.frame);
    if (!(span > 0.0f)) return QuaternionOf(ValuesOf(key));
    const float f = (t - static_cast<float>(key.frame)) / span;
    if (key.interpolation == 1) return QuaternionOf(Lerp(ValuesOf(key), ValuesOf(next), f));
    if (key.interpolation == 2) {
        Quaternion q;
        q.Slerp(QuaternionOf(ValuesOf(key)), f, QuaternionOf(ValuesOf(next)));
        return q;
    }
    return QuaternionOf(ValuesOf(key));
}

constexpr Quaternion kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};

float SizeTrack(const SParticleEmitterDef& def, int32_t track, const std::vector<SScalarKey>& keys, float t) {
    return def.IsTrackEnabled(track) ? EvaluateScalarTrack(keys, t) : 1.0f;
}

}  // namespace

SPositionValue EvaluatePositionTrack(const SParticleEmitterDef& def, float t) {
    if (!def.IsTrackEnabled(kTrackPosition) || def.positionKeys.empty()) return {};
    Values<5> v{};
    if (def.moveType == 0)
        v = KeyToKey(def.positionKeys, t);
    else if (def.moveType == 1)
        v = BezierPath(def.positionKeys, t, def.positionPathStarts);
    else
        return {};
    return SPositionValue{v[0], v[1], v[2], v[3], v[4]};
}

Vector3 EvaluatePathDirection(const SParticleEmitterDef& def, float t) {
    const Vector3 p1 = EvaluatePositionTrack(def, t - 0.1f).Position();
    const Vector3 p2 = EvaluatePositionTrack(def, t + 0.1f).Position();
    const Vector3 d{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    Vector3 out;
    d.Normalize(out);
    return out;
}

Quaternion EvaluateRotationTrack(const SParticleEmitterDef& def, float t) {
    if (!def.IsTrackEnabled(kTrackRotation) || def.rotationKeys.empty()) return kIdentityRotation;
    if (def.moveType == 0) return RotationKeyToKey(def.rotationKeys, t);
    if (def.moveType == 1) return QuaternionOf(BezierPath(def.rotationKeys, t, def.rotationPathStarts));
    return kIdentityRotation;
}

Matrix4 EvaluateRotationTrackMatrix(const SParticleEmitterDef& def, float t) {
    Matrix4 m;
    EvaluateRotationTrack(def, t).ToMatrix(m);
    return m;
}

float EvaluateSizeTrack(const SParticleEmitterDef& def, float t) { return SizeTrack(def, kTrackSize, def.sizeKeys, t); }
float EvaluateSizeXTrack(const SParticleEmitterDef& def, float t) {
    return SizeTrack(def, kTrackSizeX, def.sizeXKeys, t);
}
float EvaluateSizeYTrack(const SParticleEmitterDef& def, float t) {
    return SizeTrack(def, kTrackSizeY, def.sizeYKeys, t);
}
float EvaluateSizeZTrack(const SParticleEmitterDef& def, float t) {
    return SizeTrack(def, kTrackSizeZ, def.sizeZKeys, t);
}

float EvaluateScalarTrack(const std::vector<SScalarKey>& keys, float t) {
    return keys.empty() ? 1.0f : KeyToKey(keys, t)[0];
}

Vector4 EvaluateMultiplyColorTrack(const std::vector<SColorKey>& keys, float t) {
    if (keys.empty()) return Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    const Values<4> v = KeyToKey(keys, t);
    return Vector4{v[0], v[1], v[2], v[3]};
}

Vector4 EvaluateAddColorTrack(const std::vector<SColorKey>& keys, float t) {
    if (keys.empty()) return Vector4{};
    const Values<4> v = KeyToKey(keys, t);
    return Vector4{v[0], v[1], v[2], v[3]};
}

void ApplyEmitterColorTracks(const SParticleEmitterDef& def, SParticleDrawContext& context, float t) {
    const Vector4 multiply = def.IsTrackEnabled(kTrackMultiplyColor) ? EvaluateMultiplyColorTrack(def.multiplyColorKeys, t)
                                                                     : Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    const Vector4 add = def.IsTrackEnabled(kTrackAddColor) ? EvaluateAddColorTrack(def.addColorKeys, t) : Vector4{};
    Vector4& m = context.multiplyColour;
    m = Vector4{m.x * multiply.x, m.y * multiply.y, m.z * multiply.z, m.w * multiply.w};
    Vector4& a = context.addColour;
    a = Vector4{a.x + add.x, a.y + add.y, a.z + add.z, a.w + add.w};
    context.alpha *= def.IsTrackEnabled(kTrackAlpha) ? EvaluateScalarTrack(def.alphaKeys, t) : 1.0f;
}

float EvaluateBezierCurve(const SBezierCurve& curve, float x) {
    if (curve.IsZero()) return x;
    float c = x, lo = 0.0f, hi = 1.0f;
    float g = 0.0f, h = 0.0f;
    for (int i = 0; i < 16; ++i) {
        g = 3.0f * c * (1.0f - c) * (1.0f - c);
        h = 3.0f * c * c * (1.0f - c);
        const float e = x - curve.x1 * g - curve.x2 * h - c * c * c;
        // The answer belongs to the last point evaluated: no bisection step
        // follows the sixteenth.
        if (std::fabs(static_cast<double>(e)) < 1e-6 || i == 15) break;
        if (e > 0.0f) {
            lo = c;
            c = c + (hi - c) * 0.5f;
        } else {
            hi = c;
            c = lo + (c - lo) * 0.5f;
        }
    }
    return curve.y1 * g + curve.y2 * h + c * c * c;
}

float BernsteinWeight(int32_t i, int32_t n, float u) {
    // Paths use degrees 2 and 3: their factorials come from the table.
    static constexpr float kFactorials[] = {1.0f, 1.0f, 2.0f, 6.0f};
    const auto factorial = [](int32_t k) {
        if (k >= 0 && k < 4) return kFactorials[k];
        float f = 1.0f;
        for (int32_t j = 2; j <= k; ++j) f *= static_cast<float>(j);
        return f;
    };
    return factorial(n) / (factorial(i) * factorial(n - i)) * Power(u, i) * Power(1.0f - u, n - i);
}

Matrix4 EulerToRotationMatrix(float x, float y, float z) {
    const float rx = x * kTrackDegreesToRadians;
    const float ry = y * kTrackDegreesToRadians;
    const float rz = z * kTrackDegreesToRadians;
    Matrix4 mx, my, mz, out;
    mx.MakeRotationXMatrix(std::cos(rx), std::sin(rx));
    my.MakeRotationYMatrix(std::cos(ry), std::sin(ry));
    mz.MakeRotationZMatrix(std::cos(rz), std::sin(rz));
    out.Multiply(my, mx);
    out.Multiply(out, mz);
    return out;
}

Quaternion EulerToQuaternion(float x, float y, float z) {
    Quaternion q;
    EulerToRotationMatrix(x, y, z).ToQuaternion(q);
    return q;
}

}  // namespace varrowengine
