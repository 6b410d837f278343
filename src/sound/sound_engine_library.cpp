/*
 * Turns a numbered script call into a call on the sound engine and writes the answer into the
 * result slot. The entry point fetches the engine once and offers the index to the player
 * dispatcher, which returns false for an index it does not own; the settings dispatcher then takes
 * it, and an index neither knows gives an invalid result. Both accept a missing engine, so the
 * script gets false, 0 or a neutral value instead of a null access. The case labels are the
 * script's function numbers, so renumbering one changes what scripts call.
 */
#include "sound/sound_engine_library.h"

#include "foundation/strings.h"
#include "sound/sound_engine.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace murrin {

namespace {

using vant3vm::BoolArg;
using vant3vm::IntArg;
using vant3vm::StringArg;

// Gives 0.0f when there is no argument at that position, so callers need no check of their own.
float SoundFloatArg(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetFloat() : 0.0f;
}

// A reference argument is written only when the call brought one that
// names a variable.
int32_t* SoundIntRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}
// Booleans are written through an int32_t, so callers store 1 or 0.
int32_t* SoundBoolRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetBoolRef() : nullptr;
}
IString* SoundStringRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetStringObject() : nullptr;
}

// Functions 0..28 need a player; the rest work on the engine's settings.
bool DispatchPlayer(vant3vm::SVMValue& result, unsigned index, vant3vm::SHLLArg** args, CMurrinSoundEngine* engine) {
    // A missing player does not stop the dispatch: the index still counts as handled, so case 11
    // without an engine gives false and the settings dispatcher is not tried.
    CSoundPlayer* player = engine ? engine->Player() : nullptr;
    // The && short-circuits, so the lambdas passed in may use player unchecked. They may use
    // engine too, as case 14 does, because a player can only have come from an engine.
    const auto boolResult = [&](auto call) { result.SetBool(player && call()); };
    const auto intResult = [&](auto call) { result.SetInt(player ? call() : 0); };
    // Cases 1 to 25 take argument 0 as an integer; 26 to 28 read the same position as a string.
    const int32_t a = IntArg(args, 0);
    switch (index) {
    case 1: intResult([&] { return player->GetFreeSetNumber(a, IntArg(args, 1)); }); return true;
    case 2: boolResult([&] { return player->SetExists(a); }); return true;
    case 3: boolResult([&] { return ConfigureMultiChannelSet(a, IntArg(args, 1), BoolArg(args, 2)); }); return true;
    case 4: boolResult([&] { return player->PlayMulti(a, StringArg(args, 1), StringArg(args, 2)); }); return true;
    case 5: boolResult([&] { return player->ClearMultiChannelSet(a); }); return true;
    case 6: boolResult([&] { return player->IsMultiChannelSetPlaying(a); }); return true;
    case 7: intResult([&] { return player->GetFreeChannelNumber(a, IntArg(args, 1)); }); return true;
    case 8: boolResult([&] { return player->ChannelExists(a); }); return true;
    case 9:
        boolResult([&] { return player->PrepareByName(a, StringArg(args, 1), StringArg(args, 2), BoolArg(args, 3)); });
        return true;
    case 10: boolResult([&] { return player->ReleaseChannel(a); }); return true;
    case 11: boolResult([&] { return player->Play(a); }); return true;
    case 12: boolResult([&] { return player->Stop(a); }); return true;
    case 13: boolResult([&] { return player->IsPlaying(a); }); return true;
    case 14: boolResult([&] { return engine->SetLoop(a, IntArg(args, 1)); }); return true;
    case 15: intResult([&] { return player->GetLoopCount(a); }); return true;
    case 16: boolResult([&] { return player->Pause(a); }); return true;
    case 17: boolResult([&] { return player->Resume(a); }); return true;
    case 18: boolResult([&] { return player->IsPaused(a); }); return true;
    case 19:
        boolResult([&] {
            return player->Fade(a, IntArg(args, 1), SoundFloatArg(args, 2), BoolArg(args, 3), IntArg(args, 4));
        });
        return true;
    case 20: boolResult([&] { return player->StopChannelFade(a); }); return true;
    case 21: boolResult([&] { return player->IsChannelFading(a); }); return true;
    // The cast wraps negative values: -1 reaches Seek as 4294967295.
    case 22: boolResult([&] { return player->Seek(a, static_cast<uint32_t>(IntArg(args, 1))); }); return true;
    case 23: intResult([&] { return player->GetPosition(a); }); return true;
    case 24: intResult([&] { return player->GetLength(a); }); return true;
    case 25: intResult([&] { return player->GetGroup(a); }); return true;
    case 26: boolResult([&] { return player->SoundExists(StringArg(args, 0)); }); return true;
    case 27: intResult([&] { return player->GetSoundLength(StringArg(args, 0)); }); return true;
    case 28:
        intResult([&] {
            // A group of -1 is reported as 2 here, while case 25 passes the player's value on
            // unchanged. Without a player the answer is 0, not 2, since this lambda does not run.
            const int32_t group = player->GetSoundGroup(StringArg(args, 0));
            return group == -1 ? 2 : group;
        });
        return true;
    default: return false;
    }
}

