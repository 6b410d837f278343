// Script libraries' declarations in the assembler's syntax, shared by the
// libraries' tests in process and the end-to-end games that run them through
// the runtime.
#pragma once

namespace testsupport {

// The library's 73 functions in index order.
inline const char* const kSystemServiceDeclarations[] = {
    "int GetGameVersion()", "string GetGameName()", "bool IsFullScreen()", "bool ChangeToWindow()",
    "bool ChangeToFullScreen()", "bool ResetWindowPlacement()", "bool Present()", "int GetViewWidth()",
    "int GetViewHeight()", "int GetWindowWidth()", "int GetWindowHeight()", "void SetWindowScale(float scale)",
    "float GetWindowScale()", "void SetWindowSize(int width, int height)", "void SetWindowPosition(int x, int y)",
    "int GetWindowX()", "int GetWindowY()", "bool CaptureScreen(ref array<int> pixels)",
    "bool CaptureScreenReduced(ref array<int> pixels, int divisor)", "void SetFreeSize(bool on)", "bool IsFreeSize()",
    "bool SaveScreenImage(string path, int x, int y, int width, int height)", "void SetResizable(bool on)",
    "bool IsResizable()", "bool SetGraphicsOption(int value)", "int GetGraphicsOption()",
    "bool SetWindowSetting(int index, int value)", "bool GetWindowSetting(int index, ref int value)",
    "bool SetMouseCursorConfig(int index, int value)", "bool GetMouseCursorConfig(int index, ref int value)",
    "string GetGameFolder()", "void GetDate(ref int year, ref int month, ref int day, ref int weekday)",
    "void GetTime(ref int hour, ref int minute, ref int second)", "bool IsReloaded()", "bool HasVariable(string name)",
    "void SetVariable(string name, string value)", "string GetVariable(string name)", "int GetVariableCount()",
    "string GetVariableAt(int index)", "void RemoveVariable(string name)", "bool HasVariable2(string name)",
    "void SetVariable2(string name, string value)", "string GetVariable2(string name)", "int GetVariableCount2()",
    "string GetVariableAt2(int index)", "void RemoveVariable2(string name)", "int GetZero()",
    "void IgnoreInt(int value)", "void Reserved48(bool on)", "void Reserved49(bool on)", "void OpenManual()",
    "bool ExistsManual()", "bool HasEvent()", "bool PopEventInt(ref int value)", "bool PopEventString(ref string text)",
    "void SetCloseByScript(bool on)", "bool IsCloseByScript()",
    "void GetCPUInfo(ref string vendor, ref int signature, ref int features, ref string brand)",
    "void GetMemoryStatus(ref int total, ref int inUse)", "string GetOSName()", "string GetDisplayModeText()",
    "string GetCountryCode()", "void EnableLogMode()", "void DisableScreensaver()",
    "bool SaveSettings(ref array<int> image)", "bool LoadSettings(ref array<int> image)",
    "void AddBackupFile(string name)", "void BackupFiles()", "string GetIDText()", "int GetWorkingSetMB()",
    "int GetVideoMemoryUse()", "void SetMipColoring(bool on)", "bool GetMipColoring()",
};

// The PombleInputEngine library, whole.
inline const char* const kPombleInputEngineLibrary = R"(library PombleInputEngine
    function bool GetCursorPos(ref int x, ref int y)
    function bool SetCursorPos(int x, int y)
    function bool SetHideCursorByGame(bool hide)
    function bool IsHideCursorByGame()
    function void HideCursorByKey()
    function void ResetWheel()
    function void GetWheel(ref int up, ref int down)
    function bool IsKeyDown(int virtualKey)
    function void ResetJoypad()
    function int GetJoypadCount()
    function bool IsJoypadDown(int pad, int state)
    function float GetJoypadAxis(int pad, int axis)
end
)";

}  // namespace testsupport
