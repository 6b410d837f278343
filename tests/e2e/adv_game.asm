; The scenario engine's end-to-end game: it loads the scenario function
; Scene, walks its statements and logs each one's kind and text, the called
; functions' signatures and their arguments read as int and as string; in
; debug mode it also loads the broken function Broken. The messages go to
; the back log, which is saved into an int array, kept through a resume save
; and load, and read back.
global int i
global int n
global int k
global int v
global string s
global array<int> adl

.include "../../tools/ain/include/system_library.inc.asm"
library ADVEngine
    function void GetFunctionNames(string path, ref array<string> names)
    function bool LoadFunction(string name)
    function bool LoadFunctionFromFile(string path, string name)
    function bool LoadText(string text)
    function void Clear()
    function bool HasLowerCaseIf()
    function int GetStatementCount()
    function string GetStatementText(int stmt)
    function void OpenStatementInEditor(int stmt)
    function int GetStatementKind(int stmt)
    function string GetMessageText(int stmt)
    function bool ReturnTrue(int value)
    function string GetCallName(int stmt)
    function int GetSignatureCode(int stmt)
    function bool GetArgInt(ref int out, int stmt, int argument)
    function bool GetArgFloat(ref float out, int stmt, int argument)
    function bool GetArgBool(ref bool out, int stmt, int argument)
    function bool GetArgString(ref string out, int stmt, int argument)
    function string GetIfFunctionName(int stmt)
    function string GetIfArgument(int stmt)
    function int GetIfValue(int stmt)
    function bool IsLowerCaseIf(int stmt)
    function string GetAttribute(string attribute)
end
library GorskADVLogList
    function void Clear()
    function void AddText(string text, string name)
    function void NewLine()
    function void NewEntry()
    function void AddPair(string first, string second)
    function void SetEnabled(bool on)
    function bool IsEnabled()
    function int GetEntryCount()
    function int GetLineCount(int entry)
    function string GetLine(int entry, int line)
    function int GetPairCount(int entry)
    function string GetPairFirst(int entry, int pair)
    function string GetPairSecond(int entry, int pair)
    function bool Save(ref array<int> image)
    function bool Load(ref array<int> image)
end

; What the scenario calls: the engine reads their parameters, never runs them.
function void Show(int count, string picture, int limit = 7)
    Return
end

function int Check(string flag)
    Push 0
    Return
end

function int main()
    ; The string variable's own page.
    PushGlobalPage
    Push 4
    NewString ""
    Assign 1
    Pop
    ; The array's own page, empty until the back log is saved into it.
    PushGlobalPage
    Push 5
    Push 0
    ArrayAlloc 1
    Pop
    NewString "load Scene "
    NewString "Scene"
    CallHll ADVEngine.LoadFunction, 0
    ToString int
    StringPlus
    CallFunc say
    CallFunc walk
    NewString "attribute bgm "
    NewString "bgm"
    CallHll ADVEngine.GetAttribute, 0
    StringPlus
    CallFunc say
    CallHll system.IsDebugMode, 0
    IfZero backlog
    NewString "load Broken "
    NewString "Broken"
    CallHll ADVEngine.LoadFunction, 0
    ToString int
    StringPlus
    CallFunc say
    NewString "statements after Broken "
    CallHll ADVEngine.GetStatementCount, 0
    ToString int
    StringPlus
    CallFunc say
backlog:
    CallFunc keepBacklog
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

; Global s with a reference of its own, as a string operand takes one.
function string gs()
    PushGlobalPage
    Push 4
    Ref 1
    Duplicate 1
    PageInc
    Return
end

function void walk()
    PushGlobalPage
    Push 1
    CallHll ADVEngine.GetStatementCount, 0
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
next:
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    IntLess
    IfZero done
    NewString "statement "
    PushGlobalPage
    Push 0
    Ref 1
    ToString int
    StringPlus
    NewString " kind "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetStatementKind, 0
    ToString int
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetStatementText, 0
    StringPlus
    CallFunc say
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetStatementKind, 0
    Push 1
    IntEqual
    IfZero not_call
    CallFunc callDetails
not_call:
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetStatementKind, 0
    Push 2
    IntEqual
    IfZero not_message
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetMessageText, 0
    NewString "narrator"
    CallHll GorskADVLogList.AddText, 0
    CallHll GorskADVLogList.NewEntry, 0
not_message:
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetStatementKind, 0
    Push 3
    IntEqual
    IfZero not_if
    NewString "if "
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetIfFunctionName, 0
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetIfArgument, 0
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetIfValue, 0
    ToString int
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.IsLowerCaseIf, 0
    ToString int
    StringPlus
    CallFunc say
