; The CG manager's end-to-end game: for pictures in the CG archive, the debug
; CG folders and the save folder (and names found nowhere) it asks the
; CGManager library whether they exist and how large they are shown, and
; writes the answers to the log. Each name has its own pair of globals for
; the sizes, which stay -1 when the library writes nothing.
global int w0
global int h0
global int w1
global int h1
global int w2
global int h2
global int w3
global int h3
global int w4
global int h4
global int w5
global int h5
global int w6
global int h6

.include "../../tools/ain/include/system_library.inc.asm"
library CGManager
    function bool IsExist(string name)
    function void GetSize(string name, ref int width, ref int height)
    function int GetWidth(string name)
    function int GetHeight(string name)
end

function int main()
    PushGlobalPage
    Push 0
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 5
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 6
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 7
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 8
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 9
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 10
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 11
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 12
    Push -1
    Assign 1
    Pop
    PushGlobalPage
    Push 13
    Push -1
    Assign 1
    Pop
    NewString "e2e cg: title: exists %d, size %dx%d, width %d, height %d"
    NewString "cg\\title"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "cg\\title"
    PushGlobalPage
    Push 0
    PushGlobalPage
    Push 1
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    NewString "cg\\title"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "cg\\title"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: face: exists %d, size %dx%d, width %d, height %d"
    NewString "face"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "face"
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 3
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 2
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    StringModulus 2
    NewString "face"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "face"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: extra: exists %d, size %dx%d, width %d, height %d"
    NewString "extra"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "extra"
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 5
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 4
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 5
    Ref 1
    StringModulus 2
    NewString "extra"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "extra"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: cut: exists %d, size %dx%d, width %d, height %d"
    NewString "cut"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "cut"
    PushGlobalPage
    Push 6
    PushGlobalPage
    Push 7
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 6
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 7
    Ref 1
    StringModulus 2
    NewString "cut"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "cut"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: save: exists %d, size %dx%d, width %d, height %d"
    NewString "<save>shot.png"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "<save>shot.png"
    PushGlobalPage
    Push 8
    PushGlobalPage
    Push 9
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 8
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 9
    Ref 1
    StringModulus 2
    NewString "<save>shot.png"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "<save>shot.png"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: escape: exists %d, size %dx%d, width %d, height %d"
    NewString "<save>../shot.png"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "<save>../shot.png"
    PushGlobalPage
    Push 10
    PushGlobalPage
    Push 11
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 10
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 11
    Ref 1
    StringModulus 2
    NewString "<save>../shot.png"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "<save>../shot.png"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    NewString "e2e cg: missing: exists %d, size %dx%d, width %d, height %d"
    NewString "missing"
    CallHll CGManager.IsExist, 0
    StringModulus 2
    NewString "missing"
    PushGlobalPage
    Push 12
    PushGlobalPage
    Push 13
    CallHll CGManager.GetSize, 0
    PushGlobalPage
    Push 12
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 13
    Ref 1
    StringModulus 2
    NewString "missing"
    CallHll CGManager.GetWidth, 0
    StringModulus 2
    NewString "missing"
    CallHll CGManager.GetHeight, 0
    StringModulus 2
    CallFunc say
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

.include "../../tools/ain/include/say.inc.asm"
