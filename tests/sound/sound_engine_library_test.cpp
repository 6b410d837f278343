/*
 * Calls the sound engine's functions by index through the dispatcher, as a script would, and
 * checks the type and payload written to the result value. No arguments are passed, so the answers
 * depend on the state of the process-wide engine. Each test therefore destroys that engine at its
 * end.
 */
#include <bit>

#include "sound/sound_engine_fixtures.h"
#include "sound/sound_engine_library.h"
#include "vm/hll_values.h"
#include "vm/obj_type.h"

namespace {

using soundenginetest::CSoundEngineFixture;

// The payload is the raw 32 bits of the result, whatever the type says.
struct SLibraryAnswer {
    int32_t type;
    int32_t payload;
};

SLibraryAnswer CallSoundLibrary(unsigned index) {
    vant3vm::SVMValue result;
    murrin::MurrinSoundEngineDispatch(&result, index, nullptr);
    return {result.type, result.payload};
}

// Without a started engine the settings functions still answer, the player's
// answer false or 0, and an index past the last is the invalid value.
TEST(SoundEngineLibrary, AnswersWithoutAStartedEngine) {
    // The first pass has no engine at all, the second has one that was created but never
    // initialised; both must answer alike.
    for (bool created : {false, true}) {
        SCOPED_TRACE(created);
        if (created) {
            ASSERT_TRUE(murrin::CreateSoundEngine());
        }
        for (unsigned index = 1; index <= 28; ++index) {
            const SLibraryAnswer answer = CallSoundLibrary(index);
            EXPECT_TRUE(answer.type == vant3vm::kTypeBool || answer.type == vant3vm::kTypeInt) << index;
            EXPECT_EQ(answer.payload, 0) << index;
        }
        EXPECT_EQ(CallSoundLibrary(0).type, vant3vm::kTypeVoid);
        const SLibraryAnswer factor = CallSoundLibrary(29);
        EXPECT_EQ(factor.type, vant3vm::kTypeFloat);
        // The payload holds the float's bit pattern, so comparing it as an integer with 1 would
        // fail.
        EXPECT_EQ(std::bit_cast<float>(factor.payload), 1.0f);
        EXPECT_EQ(CallSoundLibrary(30).type, vant3vm::kTypeInt);
        EXPECT_EQ(CallSoundLibrary(31).payload, 0);
        for (unsigned index = 32; index <= 38; ++index) {
            EXPECT_EQ(CallSoundLibrary(index).type, vant3vm::kTypeBool) << index;
            EXPECT_EQ(CallSoundLibrary(index).payload, 0) << index;
        }
        // Indexes start at 0, so the count itself is the first one past the end.
        EXPECT_EQ(CallSoundLibrary(murrin::kMurrinSoundEngineFunctionCount).type, vant3vm::kTypeInvalid);
    }
    murrin::DestroySoundEngine();
}

// A call that brings no reference gets its answer and nothing is written.
TEST(SoundEngineLibrary, MissingReferencesAreNotWritten) {
    CSoundEngineFixture f;
    ASSERT_TRUE(murrin::CreateSoundEngine());
    ASSERT_TRUE(murrin::GetSoundEngine()->InitWith(soundenginetest::EXText(soundenginetest::kGroupTableText),
                                                   f.Factory(), &f.device.timer, f.dir.InternalPath(), "code.ain",
                                                   false));
    murrin::GetSoundEngine()->VolumeSettings().SetGroupName(0, "master");
    for (unsigned index = 32; index <= 35; ++index) EXPECT_EQ(CallSoundLibrary(index).payload, 1) << index;
    // The count matches groups 0 to 7 of the table text.
    EXPECT_EQ(CallSoundLibrary(31).payload, 8);
    // Must come before the fixture goes out of scope, since the engine was given the fixture's
    // timer and factory.
    murrin::DestroySoundEngine();
}

}  // namespace
