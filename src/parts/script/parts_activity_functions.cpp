// Activities of the main scene, addressed by name: made empty, from EX text
// or from an activity file, their component names, name sets, end keys,
// extension and background, written back as text and deleted whole. A name
// no activity has answers the row's neutral value without a message.
#include <string>

#include "foundation/strings.h"
#include "parts/core/activity_table.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"

namespace partsengine {

namespace {

// Null when the call has no argument n, so a caller must test the result before writing to it.
IString* StringVariable(const SPartsCall& call, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(call.args, n);
    return arg ? arg->GetStringObject() : nullptr;
}

// The rows that make or look for activities rather than read one.
void HandleTable(SPartsCall& call, CGUIScene& scene) {
    // These rows work on the table or the files by name, so none of them needs the activity to
    // exist beforehand; Create and the two loads are given the name to use.
    CActivityTable& table = scene.GetActivities();
    switch (call.index) {
    case 24: call.ReturnBool(table.Find(call.String(0)) != nullptr); return;
    case 25: call.ReturnBool(table.Create(call.String(0))); return;
    // Removal goes through the engine, not the table as its neighbours do, and takes an array as
    // second argument.
    case 26: call.ReturnBool(call.engine->RemoveActivity(call.String(0), call.Array(1))); return;
    case 28: call.ReturnBool(table.LoadFromText(call.String(0), call.String(1), &scene, call.Bool(2))); return;
    case 29: call.ReturnBool(table.LoadFromFile(call.String(0), call.String(1), &scene, call.Bool(2))); return;
    case 30: call.ReturnBool(table.SaveToFile(call.String(0), call.String(1), &scene)); return;
    // Asks the activity files, not the table: the answer tells nothing about whether an activity
    // of that name is present in the scene. Row 24 answers that.
    case 31: call.ReturnBool(call.engine->GetActivityFiles().Exists(call.String(0))); return;
    default: return;
    }
}

// Serves row 27 and rows 32 to 54 on an activity HandleActivity has already found, so data is
// valid for the whole call. Rows that only set something, such as 42 or 50, return no value to the
// script.
void HandleEntry(SPartsCall& call, CGUIScene& scene, CActivityData& data) {
    switch (call.index) {
    case 27: {
        IString* variable = StringVariable(call, 0);
        std::string text;
        // The text is built in a local string and copied out only on success, so a failed write
        // leaves the script's variable as it was. Without a variable WriteText is not called at
        // all.
        if (!variable || !data.WriteText(text, &scene)) {
            call.ReturnBool(false);
            return;
        }
        variable->SetString(text.c_str());
        call.ReturnBool(true);
        return;
    }
    case 32: call.ReturnBool(data.RegisterComponent(call.String(1), call.Int(2))); return;
    case 33: call.ReturnBool(data.UnregisterComponent(call.String(1))); return;
    case 34:
        // Answers true whether or not anything was registered.
        data.UnregisterAll();
        call.ReturnBool(true);
        return;
    case 35: call.ReturnInt(data.GetComponentCount()); return;
    case 36: {
        // Index first, the activity second.
        IString* name = StringVariable(call, 2);
        int32_t* number = call.IntRef(3);
        std::string entryName;
        int32_t entryNumber = 0;
        // Both output variables are checked before the entry is read, and both are written only
        // after GetEntry succeeds. The script therefore gets a name and number that belong
        // together, or false with neither changed.
        if (!name || !number || !data.GetEntry(call.Int(0), entryName, entryNumber)) {
            call.ReturnBool(false);
            return;
        }
        name->SetString(entryName.c_str());
        *number = entryNumber;
        call.ReturnBool(true);
        return;
    }
    case 37: call.ReturnBool(data.IsNameRegistered(call.String(1))); return;
    case 38: call.ReturnBool(data.IsNumberRegistered(call.Int(1))); return;
    case 39: call.ReturnInt(data.GetComponentNumber(call.String(1))); return;
    case 40: call.ReturnString(data.GetComponentName(call.Int(1))); return;
    case 41: call.ReturnInt(data.GetExtensionId()); return;
    case 42: data.SetExtension(call.String(1)); return;
    case 43: call.ReturnString(data.GetExtension()); return;
    case 44: data.SetBackgroundImage(call.String(1)); return;
    case 45: call.ReturnString(data.GetBackgroundImage()); return;
    case 46: data.AddClosedName(call.String(1)); return;
    case 47: call.ReturnBool(data.IsClosedName(call.String(1))); return;
    case 48: data.AddLockedName(call.String(1)); return;
    case 49: call.ReturnBool(data.IsLockedName(call.String(1))); return;
    case 50: data.AddEndKey(call.Int(1)); return;
    // The result is dropped explicitly: the row answers nothing, whether or not the key was there.
    // A script that needs to know asks row 52 first.
    case 51: static_cast<void>(data.RemoveEndKey(call.Int(1))); return;
    case 52: call.ReturnBool(data.HasEndKey(call.Int(1))); return;
    case 53: call.ReturnInt(data.GetEndKeyCount()); return;
    case 54: {
        int32_t key = 0;
        // With no key at that index ReturnInt is not called, so the local 0 is never handed out as
        // if it were a key.
        if (data.GetEndKeyAt(call.Int(1), key)) call.ReturnInt(key);
        return;
    }
    default: return;
    }
}

}  // namespace

void HandleActivity(SPartsCall& call) {
    CGUIScene& scene = call.engine->GetMainScene();
    // Row 27 is left out of this list because it reads an existing activity; it goes on to the
    // lookup below. For example, row 36 called with 0 and "menu" looks up "menu" from argument 1,
    // and HandleEntry then reads index 0 from argument 0.
    switch (call.index) {
    case 24:
    case 25:
    case 26:
    case 28:
    case 29:
    case 30:
    case 31: HandleTable(call, scene); return;
    default: break;
    }
    // The activity is the first string argument, the second for 27 and 36.
    SActivityEntry* entry = scene.GetActivities().Find(call.String(call.index == 27 || call.index == 36 ? 1 : 0));
    // A failed lookup ends here with the call's result untouched, except for row 41.
    if (entry)
        HandleEntry(call, scene, entry->data);
    else if (call.index == 41)
        call.ReturnInt(-1);  // no extension bound
}

}  // namespace partsengine
