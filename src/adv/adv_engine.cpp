/*
 * Loads one scenario function at a time into a single shared syntax object, which the argument
 * queries then read by statement number. A load by name tries several sources in a fixed order,
 * and the first one that defines the function decides the result, even when the build of its text
 * fails. Text sources are parsed and then built, with a message box and the developer's editor on
 * a build error, while an archive member is read as a ready image. The engine sits in one
 * process-wide slot: it is created first, then initialised, since the archive can be used only
 * once initialisation has taken the archive factory.
 */
#include "adv/adv_engine.h"

#include <memory>
#include <utility>

#include "adv/adv_texts.h"
#include "adv/script_lookup.h"
#include "exdata/main_ex_file.h"
#include "foundation/debug_info.h"
#include "foundation/filesystem.h"
#include "foundation/folder_first_files.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/named_path.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "platform/fs/path_map.h"
#include "platform/proc/process.h"
#include "platform/text/codepage.h"

namespace advengine {

namespace {

constexpr char kArchiveSuffix[] = "SF.qpk";
constexpr char kScenarioFolder[] = "SF";
constexpr char kDefaultEditorPath[] = "C:\\Program Files\\EmEditor\\EmEditor.exe";


// Sole owner of the engine. A pointer handed out by GetADVEngine is valid only until the next
// create or destroy.
std::unique_ptr<CADVEngine>& EngineSlot() {
    static std::unique_ptr<CADVEngine> engine;
    return engine;
}

// Kept apart from the engine, so a starter that was set survives the engine being destroyed and
// created again.
std::function<bool(const std::vector<std::string>&)>& ProgramStarter() {
    static std::function<bool(const std::vector<std::string>&)> starter;
    return starter;
}

bool StartProgram(const std::vector<std::string>& argv) {
    const auto& starter = ProgramStarter();
    return starter ? starter(argv) : platform::proc::StartProgram(argv);
}

void LogNamed(EAdvText end, const std::string& name) {
    WriteLogLine(AdvText(EAdvText::NameOpen) + name + AdvText(end));
}

// Tells a bare program name from a path. The text is in the game's code page, where the second
// byte of a double-byte character can have the value of a backslash, so the byte after a lead byte
// is skipped and never compared. A lead byte at the very end just ends the loop.
bool HasSeparator(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (common::IsLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') return true;
    }
    return false;
}

// Removing the separator before adding one joins the two parts the same way whether or not the
// game folder's name ends in one.
std::string GameFolderPath(const std::string& relative) {
    return common::AddSeparator(common::RemoveSeparator(mainsystem::GetGameFolder())) + relative;
}

// Each folder's files before its sub-folders'; links to folders are not
// followed (a link back up would never end), and the walk keeps to the tree
// walks' depth and entry caps, files counted too.
void AppendScenarioFiles(const std::string& folder, std::vector<std::string>& out) {
    for (std::string& file : filesystem::ListFilesFolderFirst(folder)) out.push_back(std::move(file));
}

}  // namespace

CADVEngine::~CADVEngine() = default;

// Debug mode is settled before the first failure return, so it holds even when the result is
// false. The result is false without a main system, an archive factory or the ini interface; a
// game without a scenario archive still succeeds.
bool CADVEngine::Initialize() {
    m_syntax.Clear();
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) {
        WriteLogLine(AdvText(EAdvText::NoMainSystem));
    } else {
        // The interface id and the type cast to must name the same interface, because the cast
        // itself checks nothing.
        auto* debugMode = static_cast<IDebugMode*>(mainSystem->QueryInterface(kIID_IDebugMode));
        m_debugMode = debugMode && debugMode->IsDebugMode();
        // Looked up only while none is held, so debug information set earlier is kept when this
        // runs again.
        if (m_debugMode && !m_debugFile)
            m_debugFile = static_cast<const IDebugFile*>(mainSystem->QueryInterface(kIID_IDebugFile));
    }
    m_qpkFactory.Reset();
    m_qpkFactory = common::CInterfacePtr<IQPKFactory>(qpkfactory::GetQPKFactory(), common::kAddRef);
    if (!m_qpkFactory.IsValid() || !mainSystem) return false;
    auto* ini = static_cast<IVant0Ini2*>(mainSystem->QueryInterface(kIID_IVant0Ini2));
    if (!ini) return false;
    const char* codeName = ini->GetCodeName();
    // A code name "Story.bin" gives "StorySF.qpk"; a null one gives just "SF.qpk".
    const std::string archive = common::RemoveExtension(codeName ? codeName : "") + kArchiveSuffix;
    if (filesystem::FileExists(archive)) (void)m_qpkFactory->Open(kScenarioArchiveSlot, archive.c_str());
    return true;
}

