// Feeds arbitrary bytes, as the compiled image of a scenario function in the
// game's scenario archive, to the scenario engine's load as a game outside
// debug mode meets it: the archive is written with the input as its one
// member, the engine started on the game folder opens it, and the function is
// loaded by name. Then every statement is asked for what the script asks of
// it: its kind, texts, the called function's signature and every argument in
// each form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adv/adv_engine.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/vmrun/host_services.h"

namespace {

const testsupport::CTempDir& ScenarioLoadFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InstallQuietDialogs();
    // The host's services: the settings (the code name gives the archive's)
    // and debug mode, off.
    static vmhost::SHostServices services;
    static vmhost::CHostMainSystem system(services);
    mainsystem::SetMainSystem(&system);
    mainsystem::SetGameFolder(ScenarioLoadFolder().InternalPath());
    if (!filesystem::SetCurrentFolder(ScenarioLoadFolder().InternalPath())) std::abort();
    if (!qpkfactory::CreateQPKFactory()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qpktools::CQPKWriter writer;
    writer.Add("Scene", std::string(reinterpret_cast<const char*>(data), size));
    if (!writer.WriteFile(ScenarioLoadFolder().Native("codeSF.qpk"))) std::abort();

    advengine::CADVEngine engine;
    if (!engine.Initialize()) std::abort();
    if (!engine.LoadFunction("Scene")) {
        engine.Finalize();
        return 0;
    }
    advengine::CFunctionSyntax& function = engine.GetSyntax();
    size_t length = function.GetAttribute("bgm").size();
    for (int i = 0; i < function.GetStatementCount(); ++i) {
        length += function.GetStatementText(i).size() + function.GetMessageText(i).size() +
                  function.GetIfFunctionName(i).size() + size_t(function.GetStatementKind(i));
        length += size_t(engine.GetSignatureCode(i) & 1);
        for (int k = 0; function.GetArgument(i, k); ++k) {
            int32_t n = 0;
            float f = 0.0f;
            bool b = false;
            std::string text;
            length += size_t(engine.GetArgInt(n, i, k)) + size_t(engine.GetArgFloat(f, i, k)) +
                      size_t(engine.GetArgBool(b, i, k)) + size_t(engine.GetArgString(text, i, k)) + text.size();
        }
    }
    engine.Finalize();
    return length == SIZE_MAX ? 1 : 0;
}
