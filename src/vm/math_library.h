// The script's "Math" library, the Mersenne Twister and the two global
// generators the library draws from, and the few float helpers other modules
// share with it.
#pragma once

#include <array>
#include <cstdint>

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace math {

class CShiftRand;

// MT19937 as published.
class CMTRand {
public:
    static constexpr int kStateSize = 624;

    CMTRand() = default;
    virtual ~CMTRand() = default;
    CMTRand(const CMTRand&) = default;
    CMTRand& operator=(const CMTRand&) = default;

    void Seed(uint32_t seed);
    // The next tempered output; a generator never seeded seeds itself with
    // 5489 first.
    uint32_t Next();

private:
    void Regenerate();

    std::array<uint32_t, kStateSize> m_state{};
    // kStateSize after seeding, one more while never seeded.
    int32_t m_index = kStateSize + 1;
};

// Replaces the global pair with a new one (shift-register generator at index
// -1 and zero words, Mersenne Twister never seeded).
void CreateRandomGenerators();
// Deletes the pair and clears the pointers.
void DestroyRandomGenerators();
// The globals; null before CreateRandomGenerators and after teardown.
CShiftRand* GetShiftRand();
CMTRand* GetMTRand();
// Seed the globals from the monotonic millisecond clock.
void ReseedShiftRandFromTime();
void ReseedMTRandFromTime();

// atan2 in radians, computed in extended precision.
float Atan2Float(float y, float x);
float CeilFloat(float value);
float TanFloat(float value);

}  // namespace math

namespace vant3vm {

enum EMathFunction : unsigned {
    kMathCos = 0,
    kMathSin = 1,
    kMathTan = 2,
    kMathAsin = 3,
    kMathAcos = 4,
    kMathAtan = 5,
    kMathAtan2 = 6,
    kMathAbsInt = 7,
    kMathAbsFloat = 8,
    kMathCeil = 9,
    kMathFloor = 10,
    kMathNearestInt = 11,
    kMathPow = 12,
    kMathSqrt = 13,
    kMathLog = 14,
    kMathLog10 = 15,
    kMathSeedShiftRand = 16,
    kMathReseedShiftRand = 17,
    kMathShiftRand = 18,
    kMathShiftRandFloat = 19,
    kMathSeedMTRand = 20,
    kMathReseedMTRand = 21,
    kMathMTRand = 22,
    kMathMTRandFloat = 23,
    kMathMTRandFloat2 = 24,
    kMathMinInt = 25,
    kMathMinFloat = 26,
    kMathMin3Int = 27,
    kMathMin3Float = 28,
    kMathMin4Int = 29,
    kMathMin4Float = 30,
    kMathMaxInt = 31,
    kMathMaxFloat = 32,
    kMathMax3Int = 33,
    kMathMax3Float = 34,
    kMathMax4Int = 35,
    kMathMax4Float = 36,
    kMathClampInt = 37,
    kMathClampFloat = 38,
    kMathFunctionCount = 39,
};

// The dispatcher (see hll_values.h for the convention); an unknown index
// gives the invalid value.
void MathDispatch(SVMValue* result, unsigned index, SHLLArg** args);

// Serves "Math" with MathDispatch from now on.
void RegisterMathLibrary();

}  // namespace vant3vm
