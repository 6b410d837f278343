/*
 * Checks the script machine's Math library at two levels: by calling MathDispatch directly with
 * hand-made arguments, and by running an assembled script that reaches the same functions through
 * CallHll. The direct cases pop SHLLArg objects from one-word stacks, pass pointers to them to the
 * dispatcher and read back a typed SVMValue whose payload holds an int or the bits of a float. The
 * random functions draw from a pair of generators shared through the math namespace, so tests that
 * expect known draws create or seed that pair first and tear it down at the end.
 */
#include "vm/math_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/shift_rand.h"
#include "vm/heap/heap_fixture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "support/vm_fixture.h"

namespace {

using heaptest::T;
using namespace vant3vm;

// Ordered comparisons with NaN are false, so the rows using it show which branch a function falls
// into.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One argument as the CallHll instruction pops it.
SHLLArg IntArg(int32_t value) {
    // An int takes one stack word, and popping it with the declared type gives the argument its
    // type as well as its value.
    memory::CFastIntVector stack;
    EXPECT_TRUE(stack.PushBack(value));
    SHLLArg arg;
    EXPECT_TRUE(arg.PopFromStack(T(kTypeInt), stack));
    return arg;
}
SHLLArg FloatArg(float value) {
    memory::CFastIntVector stack;
    // The stack holds untyped 32-bit words, so the float goes in as its bit pattern. A numeric
    // conversion would push 2 for 2.5, and those bits would read back as a tiny denormal.
    EXPECT_TRUE(stack.PushBack(std::bit_cast<int32_t>(value)));
    SHLLArg arg;
    EXPECT_TRUE(arg.PopFromStack(T(kTypeFloat), stack));
    return arg;
}

// Takes the arguments by value so that they stay in place until the dispatcher returns; the vector
// must not grow once the first address is taken. The result's type tells the caller whether the
// function gave an int, a float, nothing (kTypeVoid) or was unknown (kTypeInvalid).
SVMValue Call(unsigned index, std::vector<SHLLArg> owned) {
    std::vector<SHLLArg*> args;
    for (SHLLArg& arg : owned) args.push_back(&arg);
    SVMValue result;
    // data() of an empty vector need not be null, so a call without arguments passes null
    // explicitly.
    MathDispatch(&result, index, args.empty() ? nullptr : args.data());
    return result;
}

// The first value becomes argument 0: {1, -1} gives Atan2 y = 1 and x = -1, hence 3 * pi / 4.
std::vector<SHLLArg> Floats(std::initializer_list<float> values) {
    std::vector<SHLLArg> out;
    for (const float value : values) out.push_back(FloatArg(value));
    return out;
}
std::vector<SHLLArg> IntArgs(std::initializer_list<int32_t> values) {
    std::vector<SHLLArg> out;
    for (const int32_t value : values) out.push_back(IntArg(value));
    return out;
}

// The same 32 bits would also read as an int (1.0f is 0x3F800000), so the type is checked before
// the payload is decoded. The check is not fatal: a mismatch is recorded and a value still comes
// back.
float FloatResult(const SVMValue& value) {
    EXPECT_EQ(value.type, kTypeFloat);
    return std::bit_cast<float>(value.payload);
}
int32_t IntResult(const SVMValue& value) {
    EXPECT_EQ(value.type, kTypeInt);
    return value.payload;
}

// GoogleTest builds a new fixture object for each test, so draws and seeds of one test do not
// carry over into the next.
class MathLibraryTest : public ::testing::Test {
protected:
    MathLibraryTest() { math::CreateRandomGenerators(); }
    ~MathLibraryTest() override { math::DestroyRandomGenerators(); }
};

TEST_F(MathLibraryTest, FloatFunctions) {
    const struct {
        unsigned index;
        std::initializer_list<float> args;
        float expected;
        // Zero asks for an equal result; 1e-6 leaves room for rounding, as in the cosine of 180
        // degrees, where pi itself is rounded.
        float tolerance;
    } cases[] = {
        {kMathCos, {180.0f}, -1.0f, 1e-6f},
        {kMathCos, {0.0f}, 1.0f, 0.0f},
        {kMathSin, {90.0f}, 1.0f, 1e-6f},
        {kMathTan, {45.0f}, 1.0f, 1e-6f},
        // The inverse functions stay in radians.
        {kMathAcos, {-1.0f}, std::numbers::pi_v<float>, 1e-6f},
        {kMathAsin, {1.0f}, std::numbers::pi_v<float> / 2, 1e-6f},
        {kMathAtan, {1.0f}, std::numbers::pi_v<float> / 4, 1e-6f},
        {kMathAtan2, {1.0f, -1.0f}, 3 * std::numbers::pi_v<float> / 4, 1e-6f},
        {kMathAbsFloat, {-2.5f}, 2.5f, 0.0f},
        {kMathPow, {2.0f, 10.0f}, 1024.0f, 0.0f},
        {kMathSqrt, {9.0f}, 3.0f, 0.0f},
        {kMathLog, {1.0f}, 0.0f, 0.0f},
        {kMathLog10, {1000.0f}, 3.0f, 1e-6f},
        {kMathMinFloat, {2.0f, kNaN}, 2.0f, 0.0f},
        {kMathMin3Float, {3.0f, 1.0f, 2.0f}, 1.0f, 0.0f},
        {kMathMin4Float, {3.0f, 1.0f, 2.0f, -4.0f}, -4.0f, 0.0f},
        {kMathMaxFloat, {kNaN, -2.0f}, -2.0f, 0.0f},
        {kMathMax3Float, {3.0f, 1.0f, 2.0f}, 3.0f, 0.0f},
        {kMathMax4Float, {3.0f, 1.0f, 5.0f, -4.0f}, 5.0f, 0.0f},
        {kMathClampFloat, {5.0f, 0.0f, 10.0f}, 5.0f, 0.0f},
        {kMathClampFloat, {-1.0f, 0.0f, 10.0f}, 0.0f, 0.0f},
        {kMathClampFloat, {11.0f, 0.0f, 10.0f}, 10.0f, 0.0f},
        // NaN fails both comparisons and gives high.
        {kMathClampFloat, {kNaN, 0.0f, 10.0f}, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(FloatResult(Call(c.index, Floats(c.args))), c.expected, c.tolerance);
    }
    // The sign bit is cleared even on NaN and negative zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(FloatResult(Call(kMathAbsFloat, Floats({-0.0f})))), 0u);
    // A NaN is unequal even to itself, so the bits are compared: shifting right by 31 leaves just
    // the sign bit.
    EXPECT_EQ(std::bit_cast<uint32_t>(FloatResult(Call(kMathAbsFloat, Floats({-kNaN})))) >> 31, 0u);
}

TEST_F(MathLibraryTest, IntFunctionsAndRounding) {
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, while floor and ceiling follow their
    // direction, so -0.5 gives -1 and 0. AbsInt returns INT32_MIN unchanged because 2147483648
    // does not fit in an int32_t.
    const struct {
        unsigned index;
        std::vector<int32_t> ints;
        std::vector<float> floats;
        int32_t expected;
    } cases[] = {
        {kMathNearestInt, {}, {2.5f}, 3},
        {kMathNearestInt, {}, {-2.5f}, -3},
        {kMathFloor, {}, {-0.5f}, -1},
        {kMathCeil, {}, {-0.5f}, 0},
        {kMathCeil, {}, {1.25f}, 2},
        // Out of range and NaN convert as every float-to-int of the runtime.
        {kMathFloor, {}, {3e9f}, INT32_MIN},
        {kMathCeil, {}, {kNaN}, INT32_MIN},
        {kMathNearestInt, {}, {-3e9f}, INT32_MIN},
        {kMathAbsInt, {-7}, {}, 7},
        {kMathAbsInt, {INT32_MIN}, {}, INT32_MIN},
        {kMathMinInt, {3, 2}, {}, 2},
        {kMathMaxInt, {3, 2}, {}, 3},
        {kMathMinInt, {-1, -1}, {}, -1},
        {kMathMaxInt, {4, 4}, {}, 4},
        {kMathMin3Int, {3, 1, 2}, {}, 1},
        {kMathMax3Int, {3, 1, 4}, {}, 4},
        {kMathMin4Int, {3, 1, 2, 0}, {}, 0},
        {kMathMax4Int, {3, 9, 2, 0}, {}, 9},
        // Low is tested first, even when it lies above high.
        {kMathClampInt, {5, 10, 0}, {}, 10},
        {kMathClampInt, {5, 0, 10}, {}, 5},
        {kMathClampInt, {10, 0, 10}, {}, 10},
        {kMathClampInt, {50, 0, 10}, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<SHLLArg> args;
        // Ints go before floats, so a row filling both lists would pass its int parameters first.
        for (const int32_t v : c.ints) args.push_back(IntArg(v));
        for (const float v : c.floats) args.push_back(FloatArg(v));
        EXPECT_EQ(IntResult(Call(c.index, std::move(args))), c.expected);
    }
}

TEST_F(MathLibraryTest, UnknownIndexIsInvalidAndSeedsGiveNoResult) {
    // The count is one past the last index, the nearest value that has to be refused.
    EXPECT_EQ(Call(kMathFunctionCount, {}).type, kTypeInvalid);
    EXPECT_EQ(Call(kMathSeedShiftRand, IntArgs({1})).type, kTypeVoid);
    EXPECT_EQ(Call(kMathReseedShiftRand, {}).type, kTypeVoid);
    EXPECT_EQ(Call(kMathSeedMTRand, IntArgs({1})).type, kTypeVoid);
    EXPECT_EQ(Call(kMathReseedMTRand, {}).type, kTypeVoid);
}

// The int function halves the word to keep it non-negative: 3499211612 >> 1 = 1749605806. The
// float function takes the next word whole and scales it by 2^-32, so 581869302 becomes about
// 0.1355.
TEST_F(MathLibraryTest, MersenneTwisterGivesThePublishedSequence) {
    // First outputs of MT19937 for seed 5489: 3499211612, 581869302.
    const struct {
        // False leaves the new generator unseeded; it must then act as if seeded with 5489.
        bool seed;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Replaces the pair so that both rows start at the first output. Otherwise the unseeded
        // row would carry on after the two draws of the seeded one.
        math::CreateRandomGenerators();
        if (c.seed) Call(kMathSeedMTRand, IntArgs({5489}));
        EXPECT_EQ(IntResult(Call(kMathMTRand, {})), 1749605806);
        EXPECT_EQ(FloatResult(Call(kMathMTRandFloat, {})), static_cast<float>(581869302u) * 0x1p-32f);
    }
    math::CMTRand generator;
    generator.Seed(5489u);
    uint32_t last = 0;
    // This many draws use up sixteen blocks of the 624-word state and enter a seventeenth, so a
    // mistake in regenerating the state would show.
    for (int i = 0; i < 10000; ++i) last = generator.Next();
    // The 10000th output, as the reference implementation prints it.
    EXPECT_EQ(last, 4123659995u);
}

TEST_F(MathLibraryTest, ShiftRandomReplaysFromTheSeed) {
    Call(kMathSeedShiftRand, IntArgs({12345}));
    const int32_t first = IntResult(Call(kMathShiftRand, {}));
    const int32_t second = IntResult(Call(kMathShiftRand, {}));
    Call(kMathSeedShiftRand, IntArgs({12345}));
    EXPECT_EQ(IntResult(Call(kMathShiftRand, {})), first);
    EXPECT_EQ(IntResult(Call(kMathShiftRand, {})), second);
    EXPECT_GE(first, 0);

    // The library draws the generator's own words: bit 31 cleared, or
    // scaled by 2^-32.
    math::CShiftRand reference;
    // A negative seed must lead to the same state whether it comes as a script int or straight
    // from native code.
    reference.Seed(-7);
    Call(kMathSeedShiftRand, IntArgs({-7}));
    std::vector<int32_t> draws;
    for (int i = 0; i < 600; ++i) {
        // One reference word is taken per pass, so the sequences stay in step only if the int and
        // float functions use exactly one word per draw.
        const uint32_t word = reference.Next();
        if (i % 2 == 0) {
            draws.push_back(IntResult(Call(kMathShiftRand, {})));
            EXPECT_EQ(draws.back(), static_cast<int32_t>(word & 0x7FFFFFFFu));
        } else {
            const float drawn = FloatResult(Call(kMathShiftRandFloat, {}));
            // The product is a double, rounded once to float. Words near 2^32 round up, 0xFFFFFFFF
            // to 1.0f, so the upper bound below is inclusive.
            EXPECT_EQ(drawn, static_cast<float>(word * 0x1p-32));
            EXPECT_LE(drawn, 1.0f);
        }
    }
    // Past a regeneration, Rewind restarts the sequence.
    math::GetShiftRand()->Rewind();
    // draws holds the 300 int results of the even passes. The second, discarded call steps over
    // the word a float draw used before, so draws[1] is compared with the third word of the
    // sequence.
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(IntResult(Call(kMathShiftRand, {})), draws[i]);
        Call(kMathShiftRand, {});
    }
}

// Works without the fixture because it has to start from the state in which no generators exist.
TEST(MathGenerators, DrawsWithoutAPairMakeOneAndTeardownClearsIt) {
    math::DestroyRandomGenerators();
    EXPECT_EQ(math::GetShiftRand(), nullptr);
    EXPECT_EQ(math::GetMTRand(), nullptr);
    // Drawing from one generator creates both: the Mersenne Twister answers with its default first
    // value, and the other exists although nothing has drawn from it.
    EXPECT_EQ(IntResult(Call(kMathMTRand, {})), 1749605806);
    ASSERT_NE(math::GetShiftRand(), nullptr);
    // A new shift-register generator has not been seeded: index -1.
    EXPECT_EQ(math::GetShiftRand()->GetIndex(), -1);
    math::DestroyRandomGenerators();
    // Reseeding must create the pair as well, not just drawing.
    math::ReseedShiftRandFromTime();
    EXPECT_NE(math::GetShiftRand(), nullptr);
    math::DestroyRandomGenerators();
}

// ---- from an assembled script

// Library 0 is always "system", whose first two functions the machine
// serves itself; Math's functions are declared in index order.
const char* const kMathScript = R"(
library system
    function bool ResumeSave(string tag, string name, ref int result)
    function void ResumeLoad(string tag, string name)
end
library Math
    function float Cos(float d)
    function float Sin(float d)
    function float Tan(float d)
    function float Asin(float x)
    function float Acos(float x)
    function float Atan(float x)
    function float Atan2(float y, float x)
    function int AbsInt(int x)
    function float AbsFloat(float x)
    function int Ceil(float x)
    function int Floor(float x)
    function int NearestInt(float x)
    function float Pow(float b, float e)
    function float Sqrt(float x)
    function float Log(float x)
    function float Log10(float x)
    function void SeedShiftRand(int seed)
    function void ReseedShiftRand()
    function int ShiftRand()
    function float ShiftRandFloat()
    function void SeedMTRand(int seed)
    function void ReseedMTRand()
    function int MTRand()
    function float MTRandFloat()
    function float MTRandFloat2()
    function int MinInt(int a, int b)
    function float MinFloat(float a, float b)
    function int Min3Int(int a, int b, int c)
    function float Min3Float(float a, float b, float c)
    function int Min4Int(int a, int b, int c, int d)
    function float Min4Float(float a, float b, float c, float d)
    function int MaxInt(int a, int b)
    function float MaxFloat(float a, float b)
    function int Max3Int(int a, int b, int c)
    function float Max3Float(float a, float b, float c)
    function int Max4Int(int a, int b, int c, int d)
    function float Max4Float(float a, float b, float c, float d)
    function int ClampInt(int v, int lo, int hi)
    function float ClampFloat(float v, float lo, float hi)
end
function int main()
    Push 180.0
    CallHll Math.Cos, 0
    Push -1.0
    CallHll Math.Acos, 0
    Push -2.5
    CallHll Math.NearestInt, 0
    Push -0.5
    CallHll Math.Floor, 0
    Push -0.5
    CallHll Math.Ceil, 0
    Push -2147483648
    CallHll Math.AbsInt, 0
    Push 5
    Push 10
    Push 0
    CallHll Math.ClampInt, 0
    Push 0x7fc00000
    Push 0.0
    Push 10.0
    CallHll Math.ClampFloat, 0
    Push 5489
    CallHll Math.SeedMTRand, 0
    CallHll Math.MTRand, 0
    Push 7
    CallHll Math.SeedShiftRand, 0
    CallHll Math.ShiftRand, 0
    Push 7
    CallHll Math.SeedShiftRand, 0
    CallHll Math.ShiftRand, 0
    Push 0
    Return
end
)";

TEST(MathLibraryScript, ScriptsReachTheLibrary) {
    RegisterMathLibrary();
    math::CreateRandomGenerators();
    vmtest::CVMFixture f;
    f.Start(kMathScript);
    // A fatal assertion inside a helper leaves only that helper, so a failed start has to be
    // noticed here before the machine runs.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    f.RunToHalt();
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"main函数の処理が終わりました"});
    const std::vector<int32_t> stack = f.Stack();
    // main leaves its results on the stack in call order, one word for each of the eleven calls
    // that return a value. The three seed calls add nothing, and main's own return value is not
    // among them.
    ASSERT_EQ(stack.size(), 11u);
    EXPECT_NEAR(std::bit_cast<float>(stack[0]), -1.0f, 1e-6f);
    EXPECT_NEAR(std::bit_cast<float>(stack[1]), std::numbers::pi_v<float>, 1e-6f);
    // Words 2 to 6 are NearestInt(-2.5), Floor(-0.5), Ceil(-0.5), AbsInt(INT32_MIN) and
    // ClampInt(5, 10, 0).
    EXPECT_EQ(std::vector<int32_t>(stack.begin() + 2, stack.begin() + 7),
              (std::vector<int32_t>{-3, -1, 0, INT32_MIN, 10}));
    EXPECT_EQ(std::bit_cast<float>(stack[7]), 10.0f);
    EXPECT_EQ(stack[8], 1749605806);
    // Seeding with 7 before both draws makes them equal without fixing the value itself.
    EXPECT_EQ(stack[9], stack[10]);
    // No fixture cleans up here, so the registration and the generators made at the top are undone
    // by hand.
    hllbinder::RegisterDispatcher("Math", nullptr);
    math::DestroyRandomGenerators();
}

}  // namespace
