/*
 * Answers the script's math calls: one dispatcher switches on the function index, reads its
 * operands from the argument array and writes one value into the result. The random functions draw
 * from a global pair of generators that are created and destroyed together, and made on demand
 * when a draw or a reseed finds either missing. Each draw advances state shared by every caller,
 * so a script's sequence depends on who else draws. RegisterMathLibrary has to run before the code
 * file's libraries are bound, since a bound library keeps the dispatcher it got.
 */
#include "vm/math_library.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>

#include "foundation/clock.h"
#include "foundation/float_to_int.h"
#include "foundation/shift_rand.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace math {

namespace {

// Owners of the pair; GetShiftRand and GetMTRand only lend the pointers.
std::unique_ptr<CShiftRand> g_shiftRand;
std::unique_ptr<CMTRand> g_mtRand;

// Reseeding before the boot made the pair (or after teardown) makes one
// rather than dereferencing null.
void EnsureGenerators() {
    // One missing generator replaces both, so a seed given to the other would be lost.
    if (!g_shiftRand || !g_mtRand) CreateRandomGenerators();
}

}  // namespace

// Each word is mixed from the one before it, modulo 2^32. Adding i keeps the state from staying
// zero: with seed 0, word 1 is 1812433253 * 0 + 1 = 1.
void CMTRand::Seed(uint32_t seed) {
    m_state[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i) {
        const uint32_t previous = m_state[i - 1];
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
    }
    // Marks every word as used, so the next draw regenerates the state before it reads any.
    m_index = kStateSize;
}