// Once the factory is released, LoadFromArchive returns false at its first check until Initialize
// runs again.
void CADVEngine::Finalize() {
    m_syntax.Clear();
    m_textIndex.Clear();
    m_qpkFactory.Reset();
}

// Files are tried in list order and the first that defines the function wins. `found` is set
// before the build, so a caller can tell "defined here but broken" from "not here" and stop
// searching. When no file matches, the syntax is left cleared.
bool CADVEngine::LoadFromFolder(const std::string& folder, const std::string& name, bool& found) {
    found = false;
    for (const std::string& file : ListScenarioFiles(folder)) {
        if (!m_textIndex.ParseFunction(file, name, m_syntax)) continue;
        found = true;
        return BuildAndReport(name);
    }
    m_syntax.Clear();
    return false;
}

// The order is the debug first folder, the archive, the folders listed in the ex data, then the
// debug last folder; outside debug mode only the archive is asked. A developer's text in the first
// folder therefore overrides the archive, while the later folders only fill gaps. An archive
// member that cannot be read does not end the search in debug mode.
bool CADVEngine::LoadFunction(const std::string& name) {
    m_syntax.Clear();
    bool found = false;
    if (m_debugMode) {
        filesystem::CFilePath first;
        first.SetToDebugFirstFolder();
        first.AddSeparator();
        first.Append(kScenarioFolder);
        const bool built = LoadFromFolder(first.GetPath(), name, found);
        if (found) return built;
    }
    if (LoadFromArchive(name)) return true;
    if (m_debugMode) {
        // Held for the whole loop, because the array reader is obtained from it.
        const common::CInterfacePtr<IEXReaderList> ex = mainexfile::GetMainEXFile();
        IEXArrayReader* folders = ex.IsValid() ? ex->GetArray(AdvText(EAdvText::ScenarioFolders).c_str()) : nullptr;
        const int count = folders ? folders->GetSize() : 0;
        for (int i = 0; i < count; ++i) {
            common::CStringWrapper entry;
            folders->GetString(&entry, i, "");
            // A null entry counts as empty, which makes the path the game folder itself.
            const bool built = LoadFromFolder(GameFolderPath(entry.GetString() ? entry.GetString() : ""), name, found);
            if (found) return built;
        }
        filesystem::CFilePath last;
        last.SetToDebugLastFolder();
        last.AddSeparator();
        last.Append(kScenarioFolder);
        const bool built = LoadFromFolder(last.GetPath(), name, found);
        if (found) return built;
    }
    LogNamed(EAdvText::NotFoundEnd, name);
    return false;
}

// The function's name is the member's name. An absent member fails silently, since the caller may
// still find the function elsewhere; only one that exists and cannot be read is logged here.
bool CADVEngine::LoadFromArchive(const std::string& name) {
    if (!m_qpkFactory.IsValid()) return false;
    IQPKFile* archive = m_qpkFactory->GetArchive(kScenarioArchiveSlot);
    if (!archive) return false;
    const common::CInterfacePtr<IMemory> member(archive->Load(name.c_str()));
    if (!member.IsValid()) return false;
    const int size = member->GetSize();
    // A negative size becomes 0 first: cast directly, -1 would turn into the largest size_t.
    if (m_syntax.ReadImage(member->GetBuffer(), size > 0 ? static_cast<size_t>(size) : 0)) return true;
    LogNamed(EAdvText::ReadFailedEnd, name);
    return false;
}

