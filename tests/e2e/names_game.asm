; The game of the folder-names end-to-end test, started from game folders
; whose names the code page may not hold: it reports that it runs, saves a
; value to the save folder and loads it back, and reads a picture from the
; CG archive of its game folder and one from the save folder, writing each
; answer to the log.
global int kept key "kept" group names

.include "../../tools/ain/include/system_library.inc.asm"
library CGManager
    function bool IsExist(string name)
    function void GetSize(string name, ref int width, ref int height)
    function int GetWidth(string name)
    function int GetHeight(string name)
end

function int main()
    var int count
    NewString "e2e names: the script runs"
    CallFunc say

    PushGlobalPage
    Push 0
    Push 42
    Assign 1
    Pop
    NewString "e2e names: saved %d"
    NewString "e2e"
    NewString "names.sav"
    NewString "names"
    PushLocalPage
    Push 0
    CallHll system.SerializeSave, 0
    StringModulus 2
    CallFunc say

    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
    NewString "e2e names: loaded %d, value %d"
    NewString "e2e"
    NewString "names.sav"
    NewString "names"
    PushLocalPage
    Push 0
    CallHll system.SerializeLoad, 0
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc say

    NewString "e2e names: archive picture exists %d, width %d"
    NewString "cg\\title"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "cg\\title"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    CallFunc say

    NewString "e2e names: saved picture exists %d, width %d"
    NewString "<save>shot.png"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "<save>shot.png"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    CallFunc say

    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

.include "../../tools/ain/include/say.inc.asm"