// Renews all words in place, in ascending order. The order is part of the algorithm: from i = 227
// on, (227 + 397) % 624 = 0 reads words this same pass has already renewed, and the last word
// pairs with the new word 0.
void CMTRand::Regenerate() {
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    constexpr int kOffset = 397;
    for (int i = 0; i < kStateSize; ++i) {
        const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[(i + 1) % kStateSize] & 0x7FFFFFFFu);
        m_state[i] = m_state[(i + kOffset) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    m_index = 0;
}

// m_index is 625 while never seeded, 624 when the words are used up, and otherwise the next word
// to hand out. Seed leaves it at 624, so a first draw passes through both tests in this order.
uint32_t CMTRand::Next() {
    if (m_index > kStateSize) Seed(5489u);
    if (m_index >= kStateSize) Regenerate();
    uint32_t y = m_state[static_cast<size_t>(m_index++)];
    // Tempering changes only the returned copy; the stored word stays as it is for the next
    // Regenerate.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// Also resets an existing pair: seeds are lost, and pointers fetched earlier from the getters
// dangle.
void CreateRandomGenerators() {
    DestroyRandomGenerators();
    g_shiftRand = std::make_unique<CShiftRand>();
    g_mtRand = std::make_unique<CMTRand>();
}

void DestroyRandomGenerators() {
    g_shiftRand.reset();
    g_mtRand.reset();
}

CShiftRand* GetShiftRand() { return g_shiftRand.get(); }
CMTRand* GetMTRand() { return g_mtRand.get(); }

// The clock counts milliseconds, so two reseeds within the same one start the same sequence.
void ReseedShiftRandFromTime() {
    EnsureGenerators();
    g_shiftRand->Seed(static_cast<int32_t>(thread::GetMonotonicTime()));
}

void ReseedMTRandFromTime() {
    EnsureGenerators();
    g_mtRand->Seed(thread::GetMonotonicTime());
}

// The cast of y selects the long double overload, and x is widened to match; the result is rounded
// to float once, at the end.
float Atan2Float(float y, float x) { return static_cast<float>(std::atan2(static_cast<long double>(y), x)); }
float CeilFloat(float value) { return std::ceil(value); }
float TanFloat(float value) { return std::tan(value); }

}  // namespace math

namespace vant3vm {

namespace {

// The float nearest to pi / 180; the forward functions work in float.
constexpr float kDegreesToRadians = 0.017453292f;
// Scales a 32-bit draw down to a fraction: 2147483648 becomes 0.5.
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

// The global pair, made on demand should a script draw before the boot
// created it.
math::CShiftRand& ShiftRand() {
    if (math::GetShiftRand() == nullptr || math::GetMTRand() == nullptr) math::CreateRandomGenerators();
    return *math::GetShiftRand();
}
math::CMTRand& MTRand() {
    if (math::GetShiftRand() == nullptr || math::GetMTRand() == nullptr) math::CreateRandomGenerators();
    return *math::GetMTRand();
}

// A null array or a null entry reads as 0. The array's length is not known here, so it must reach
// index n.
int32_t I(SHLLArg** args, size_t n) { return args && args[n] ? args[n]->GetInt() : 0; }
float F(SHLLArg** args, size_t n) { return args && args[n] ? args[n]->GetFloat() : 0.0f; }

// Ties keep the earlier argument.
int32_t MinOf(std::initializer_list<int32_t> values) {
    // The list must not be empty; the dispatcher passes two to four values.
    int32_t best = *values.begin();
    for (const int32_t value : values)
        if (value < best) best = value;
    return best;
}
int32_t MaxOf(std::initializer_list<int32_t> values) {
    int32_t best = *values.begin();
    for (const int32_t value : values)
        if (value > best) best = value;
    return best;
}

}  // namespace

// A null result returns before anything is drawn, so the generators do not advance. Functions
// without a value set the void type, which keeps them distinct from the invalid value of an
// unknown index.
void MathDispatch(SVMValue* result, unsigned index, SHLLArg** args) {
    if (result == nullptr) return;
    switch (index) {
    // The forward functions take degrees: 30 * 0.017453292 is about 0.5236, whose sine is 0.5.
    case kMathCos: result->SetFloat(std::cos(F(args, 0) * kDegreesToRadians)); return;
    case kMathSin: result->SetFloat(std::sin(F(args, 0) * kDegreesToRadians)); return;
    case kMathTan: result->SetFloat(math::TanFloat(F(args, 0) * kDegreesToRadians)); return;
    // The inverse functions return radians, unconverted: asin of 1 gives about 1.5708, not 90.
    case kMathAsin: result->SetFloat(std::asin(F(args, 0))); return;
    case kMathAcos: result->SetFloat(std::acos(F(args, 0))); return;
    case kMathAtan: result->SetFloat(std::atan(F(args, 0))); return;
    case kMathAtan2: result->SetFloat(math::Atan2Float(F(args, 0), F(args, 1))); return;
    case kMathAbsInt: {
        // Wraps: the most negative int is its own absolute value.
        const uint32_t bits = static_cast<uint32_t>(I(args, 0));
        // Negated as unsigned, because signed negation of the most negative int is undefined. For
        // -5 the bits are 0xFFFFFFFB, and 0 minus that is 5.
        result->SetInt(static_cast<int32_t>(bits & 0x80000000u ? 0u - bits : bits));
        return;
    }
    case kMathAbsFloat:
        // Clears the sign bit alone, so -0.0 becomes 0.0 and a NaN stays a NaN.
        result->SetFloat(std::bit_cast<float>(std::bit_cast<uint32_t>(F(args, 0)) & 0x7FFFFFFFu));
        return;
    case kMathCeil: result->SetInt(common::FloatToInt(math::CeilFloat(F(args, 0)))); return;
    case kMathFloor: result->SetInt(common::FloatToInt(std::floor(F(args, 0)))); return;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    case kMathNearestInt: result->SetInt(common::FloatToInt(std::round(F(args, 0)))); return;
    case kMathPow: result->SetFloat(std::pow(F(args, 0), F(args, 1))); return;
    case kMathSqrt: result->SetFloat(std::sqrt(F(args, 0))); return;
    case kMathLog: result->SetFloat(std::log(F(args, 0))); return;
    case kMathLog10: result->SetFloat(std::log10(F(args, 0))); return;
    case kMathSeedShiftRand:
        ShiftRand().Seed(I(args, 0));
        result->SetType(kTypeVoid);
        return;
    case kMathReseedShiftRand:
        math::ReseedShiftRandFromTime();
        result->SetType(kTypeVoid);
        return;
    case kMathShiftRand:
        // Dropping the top bit keeps the result from being negative.
        result->SetInt(static_cast<int32_t>(ShiftRand().Next() & 0x7FFFFFFFu));
        return;
    case kMathShiftRandFloat:
        result->SetFloat(static_cast<float>(ShiftRand().Next() * kTwoToMinus32));
        return;
    case kMathSeedMTRand:
        MTRand().Seed(static_cast<uint32_t>(I(args, 0)));
        result->SetType(kTypeVoid);
        return;
    case kMathReseedMTRand:
        math::ReseedMTRandFromTime();
        result->SetType(kTypeVoid);
        return;
    case kMathMTRand:
        // Drops the lowest bit instead of the top one; the range is 0 to 2147483647.
        result->SetInt(static_cast<int32_t>(MTRand().Next() >> 1));
        return;
    case kMathMTRandFloat:
    case kMathMTRandFloat2:
        // The draw is rounded to float before scaling, so the largest ones give exactly 1.0:
        // 4294967295 becomes 4294967296.0.
        result->SetFloat(static_cast<float>(MTRand().Next()) * static_cast<float>(kTwoToMinus32));
        return;
    case kMathMinInt: result->SetInt(MinOf({I(args, 0), I(args, 1)})); return;
    // fmin and fmax skip a NaN operand and return the other one.
    case kMathMinFloat: result->SetFloat(std::fmin(F(args, 0), F(args, 1))); return;
    case kMathMin3Int: result->SetInt(MinOf({I(args, 0), I(args, 1), I(args, 2)})); return;
    case kMathMin3Float: result->SetFloat(std::fmin(std::fmin(F(args, 0), F(args, 1)), F(args, 2))); return;
    case kMathMin4Int: result->SetInt(MinOf({I(args, 0), I(args, 1), I(args, 2), I(args, 3)})); return;
    case kMathMin4Float:
        result->SetFloat(std::fmin(std::fmin(std::fmin(F(args, 0), F(args, 1)), F(args, 2)), F(args, 3)));
        return;
    case kMathMaxInt: result->SetInt(MaxOf({I(args, 0), I(args, 1)})); return;
    case kMathMaxFloat: result->SetFloat(std::fmax(F(args, 0), F(args, 1))); return;
    case kMathMax3Int: result->SetInt(MaxOf({I(args, 0), I(args, 1), I(args, 2)})); return;
    case kMathMax3Float: result->SetFloat(std::fmax(std::fmax(F(args, 0), F(args, 1)), F(args, 2))); return;
    case kMathMax4Int: result->SetInt(MaxOf({I(args, 0), I(args, 1), I(args, 2), I(args, 3)})); return;
    case kMathMax4Float:
        result->SetFloat(std::fmax(std::fmax(std::fmax(F(args, 0), F(args, 1)), F(args, 2)), F(args, 3)));
        return;
    case kMathClampInt: {
        const int32_t value = I(args, 0), low = I(args, 1), high = I(args, 2);
        // The low bound is tested first, which matters when the bounds are crossed: with low 10
        // and high 0, the value 5 gives 10 and the value 20 gives 0.
        result->SetInt(value < low ? low : value < high ? value : high);
        return;
    }
    case kMathClampFloat: {
        // NaN fails both tests and gives high.
        const float value = F(args, 0), low = F(args, 1), high = F(args, 2);
        result->SetFloat(low > value ? low : high > value ? value : high);
        return;
    }
    default: result->SetInvalid(); return;
    }
}

void RegisterMathLibrary() { (void)hllbinder::RegisterDispatcher("Math", &MathDispatch); }

}  // namespace vant3vm