// A definition that is found but fails to build is reported by the message box alone; the
// not-found line is logged only when no definition was read.
bool CADVEngine::LoadFunctionFromFile(const std::string& path, const std::string& name) {
    // A script's path is kept to game and user data; a refused one is a file
    // that cannot be read.
    std::string full;
    if (filesystem::CheckNamedPath(path, filesystem::ENamedPathForm::Any, full) &&
        m_textIndex.ParseFunction(full, name, m_syntax))
        return BuildAndReport(name, path);
    LogNamed(EAdvText::NotFoundEnd, path + ":" + name);
    return false;
}

bool CADVEngine::LoadText(const std::string& text) {
    // The empty name tells BuildAndReport that there is no function or file to show, so a failed
    // build gives the short message and opens no editor.
    if (m_syntax.ParseText(text)) return BuildAndReport(std::string());
    WriteLogLine(AdvText(EAdvText::TextParseFailed));
    return false;
}

// Expects m_syntax to hold freshly parsed text. On failure the box is shown first and the editor
// is opened afterwards at the failing token.
bool CADVEngine::BuildAndReport(const std::string& name, const std::string& shownFile) {
    CToken failing;
    std::string error;
    if (m_syntax.Build(failing, error)) return true;
    if (name.empty()) {
        usernotice::ShowMessage(AdvText(EAdvText::TextParseFailed));
        return false;
    }
    const std::string file = m_syntax.GetFileName();
    // The developer reads the file's name as the script gave it, or as the
    // system names it: the runtime's own path form is nobody's.
    const std::string shown = shownFile.empty() ? platform::fs::ToNativePath(file) : shownFile;
    std::string message = common::Format(AdvText(EAdvText::ParseBoxFile), shown);
    message += common::Format(AdvText(EAdvText::ParseBoxFunction), name);
    message += common::Format(AdvText(EAdvText::ParseBoxError), error);
    message += AdvText(EAdvText::ParseBoxClosing);
    usernotice::ShowMessage(message);
    // Gets the runtime's own path, not the shown one, because EditorArguments does the conversion
    // itself.
    OpenScenarioEditor(file, failing.line, failing.column);
    return false;
}

// The declared default answers only when the argument is absent or its type lies outside the range
// from kValueInt to kValueString. A value of a usable type that fails to convert returns false
// without trying the default. The test relies on the usable type codes being contiguous; the three
// methods below work the same way.
bool CADVEngine::GetArgInt(int32_t& out, int statement, int argument) {
    if (const CValueSyntax* value = m_syntax.GetArgument(statement, argument)) {
        const int type = value->GetType(m_debugFile, m_syntax.GetCharMap());
        if (type >= kValueInt && type <= kValueString) return value->ToInt(out, m_debugFile, m_syntax.GetCharMap());
    }
    return GetScriptLookup().GetDefaultInt(m_syntax.GetCallName(statement), argument, out);
}

bool CADVEngine::GetArgFloat(float& out, int statement, int argument) {
    if (const CValueSyntax* value = m_syntax.GetArgument(statement, argument)) {
        const int type = value->GetType(m_debugFile, m_syntax.GetCharMap());
        if (type >= kValueInt && type <= kValueString)
            return value->ToFloat(out, m_debugFile, m_syntax.GetCharMap());
    }
    return GetScriptLookup().GetDefaultFloat(m_syntax.GetCallName(statement), argument, out);
}

bool CADVEngine::GetArgBool(bool& out, int statement, int argument) {
    if (const CValueSyntax* value = m_syntax.GetArgument(statement, argument)) {
        const int type = value->GetType(m_debugFile, m_syntax.GetCharMap());
        if (type >= kValueInt && type <= kValueString) return value->ToBool(out, m_debugFile, m_syntax.GetCharMap());
    }
    return GetScriptLookup().GetDefaultBool(m_syntax.GetCallName(statement), argument, out);
}

bool CADVEngine::GetArgString(std::string& out, int statement, int argument) {
    if (const CValueSyntax* value = m_syntax.GetArgument(statement, argument)) {
        const int type = value->GetType(m_debugFile, m_syntax.GetCharMap());
        if (type >= kValueInt && type <= kValueString)
            return value->ToString(out, m_debugFile, m_syntax.GetCharMap());
    }
    return GetScriptLookup().GetDefaultString(m_syntax.GetCallName(statement), argument, out);
}

