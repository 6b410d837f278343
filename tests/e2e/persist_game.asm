; The game of the persistent libraries' end-to-end test. The first start
; leaves a value in the common data, a read mark, a pass-register number, a
; typed record and a text, and asks for a restart; the restart must find
; them all (the first two were saved by the restart, the next two by the
; teardown before it). Every later start finds them too, the common data's
; count written at the end of the game by then.
message "the first message"
message "the second message"
global int value

.include "../../tools/ain/include/system_library.inc.asm"
library CommonSystemData
    function bool Load()
    function bool SetInt(string name, int value)
    function bool SetFloat(string name, float value)
    function bool SetString(string name, string value)
    function bool SetBool(string name, bool value)
    function bool GetInt(string name, ref int value)
end
library MsgSkip
    function void SetRead(int message)
    function int IsRead(int message)
end
library PassRegister
    function bool SetFileName(int id, string name)
    function bool AddNumber(int id, int number)
    function bool AddString(int id, string text)
    function bool RemoveNumber(int id, int number)
    function bool RemoveString(int id, string text)
    function bool Clear(int id)
    function bool HasNumber(int id, int number)
end
library VSFile
    function bool Create(string name)
    function bool Open(string name)
    function bool Close()
    function bool WriteByte(int value)
    function bool WriteInt(int value)
    function bool WriteFloat(float value)
    function bool WriteString(string value)
    function bool ReadByte(ref int value)
    function bool ReadInt(ref int value)
end
library TextFile
    function bool Close(int id)
    function bool SaveText(string path, string text)
end

function int main()
    CallHll CommonSystemData.Load, 0
    IfNotZero loaded
    NewString "e2e persist: the common data did not load"
    CallFunc say
loaded:
    Push 1
    NewString "register.psr"
    CallHll PassRegister.SetFileName, 0
    Pop
    NewString "runs"
    PushGlobalPage
    Push 0
    CallHll CommonSystemData.GetInt, 0
    IfNotZero again

    NewString "e2e persist: first start"
    CallFunc say
    NewString "runs"
    Push 1
    CallHll CommonSystemData.SetInt, 0
    Pop
    Push 0
    CallHll MsgSkip.SetRead, 0
    Push 1
    Push 5
    CallHll PassRegister.AddNumber, 0
    Pop
    NewString "records.vsf"
    CallHll VSFile.Create, 0
    Pop
    Push 42
    CallHll VSFile.WriteInt, 0
    Pop
    NewString "note.txt"
    NewString "a\nb"
    CallHll TextFile.SaveText, 0
    Pop
    CallHll system.Restart, 0
    NewString "e2e persist: went on after the restart request"
    CallFunc say
    Jump quit

again:
    NewString "e2e persist: a later start"
    CallFunc say
    ; Two only at the second run: the end of the first one saved it.
    PushGlobalPage
    Push 0
    Ref 1
    Push 2
    IntEqual
    IfZero count_checked
    NewString "e2e persist: the end of the last game saved the count"
    CallFunc say
count_checked:
    NewString "runs"
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    IntPlus
    CallHll CommonSystemData.SetInt, 0
    Pop
    Push 0
    CallHll MsgSkip.IsRead, 0
    IfZero not_read
    NewString "e2e persist: message 0 was read"
    CallFunc say
not_read:
    Push 1
    CallHll MsgSkip.IsRead, 0
    IfZero unread_kept
    NewString "e2e persist: message 1 read by mistake"
    CallFunc say
unread_kept:
    Push 1
    Push 5
    CallHll PassRegister.HasNumber, 0
    IfZero no_number
    NewString "e2e persist: the pass number is kept"
    CallFunc say
no_number:
    NewString "records.vsf"
    CallHll VSFile.Open, 0
    Pop
    PushGlobalPage
    Push 0
    CallHll VSFile.ReadInt, 0
    IfZero no_record
    PushGlobalPage
    Push 0
    Ref 1
    Push 42
    IntEqual
    IfZero no_record
    NewString "e2e persist: the record is 42"
    CallFunc say
no_record:

quit:
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

.include "../../tools/ain/include/say.inc.asm"
