/*
 * Answers script calls by number: the dispatcher reads the arguments, works on the process-wide
 * sprite engine and leaves a value, void or invalid in the result. The paired switch calls are
 * served from a table before the remaining numbers reach the switch statement. Registration hands
 * the dispatcher to the binder under the library's name. A separate helper encodes a surface and
 * writes it to a file, without the dispatcher.
 */
#include "cg/sprites/dalvet_sprite_engine_library.h"

#include "cg/codecs/cg_encoder.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/filesystem.h"
#include "foundation/imemory.h"
#include "foundation/named_path.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace dalvet {

namespace {

// An argument that Arg gives as null reads as 0.0 instead of failing the call.
float DalvetFloatArg(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetFloat() : 0.0f;
}

}  // namespace

void DalvetSpriteEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    CSpriteEngine* engine = GetSpriteEngine();
    if (!engine || index >= kDalvetFunctionCount) {
        result->SetInvalid();
        return;
    }
    const auto setNothing = [result] { result->SetType(vant3vm::kTypeVoid); };
    if (index >= kDalvetSetSleepWhenInactive && index <= kDalvetGetSkipSuppressed) {
        // A setter and a getter for each of four switches, in this order.
        static constexpr uint8_t CSpriteEngine::*kSwitches[] = {
            &CSpriteEngine::sleepWhenInactive, &CSpriteEngine::skipEnabled, &CSpriteEngine::skipRequested,
            &CSpriteEngine::skipSuppressed};
        // The pairs start at 10: index 13 gives (13 - 10) / 2 = 1, skipEnabled, and the remainder
        // 1 makes it the getter. Reordering the table or the numbers alone would point scripts at
        // the wrong switch.
        uint8_t& flag = engine->*kSwitches[(index - kDalvetSetSleepWhenInactive) / 2];
        if ((index - kDalvetSetSleepWhenInactive) % 2 == 0) {
            flag = vant3vm::BoolArg(args, 0) ? 1 : 0;
            setNothing();
        } else {
            result->SetBool(flag != 0);
        }
        return;
    }
    switch (index) {
    case kDalvetUpdateFrame: result->SetInt(engine->UpdateFrame() ? 1 : 0); return;
    case kDalvetGetFPS: result->SetFloat(engine->FrameCounter().framesPerSecond); return;
    case kDalvetBeginTransition: result->SetBool(engine->BeginTransition(vant3vm::IntArg(args, 0))); return;
    case kDalvetUpdateTransition: result->SetBool(engine->UpdateTransition(DalvetFloatArg(args, 0))); return;
    case kDalvetEndTransition: result->SetBool(engine->EndTransition()); return;
    case kDalvetSetOrigin:
        engine->origin = common::CPoint(vant3vm::IntArg(args, 0), vant3vm::IntArg(args, 1));
        setNothing();
        return;
    case kDalvetSetKeepSnapshot: result->SetBool(engine->SetKeepSnapshot(vant3vm::BoolArg(args, 0))); return;
    case kDalvetGetKeepSnapshot: result->SetBool(engine->keepSnapshot != 0); return;
    case kDalvetSetPacing:
        engine->SetPacing(vant3vm::BoolArg(args, 0));
        setNothing();
        return;
    case kDalvetGetPacing: result->SetBool(engine->pacing != 0); return;
    case kDalvetReserved: result->SetInt(0); return;
    default: result->SetInvalid(); return;
    }
}

void RegisterDalvetSpriteEngineLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("DalvetSpriteEngine", &DalvetSpriteEngineDispatch));
}

// Gives false at the first step that fails: null input, a path refused as relative, no encoder, no
// encoded block or a failed write. The path is checked before any encoding is done.
bool SaveSurfaceQNT(const char* path, ISurface* surface) {
    if (!surface || !path) return false;
    std::string fullPath;
    if (!filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Relative, fullPath)) return false;
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncodeCG(kIID_IEncodeCGQNT));
    if (!encoder.IsValid()) return false;
    common::CInterfacePtr<IMemory> block(encoder->Encode(surface, 0));
    // The size is signed: -1 cast to size_t would become a huge length, so negative sizes stop
    // here, while 0 goes on to the write.
    if (!block.IsValid() || block->GetSize() < 0) return false;
    return filesystem::WriteFileWhole(fullPath, block->GetBuffer(), static_cast<size_t>(block->GetSize()));
}

}  // namespace dalvet