void DispatchSettings(vant3vm::SVMValue& result, unsigned index, vant3vm::SHLLArg** args,
                      CMurrinSoundEngine* engine) {
    CSoundVolumeManager* settings = engine ? &engine->VolumeSettings() : nullptr;
    const int32_t group = IntArg(args, 0);
    // With 6 groups, 0 to 5 pass and -1 and 6 do not. For functions 33 to 38 this test is also the
    // result, so false means there were no settings or no such group, and nothing was read or set.
    const bool inRange = settings && group >= 0 && group < settings->GetGroupCount();
    switch (index) {
    case 0:
        if (engine) engine->SetBackgroundSound(BoolArg(args, 0));
        result.SetType(vant3vm::kTypeVoid);
        return;
    case 29: {
        // Without a changer the factor is the neutral 1.0. With one, the answer is 0 only while
        // background sound is off and the window is inactive; otherwise it is the group's factor,
        // and the group is passed on without the range test.
        CVolumeChanger* changer = engine ? engine->VolumeChanger() : nullptr;
        float factor = 1.0f;
        if (changer)
            factor = (!changer->GetBackgroundSound() && !changer->GetWindowActive()) ? 0.0f
                                                                                     : changer->GetGroupFactor(group);
        result.SetFloat(factor);
        return;
    }
    case 30:
        // Argument 1 is in thousandths: 80 and 500 give 40. The product is formed in 64 bits
        // because 3000000 times 1000 would already overflow an int32_t.
        result.SetInt(static_cast<int32_t>(static_cast<int64_t>(IntArg(args, 0)) * IntArg(args, 1) / 1000));
        return;
    case 31: result.SetInt(settings ? settings->GetGroupCount() : 0); return;
    case 32: {
        // An unknown group, a null name and an empty name all give false and leave the script's
        // variable as it was.
        const char* name = inRange ? settings->GetGroupName(group) : nullptr;
        IString* out = SoundStringRef(args, 1);
        const bool ok = name && *name;
        if (ok && out) out->SetString(name);
        result.SetBool(ok);
        return;
    }
    case 33:
    case 34: {
        // A call without a reference still answers true for a valid group; only the store is
        // skipped.
        if (int32_t* out = SoundIntRef(args, 1); inRange && out)
            *out = index == 33 ? settings->GetGroupVolume(group) : settings->GetDefaultGroupVolume(group);
        result.SetBool(inRange);
        return;
    }
    case 35: {
        if (int32_t* out = SoundBoolRef(args, 1); inRange && out) *out = settings->GetGroupMute(group) ? 1 : 0;
        result.SetBool(inRange);
        return;
    }
    case 36:
        if (inRange) settings->SetGroupName(group, StringArg(args, 1).c_str());
        result.SetBool(inRange);
        return;
    case 37:
        if (inRange) settings->SetGroupVolume(group, IntArg(args, 1));
        result.SetBool(inRange);
        return;
    case 38:
        if (inRange) settings->SetGroupMute(group, BoolArg(args, 1));
        result.SetBool(inRange);
        return;
    default: result.SetInvalid(); return;
    }
}

}  // namespace

void MurrinSoundEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    CMurrinSoundEngine* engine = GetSoundEngine();
    // The order matters: the settings dispatcher marks unknown indexes invalid, so it may run only
    // for those the player dispatcher declined.
    if (DispatchPlayer(*result, index, args, engine)) return;
    DispatchSettings(*result, index, args, engine);
}

void RegisterMurrinSoundEngineLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("MurrinSoundEngine", &MurrinSoundEngineDispatch));
}

}  // namespace murrin
