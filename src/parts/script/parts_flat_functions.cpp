// The parts view's flat sprite (kind 28): loading a flat at once or on the
// flat worker, playback, seeks, named keys, the CG and sound name pairs and
// the facts of the flat shown; and whether a flat exists at all. Every row
// but the last takes the number first and the state last; the state's sprite
// becomes a flat sprite, getters included.
#include <string>
#include <vector>

#include "parts/core/gui_engine.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/script/parts_call.h"
#include "parts/sprites/parts_view.h"
#include "parts/sprites/sprite_kinds.h"

namespace partsengine {

namespace {

// An index below 0 or past the end gives an empty string, so a script may ask for any position.
// The sign is tested before the cast, which would turn -1 into a huge value.
std::string NameAt(const std::vector<std::string>& names, int32_t index) {
    return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : std::string();
}

// Serves the rows that need a flat sprite; HandlePartsFlat has already found it, so there is no
// null to test for. Cases that return no value leave the result to the dispatcher's neutral value.
void HandleFlatSprite(SPartsCall& call, IFlatSpriteControl& flat) {
    switch (call.index) {
    case 794: call.ReturnBool(flat.LoadFlat(call.String(1))); return;
    case 795: {
        // Load, then pause: the pause is set once the load has succeeded, and a failed load leaves
        // the pause setting as LoadFlat left it.
        const bool loaded = flat.LoadFlat(call.String(1));
        if (loaded) flat.SetPaused(true);
        call.ReturnBool(loaded);
        return;
    }
    case 796: call.ReturnBool(flat.LoadFlatAsync(call.String(1))); return;
    case 797: call.ReturnString(flat.GetFlatName()); return;
    case 798:
    case 799:
        // One line for both rows: 798 pauses and 799 resumes. The answer is true either way, since
        // SetPaused has no result to pass on.
        flat.SetPaused(call.index == 798);
        call.ReturnBool(true);
        return;
    case 800: call.ReturnBool(flat.IsAtEnd()); return;
    case 801: call.ReturnBool(flat.IsPaused()); return;
    case 802: call.ReturnInt(flat.GetFrame()); return;
    case 803:
        flat.RestartFlat();
        call.ReturnBool(true);
        return;
    case 804: call.ReturnBool(flat.SeekToEnd()); return;
    case 805: call.ReturnBool(flat.SeekFrame(call.Int(1))); return;
    case 806: call.ReturnInt(flat.GetEndFrame()); return;
    case 807: flat.SetStartSeek(call.Int(1)); return;
    case 808: call.ReturnInt(flat.GetStartSeek()); return;
    case 809: call.ReturnInt(flat.GetNamedKeyFrame(call.String(1))); return;
    // The outcome of the seek is dropped here, unlike the seeks of 804 and 805; 809 asks for a
    // named key's frame and returns it.
    case 810: static_cast<void>(flat.SeekToNamedKey(call.String(1))); return;
    case 811: flat.SetSurfaceArea(call.Int(1), call.Int(2), call.Int(3), call.Int(4)); return;
    case 812: {
        // Set to zero first, so the four references are written with defined values whatever the
        // getter fills in.
        int32_t x = 0, y = 0, width = 0, height = 0;
        flat.GetSurfaceArea(x, y, width, height);
        WriteRef(call.IntRef(1), x);
        WriteRef(call.IntRef(2), y);
        WriteRef(call.IntRef(3), width);
        WriteRef(call.IntRef(4), height);
        return;
    }
    case 813:
    case 814: {
        // The list is fetched anew on each call, for the count as well as for a single name. A
        // script that reads the count with 813 and then walks 0 to count - 1 with 814 gets an
        // empty string for a position that has since gone.
        std::vector<std::string> names;
        flat.GetCGNames(names);
        if (call.index == 813)
            call.ReturnInt(int32_t(names.size()));
        else
            call.ReturnString(NameAt(names, call.Int(1)));
        return;
    }
    case 815: flat.AddCGNamePair(call.String(1), call.String(2)); return;
    case 816: call.ReturnString(flat.FindCGReplacement(call.String(1))); return;
    case 817: flat.RemoveCGNamePair(call.String(1)); return;
    case 818: flat.ClearCGNamePairs(); return;
    case 819:
    case 820: {
        // Same pairing as for the CG names: 819 counts, 820 reads one by position.
        std::vector<std::string> names;
        flat.GetSoundNames(names);
        if (call.index == 819)
            call.ReturnInt(int32_t(names.size()));
        else
            call.ReturnString(NameAt(names, call.Int(1)));
        return;
    }
    case 821: flat.AddSoundNamePair(call.String(1), call.String(2)); return;
    case 822: call.ReturnString(flat.FindSoundReplacement(call.String(1))); return;
    case 823: flat.RemoveSoundNamePair(call.String(1)); return;
    case 824: flat.ClearSoundNamePairs(); return;
    // The play clock's multiplier.
    case 825: flat.SetRate(call.Float(1)); return;
    case 826: call.ReturnFloat(flat.GetRate()); return;
    case 827: call.ReturnInt(flat.GetFlatFps()); return;
    case 828: flat.SetLayerEnabled(call.String(1), call.Bool(2)); return;
    case 829: call.ReturnBool(flat.IsLayerEnabled(call.String(1))); return;
    case 830: call.ReturnInt(flat.GetFlatViewWidth()); return;
    case 831: call.ReturnInt(flat.GetFlatViewHeight()); return;
    case 832: call.ReturnString(flat.GetInfoText()); return;
    default: return;
    }
}

}  // namespace

// The existence query is split off first because its argument 0 is a file name; the path below
// would read it as a part number and look for a state as the last argument.
void HandlePartsFlat(SPartsCall& call) {
    if (call.index == 833) {
        // Asks the manager only: no component, no cache entry.
        auto* files = dynamic_cast<CFlatFileManager*>(&call.engine->GetFlatFiles());
        // When the engine's flat files are not a CFlatFileManager the cast gives null, and the
        // answer is false.
        call.ReturnBool(files && files->Exists(call.String(0)));
        return;
    }
    int32_t state = 0;
    CGUIPartsView* view = call.StateView(state);
    // A refused state or a number without a parts view gives no view, and so no sprite. Nothing is
    // then called, and the script receives the neutral value: false, 0 or an empty string,
    // depending on the row.
    IFlatSpriteControl* flat = view ? view->GetFlatSprite(state) : nullptr;
    if (flat) HandleFlatSprite(call, *flat);
}

}  // namespace partsengine