not_if:
    PushGlobalPage
    Push 0
    VariableInc
    Jump next
done:
    Return
end

; The call's name and signature, and its first three arguments as int and
; as string: whether each read succeeded and what it gave.
function void callDetails()
    NewString "call "
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetCallName, 0
    StringPlus
    NewString " signature "
    StringPlus
    PushGlobalPage
    Push 0
    Ref 1
    CallHll ADVEngine.GetSignatureCode, 0
    ToString int
    StringPlus
    CallFunc say
    PushGlobalPage
    Push 2
    Push 0
    Assign 1
    Pop
argument:
    PushGlobalPage
    Push 2
    Ref 1
    Push 3
    IntLess
    IfZero arguments_done
    PushGlobalPage
    Push 3
    Push -99
    Assign 1
    Pop
    NewString "int "
    PushGlobalPage
    Push 2
    Ref 1
    ToString int
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    CallHll ADVEngine.GetArgInt, 0
    ToString int
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 3
    Ref 1
    ToString int
    StringPlus
    CallFunc say
    NewString "string "
    PushGlobalPage
    Push 2
    Ref 1
    ToString int
    StringPlus
    NewString " "
    StringPlus
    PushGlobalPage
    Push 4
    Ref 1
    PushGlobalPage
    Push 0
    Ref 1
    PushGlobalPage
    Push 2
    Ref 1
    CallHll ADVEngine.GetArgString, 0
    ToString int
    StringPlus
    NewString " ["
    StringPlus
    CallFunc gs
    StringPlus
    NewString "]"
    StringPlus
    CallFunc say
    PushGlobalPage
    Push 2
    VariableInc
    Jump argument
arguments_done:
    Return
end

; The back log's entries and lines.
function void sayLog()
    var int e
    var int l
    NewString "log entries "
    CallHll GorskADVLogList.GetEntryCount, 0
    ToString int
    StringPlus
    CallFunc say
    PushLocalPage
    Push 0
    Push 0
    Assign 1
    Pop
entry:
    PushLocalPage
    Push 0
    Ref 1
    CallHll GorskADVLogList.GetEntryCount, 0
    IntLess
    IfZero entries_done
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
line:
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    CallHll GorskADVLogList.GetLineCount, 0
    IntLess
    IfZero lines_done
    NewString "log "
    PushLocalPage
    Push 0
    Ref 1
    ToString int
    StringPlus
    NewString ": "
    StringPlus
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    CallHll GorskADVLogList.GetLine, 0
    StringPlus
    CallFunc say
    PushLocalPage
    Push 1
    VariableInc
    Jump line
lines_done:
    NewString "log pairs "
    PushLocalPage
    Push 0
    Ref 1
    CallHll GorskADVLogList.GetPairCount, 0
    ToString int
    StringPlus
    CallFunc say
    PushLocalPage
    Push 0
    VariableInc
    Jump entry
entries_done:
    Return
end

; Two more lines and a pair, the list saved into the array, the game saved;
; then the list is cleared and the save loaded: the array comes back and the
; list is read from it.
function void keepBacklog()
    NewString "second line"
    NewString "narrator"
    CallHll GorskADVLogList.AddText, 0
    CallHll GorskADVLogList.NewLine, 0
    NewString "third"
    NewString "narrator"
    CallHll GorskADVLogList.AddText, 0
    NewString "voice"
    NewString "v001"
    CallHll GorskADVLogList.AddPair, 0
    CallFunc sayLog
    NewString "log saved "
    PushGlobalPage
    Push 5
    Ref 1
    CallHll GorskADVLogList.Save, 0
    ToString int
    StringPlus
    CallFunc say
    NewString "adv"
    NewString "adv.asd"
    PushGlobalPage
    Push 0
    CallHll system.ResumeSave, 0
    Pop
    ; The list is empty only after the load: it was cleared before it.
    CallHll GorskADVLogList.GetEntryCount, 0
    IfZero reloaded
    CallHll GorskADVLogList.Clear, 0
    NewString "adv"
    NewString "adv.asd"
    CallHll system.ResumeLoad, 0
    NewString "the save was not loaded"
    CallFunc say
    Return
reloaded:
    NewString "log loaded "
    PushGlobalPage
    Push 5
    Ref 1
    CallHll GorskADVLogList.Load, 0
    ToString int
    StringPlus
    CallFunc say
    CallFunc sayLog
    Return
end

.include "../../tools/ain/include/say.inc.asm"
