/*
 * Serves the script library "ADVEngine": one dispatcher receives a function index and the argument
 * list, calls the scenario engine and writes the answer into the result value. The calls share the
 * engine's single syntax object, so a load call replaces what the later statement and argument
 * queries read. Without an engine, loads and queries answer with false, 0 or an empty text instead
 * of failing. Only the listing of function names does its work without an engine, by reading the
 * file directly.
 */
#include "adv/adv_engine_library.h"

#include <string>
#include <vector>

#include "adv/adv_engine.h"
#include "foundation/named_path.h"
#include "foundation/strings.h"
#include "foundation/vm_array_view.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace advengine {

namespace {

using vant3vm::IntArg;
using vant3vm::StringArg;

// A script's path, taken from the game folder and kept to game or user data.
bool CheckedScriptPath(const std::string& path, std::string& full) {
    return filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, full);
}

// Fills the script's array with the function names of one scenario text. A refused path leaves
// both lists empty and so ends like a file without functions: the array is freed, and no old names
// stay in it.
void StoreFunctionNames(CADVEngine* engine, const std::string& path, vant3vm::IVMArray* names) {
    if (!names) return;
    std::string full;
    // Declared outside the branch because `found` below may refer to the list it holds, which must
    // last until the last name is stored.
    CFunctionNameLists::Names kept;
    std::vector<std::string> read;
    if (CheckedScriptPath(path, full)) {
        if (engine)
            kept = engine->GetFunctionNameLists().Find(full);
        else
            read = CFunctionSyntax::ListFunctionNames(full);
    }
    const std::vector<std::string>& found = kept ? *kept : read;
    if (found.empty()) {
        (void)names->Free();
        return;
    }
    // Alloc replaces the old contents and fixes the size before the first name is stored; if it
    // fails, nothing is written.
    if (!names->Alloc(static_cast<int32_t>(found.size()))) return;
    for (size_t i = 0; i < found.size(); ++i) (void)names->SetString(static_cast<int32_t>(i), found[i].c_str());
}

}  // namespace

