/*
 * Connects the libraries a code file declares to native code. A name in the built-in table gets a
 * dispatcher that serves the whole library; for other names each function's address is looked up
 * in a loaded module of that name. Dispatchers must be registered before BindLibraries runs,
 * because it copies the pointers into the library records that CallDispatcher later reads.
 */
#include "vm/library_binding.h"

#include <array>
#include <utility>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/dl/module_registry.h"
#include "platform/text/codepage.h"
#include "vm/dll_call.h"
#include "vm/hll_values.h"

namespace hllbinder {

namespace {

// A null dispatcher marks a name that is known but has nothing registered for it.
struct SBuiltIn {
    const char* name;
    vant3vm::HLLDispatcher dispatcher;
};

// In the order the names are compared.
std::array<SBuiltIn, 36>& BuiltIns() {
    // The array size must equal the number of rows: a missing row would leave a null name, which
    // the string comparisons cannot take.
    static std::array<SBuiltIn, 36> table = {{
        {"system", nullptr},
        {"Int", nullptr},
        {"Float", nullptr},
        {"String", nullptr},
        {"Array", nullptr},
        {"HashMap", nullptr},
        {"Delegate", nullptr},
        {"Math", nullptr},
        {"TessikModelEngine", nullptr},
        {"FileOperation", nullptr},
        {"PombleInputEngine", nullptr},
        {"GorskADVLogList", nullptr},
        {"VSFile", nullptr},
        {"SystemService", nullptr},
        {"PassRegister", nullptr},
        {"CommonSystemData", nullptr},
        {"InputString", nullptr},
        {"OutputLog", nullptr},
        {"MsgSkip", nullptr},
        {"MurrinSoundEngine", nullptr},
        {"LorrowLogViewer", nullptr},
        {"DalvetSpriteEngine", nullptr},
        {"PartsEngine", nullptr},
        {"QPKFactory", nullptr},
        {"MainEXFile", nullptr},
        {"InstallInfo", nullptr},
        {"FileDialog", nullptr},
        {"VarrowEngine", nullptr},
        {"HTTPDownloader", nullptr},
        {"Clipboard", nullptr},
        {"Vant3VM", nullptr},
        {"TextFile", nullptr},
        {"CGManager", nullptr},
        {"ADVEngine", nullptr},
        {"TextSurfaceManager", nullptr},
        {"EXWriter", nullptr},
    }};
    return table;
}

// A count rather than a flag, so that nested CSkipLibraryBinding objects work: binding resumes
// when the last one is gone.
int g_skipBinding = 0;

}  // namespace

CHLLBinder::CHLLBinder(std::string name) : m_name(std::move(name)) {}

CHLLBinder::~CHLLBinder() = default;

// Null means the name is not built in, which sends BindLibraries to the modules. A built-in name
// without a dispatcher gets the unserved one instead, so no module is tried for it.
vant3vm::HLLDispatcher CHLLBinder::FindDispatcher() const {
    for (const SBuiltIn& entry : BuiltIns())
        if (m_name == entry.name) return entry.dispatcher != nullptr ? entry.dispatcher : &UnservedLibraryDispatcher;
    return nullptr;
}

// Replaces any earlier dispatcher of that name; null makes the library unserved again. Unknown
// names are refused, as the table does not grow. Libraries already bound keep their old pointer
// until the next BindLibraries.
bool RegisterDispatcher(const std::string& name, vant3vm::HLLDispatcher dispatcher) {
    for (SBuiltIn& entry : BuiltIns()) {
        if (name == entry.name) {
            entry.dispatcher = dispatcher;
            return true;
        }
    }
    return false;
}

void UnservedLibraryDispatcher(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    static_cast<void>(index);
    static_cast<void>(args);
    if (result != nullptr) result->SetInvalid();
}

CSkipLibraryBinding::CSkipLibraryBinding() { ++g_skipBinding; }

CSkipLibraryBinding::~CSkipLibraryBinding() { --g_skipBinding; }

}  // namespace hllbinder

namespace vant3vm {

namespace {

// Library names are in the code page; module file names on disk are UTF-8.
platform::dl::ModuleHandle FindLoadedModule(const std::string& name) {
    std::string fileName;
    // A name that cannot be converted counts as a module that is not loaded.
    if (!platform::text::CodePageToUtf8(name, fileName)) return nullptr;
    return platform::dl::FindModule(fileName);
}

}  // namespace

bool BindLibraries(CAinFile& file) {
    // A new code file brings its own call shapes: the cache starts again
    // rather than grow with every reload.
    CCallDLL::ForgetCallDescriptions();
    // Cleared even when binding is skipped, so that no pointer from an earlier binding stays in
    // the records.
    for (SHLLLibrary& library : file.libraries) {
        library.dispatcher = nullptr;
        for (SHLLFunction& function : library.functions) function.address = nullptr;
    }
    if (hllbinder::g_skipBinding > 0) return true;

    std::string report;
    for (SHLLLibrary& library : file.libraries) {
        const hllbinder::CHLLBinder binder(library.name);
        library.dispatcher = binder.FindDispatcher();
        if (library.dispatcher != nullptr) continue;

        // Only a module the runtime loaded itself can serve a library; the
        // rest of the process is out of reach.
        const platform::dl::ModuleHandle module = FindLoadedModule(library.name);
        if (module == nullptr) {
            // A library without a module is reported once by name, not once per function; a lone
            // missing export appears as "Library.Function()".
            report += common::Format("%s\n", library.name);
            continue;
        }
        for (SHLLFunction& function : library.functions) {
            function.address = platform::dl::FindExport(module, function.name);
            if (function.address == nullptr) report += common::Format("%s.%s()\n", library.name, function.name);
        }
    }
    if (report.empty()) return true;
    // The loop has gone through every library by now, so one message lists all failures. What
    // could be bound stays bound.
    return usernotice::Error(common::Format(messages::Text(messages::Id::HLLAddressLookupFailed), report));
}

// False, with the result untouched, when the library has no dispatcher, as for one bound to module
// addresses.
bool CallDispatcher(const SHLLLibrary& library, SVMValue& result, unsigned index, SHLLArg** args) {
    if (library.dispatcher == nullptr) return false;
    // The dispatcher fills a separate value, so the caller's result keeps its old contents until
    // the call has returned.
    SVMValue fresh;
    library.dispatcher(&fresh, index, args);
    result.Move(fresh);
    return true;
}

}  // namespace vant3vm
