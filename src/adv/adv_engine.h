// The scenario engine: loads one scenario function at a time, from the
// compiled scenario archive (archive slot 7) or, in debug mode, from scenario
// text files in the debug folders, and answers the script's questions about
// its statements. It never runs anything itself: the script performs each
// statement. One object, created by the main system's factory step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adv/function_name_lists.h"
#include "adv/function_syntax.h"
#include "adv/scenario_text_index.h"
#include "foundation/interface.h"
#include "foundation/qpk/qpk_interfaces.h"

class IDebugFile;

namespace advengine {

// The archive slot of the scenario archive.
inline constexpr int kScenarioArchiveSlot = 7;

class CADVEngine {
public:
    CADVEngine() = default;
    CADVEngine(const CADVEngine&) = delete;
    CADVEngine& operator=(const CADVEngine&) = delete;
    virtual ~CADVEngine();

    // The last step of module initialisation: debug mode, the debug
    // information and the scenario archive "<code name>SF.qpk" when it exists.
    bool Initialize();
    void Finalize();

    bool LoadFunction(const std::string& name);
    // Debug mode only (the library checks). The path is taken from the game
    // folder and must lie in game or user data.
    bool LoadFunctionFromFile(const std::string& path, const std::string& name);
    bool LoadText(const std::string& text);
    bool LoadFromArchive(const std::string& name);
    // `shownFile` names the file in the error box; empty: the file's system
    // path.
    bool BuildAndReport(const std::string& name, const std::string& shownFile = {});

    bool GetArgInt(int32_t& out, int statement, int argument);
    bool GetArgFloat(float& out, int statement, int argument);
    bool GetArgBool(bool& out, int statement, int argument);
    bool GetArgString(std::string& out, int statement, int argument);
    // The called function's parameter types, three bits each, the first
    // parameter highest: 1 int, 2 float, 3 bool, 4 string, 0 any other.
    int32_t GetSignatureCode(int statement);

    // Starts the developer's editor at the place (debug mode only).
    void OpenScenarioEditor(const std::string& file, int line, int column);

    bool IsDebugMode() const { return m_debugMode; }
    CFunctionSyntax& GetSyntax() { return m_syntax; }
    CFunctionNameLists& GetFunctionNameLists() { return m_functionNames; }

    // For tests: the state Initialize would set from the main system.
    void SetDebugStateForTest(bool debugMode, const IDebugFile* debugFile) {
        m_debugMode = debugMode;
        m_debugFile = debugFile;
    }

private:
    // Searches a debug folder and its sub-folders; `found` tells whether a
    // file defined the function, the result is the build's.
    bool LoadFromFolder(const std::string& folder, const std::string& name, bool& found);

    common::CInterfacePtr<IQPKFactory> m_qpkFactory;
    bool m_debugMode = false;
    const IDebugFile* m_debugFile = nullptr;
    CFunctionSyntax m_syntax;
    // The places of the functions of the scenario texts loads looked through.
    CScenarioTextIndex m_textIndex;
    // The function names of the texts scripts asked about.
    CFunctionNameLists m_functionNames;
};

// The factory step: a new, empty engine in place of any earlier one.
bool CreateADVEngine();
void DestroyADVEngine();
CADVEngine* GetADVEngine();
// The module initialisation step; false without an engine.
bool InitializeADVEngine();

// The plain files below a folder in the engine's search order: the folder's
// own files sorted, then each sub-folder (sorted) in the same way.
std::vector<std::string> ListScenarioFiles(const std::string& folder);

// The editor's argument vector: the program (a native path, or a bare name
// looked up in PATH), "/l", line, "/cl", column, the native file. Empty when
// the program names nothing that can be started here.
std::vector<std::string> EditorArguments(const std::string& editorPath, const std::string& file, int line,
                                         int column);

// For tests: what starts a program (the platform's process start by default;
// an empty function puts it back).
void SetProgramStarterForTest(std::function<bool(const std::vector<std::string>&)> starter);

}  // namespace advengine