// A null result ends the call before anything is done. Every other path must set the result,
// including the void functions, which set the void type. The index is checked first, so the switch
// sees only values below kAdvFunctionCount.
void ADVEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    if (index >= kAdvFunctionCount) {
        result->SetInvalid();
        return;
    }
    CADVEngine* engine = GetADVEngine();
    // Null exactly when the engine is null, so a case that has checked the engine may use the
    // syntax without a check of its own.
    CFunctionSyntax* syntax = engine ? &engine->GetSyntax() : nullptr;
    switch (index) {
        case kAdvGetFunctionNames:
            StoreFunctionNames(engine, StringArg(args, 0), vant3vm::ArrayArg(args, 1));
            result->SetType(vant3vm::kTypeVoid);
            return;
        case kAdvLoadFunction:
            if (!engine) return result->SetBool(false);
            // Cleared before the load, so a failed load cannot leave the previous function's
            // statements to be taken for the new ones.
            syntax->Clear();
            return result->SetBool(engine->LoadFunction(StringArg(args, 0)));
        case kAdvLoadFunctionFromFile:
            if (!engine) return result->SetBool(false);
            syntax->Clear();
            // Outside debug mode the file is not touched and the script is told true, but the
            // syntax has already been emptied. Loading from text below does the same.
            if (!engine->IsDebugMode()) return result->SetBool(true);
            return result->SetBool(engine->LoadFunctionFromFile(StringArg(args, 0), StringArg(args, 1)));
        case kAdvLoadText:
            if (!engine) return result->SetBool(false);
            syntax->Clear();
            if (!engine->IsDebugMode()) return result->SetBool(true);
            return result->SetBool(engine->LoadText(StringArg(args, 0)));
        case kAdvClear:
            if (syntax) syntax->Clear();
            result->SetType(vant3vm::kTypeVoid);
            return;
        case kAdvHasLowerCaseIf: return result->SetBool(syntax && syntax->HasLowerCaseIf());
        case kAdvGetStatementCount: return result->SetInt(syntax ? syntax->GetStatementCount() : 0);
        case kAdvGetStatementText:
            return result->SetString(syntax ? syntax->GetStatementText(IntArg(args, 0)) : std::string());
        case kAdvOpenStatementInEditor:
            if (engine) {
                const int statement = IntArg(args, 0);
                // The engine itself ignores the request outside debug mode or when the syntax has
                // no file name.
                engine->OpenScenarioEditor(syntax->GetFileName(), syntax->GetStatementLine(statement),
                                           syntax->GetStatementColumn(statement));
            }
            result->SetType(vant3vm::kTypeVoid);
            return;
        case kAdvGetStatementKind: return result->SetInt(syntax ? syntax->GetStatementKind(IntArg(args, 0)) : 0);
        case kAdvGetMessageText:
            return result->SetString(syntax ? syntax->GetMessageText(IntArg(args, 0)) : std::string());
        // True whatever the argument is, and even without an engine.
        case kAdvReturnTrue:
            (void)IntArg(args, 0);
            return result->SetBool(true);
        case kAdvGetCallName:
            return result->SetString(syntax ? syntax->GetCallName(IntArg(args, 0)) : std::string());
        case kAdvGetSignatureCode: return result->SetInt(engine ? engine->GetSignatureCode(IntArg(args, 0)) : 0);
        // Argument 0 is the script's variable to fill, 1 the statement and 2 the argument's
        // position. The value goes through a local, so the variable keeps its content when the
        // lookup fails. A missing reference only skips the store: the result still tells whether a
        // value was found. The three cases below follow the same pattern.
        case kAdvGetArgInt: {
            const vant3vm::SHLLArg* arg = vant3vm::Arg(args, 0);
            int32_t* out = arg ? arg->GetIntRef() : nullptr;
            int32_t value = 0;
            const bool ok = engine && engine->GetArgInt(value, IntArg(args, 1), IntArg(args, 2));
            if (ok && out) *out = value;
            return result->SetBool(ok);
        }
        case kAdvGetArgFloat: {
            const vant3vm::SHLLArg* arg = vant3vm::Arg(args, 0);
            float* out = arg ? arg->GetFloatRef() : nullptr;
            float value = 0.0f;
            const bool ok = engine && engine->GetArgFloat(value, IntArg(args, 1), IntArg(args, 2));
            if (ok && out) *out = value;
            return result->SetBool(ok);
        }
        case kAdvGetArgBool: {
            const vant3vm::SHLLArg* arg = vant3vm::Arg(args, 0);
            int32_t* out = arg ? arg->GetIntRef() : nullptr;
            bool value = false;
            const bool ok = engine && engine->GetArgBool(value, IntArg(args, 1), IntArg(args, 2));
            // The script's bool is a 32-bit slot, so exactly 0 or 1 is written through the int
            // reference.
            if (ok && out) *out = value ? 1 : 0;
            return result->SetBool(ok);
        }
        case kAdvGetArgString: {
            const vant3vm::SHLLArg* arg = vant3vm::Arg(args, 0);
            IString* out = arg ? arg->GetStringObject() : nullptr;
            std::string value;
            const bool ok = engine && engine->GetArgString(value, IntArg(args, 1), IntArg(args, 2));
            // SetString copies the text into the page, so the local string may end with this case.
            if (ok && out) out->SetString(value.c_str());
            return result->SetBool(ok);
        }
        case kAdvGetIfFunctionName:
            return result->SetString(syntax ? syntax->GetIfFunctionName(IntArg(args, 0)) : std::string());
        case kAdvGetIfArgument:
            return result->SetString(syntax ? syntax->GetIfArgument(IntArg(args, 0)) : std::string());
        case kAdvGetIfValue: return result->SetInt(syntax ? syntax->GetIfValue(IntArg(args, 0)) : 0);
        case kAdvIsLowerCaseIf: return result->SetBool(syntax && syntax->IsLowerCaseIf(IntArg(args, 0)));
        // Answers the attribute lookup, by name and not by statement number. Any index below
        // kAdvFunctionCount without its own case also lands here, so a newly added function needs
        // a case above.
        default:
            return result->SetString(syntax ? syntax->GetAttribute(StringArg(args, 0)) : std::string());
    }
}

// The registration's result is dropped, so a failure is not reported from here.
void RegisterADVEngineLibrary() { static_cast<void>(hllbinder::RegisterDispatcher("ADVEngine", &ADVEngineDispatch)); }

}  // namespace advengine