// For parameters int, string, bool the code grows 1, then 1*8+4 = 12, then 12*8+3 = 99. An unknown
// function gives 0, and so does one without parameters.
int32_t CADVEngine::GetSignatureCode(int statement) {
    // Three bits a parameter shifted through 32: only the last 11 reach the
    // code. Asking for them alone keeps a statement's cost off the count of
    // its function's parameters (a scenario of many calls to a function of
    // very many paid their product).
    constexpr size_t kParametersInCode = 11;
    std::vector<int32_t> types;
    if (!GetScriptLookup().GetParameterTypes(m_syntax.GetCallName(statement), types, kParametersInCode)) return 0;
    // Unsigned, so bits pushed past the top simply drop out: eleven digits make 33 bits, one more
    // than fits.
    uint32_t code = 0;
    for (const int32_t type : types) {
        uint32_t digit = 0;
        switch (type) {
            case kTypeCodeInt: digit = 1; break;
            case kTypeCodeFloat: digit = 2; break;
            case kTypeCodeBool: digit = 3; break;
            case kTypeCodeString: digit = 4; break;
            // Any other type still takes its three bits, which keeps the rest in position: int,
            // struct, int gives 1, 8, 65.
            default: break;
        }
        code = (code << 3) + digit;
    }
    return static_cast<int32_t>(code);
}

void CADVEngine::OpenScenarioEditor(const std::string& file, int line, int column) {
    // The editor is a developer's tool: a released game never starts a program.
    if (!m_debugMode || file.empty()) return;
    const common::CInterfacePtr<IEXReaderList> ex = mainexfile::GetMainEXFile();
    if (!ex.IsValid()) return;
    std::string editor = kDefaultEditorPath;
    const std::string& key = AdvText(EAdvText::EditorPath);
    if (ex->Exists(key.c_str())) {
        common::CStringWrapper value;
        ex->GetString(&value, key.c_str(), kDefaultEditorPath);
        // A key that exists but yields no text leaves the editor empty, and then nothing is
        // started.
        editor = value.GetString() ? value.GetString() : "";
    }
    const std::vector<std::string> argv = EditorArguments(editor, file, line, column);
    // The runtime does not wait for the editor, nor report a start that fails.
    if (!argv.empty()) (void)StartProgram(argv);
}

std::vector<std::string> EditorArguments(const std::string& editorPath, const std::string& file, int line,
                                         int column) {
    std::string program;
    if (editorPath.empty()) return {};
    if (!HasSeparator(editorPath)) {
        program = platform::text::CodePageToUtf8Lossy(editorPath);
    } else {
        // A path must start at a separator. One with a drive letter, such as the default editor
        // path, gives an empty vector, so no program is started.
        if (editorPath[0] != '\\' && editorPath[0] != '/') return {};
        program = platform::fs::ToNativePath(editorPath);
        if (program.empty() || program[0] != '/') return {};
    }
    // A relative file name is made full first; a rooted one is converted as it stands.
    const bool rooted = !file.empty() && (file[0] == '\\' || file[0] == '/');
    const std::string native = platform::fs::ToNativePath(rooted ? file : filesystem::MakeFullPath(file));
    if (native.empty()) return {};
    return {program, "/l", std::to_string(line), "/cl", std::to_string(column), native};
}

std::vector<std::string> ListScenarioFiles(const std::string& folder) {
    std::vector<std::string> files;
    AppendScenarioFiles(common::RemoveSeparator(folder), files);
    return files;
}

bool CreateADVEngine() {
    // The old engine is destroyed before the new one is built, so two never exist at once.
    EngineSlot().reset();
    EngineSlot() = std::make_unique<CADVEngine>();
    return true;
}

// Does nothing when there is no engine, so it may be called twice.
void DestroyADVEngine() {
    if (EngineSlot()) EngineSlot()->Finalize();
    EngineSlot().reset();
}

CADVEngine* GetADVEngine() { return EngineSlot().get(); }

bool InitializeADVEngine() {
    CADVEngine* engine = GetADVEngine();
    return engine && engine->Initialize();
}

void SetProgramStarterForTest(std::function<bool(const std::vector<std::string>&)> starter) {
    ProgramStarter() = std::move(starter);
}

}  // namespace advengine
