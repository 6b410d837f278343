; The flat animations' end-to-end game. Part 5 plays the playback scene
; (its companion sound and the nested timeline's ping go to the mix), part 6
; a flat that loops, for 82 frames of 16 ms, each presented and its flat
; frame logged; the scene is paused for eight of them on the ping's frame. Then name pairs and a rate are set, the GUI state is saved,
; both flats are taken away and the state is loaded back; what came back is
; logged and one frame presented. Last, part 7 plays the particle scene:
; frame 40 reached by stepping is presented, then the same flat loaded anew,
; sought to 90 and back to 40, is presented again.
.include "../../tools/ain/include/system_library.inc.asm"
.include "../../tools/ain/include/say.inc.asm"
.include "../../tools/ain/include/parts_engine_library.inc.asm"
library SystemService
    function int GetGameVersion()
    function string GetGameName()
    function bool IsFullScreen()
    function bool ChangeToWindow()
    function bool ChangeToFullScreen()
    function bool ResetWindowPlacement()
    function bool Present()
end
library DalvetSpriteEngine
    function int UpdateFrame()
end
global array<int> state
global int presented

function int main()
    var int i = 0
    ; The array's own page, filled by the save.
    PushGlobalPage
    Push 0
    Push 0
    ArrayAlloc 1
    Pop
    Push 0
    CallHll PartsEngine.PushController, 0
    Pop
    NewString "e2e flat: scene loaded %d, loop loaded %d"
    Push 5
    NewString "scene"
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    StringModulus 2
    Push 6
    NewString "loop"
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    StringModulus 2
    CallFunc say
    ; To the nested timeline's ping frame, held there for eight frames
    ; (nothing more may sound), then on to 82 frames in all.
toPing:
    CallFunc showScene
    Push 5
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    Push 3
    IntLess
    IfNotZero toPing
    Push 5
    Push 1
    CallHll PartsEngine.PausePartsFlat, 0
    Pop
hold:
    PushLocalPage
    Push 0
    Ref 1
    Push 8
    IntLess
    IfZero held
    CallFunc showScene
    PushLocalPage
    Push 0
    VariableInc
    Jump hold
held:
    Push 5
    Push 1
    CallHll PartsEngine.ResumePartsFlat, 0
    Pop
play:
    PushGlobalPage
    Push 1
    Ref 1
    Push 82
    IntLess
    IfZero played
    CallFunc showScene
    Jump play
played:
    ; Two CG pairs, a sound pair and half the rate, saved.
    Push 5
    NewString "blue"
    NewString "green"
    Push 1
    CallHll PartsEngine.AddPartsFlatCGNamePair, 0
    Push 5
    NewString "red"
    NewString "dot"
    Push 1
    CallHll PartsEngine.AddPartsFlatCGNamePair, 0
    Push 5
    NewString "ping"
    NewString "none"
    Push 1
    CallHll PartsEngine.AddPartsFlatSoundNamePair, 0
    Push 5
    Push 0.5
    Push 1
    CallHll PartsEngine.SetPartsFlatRateValue, 0
    NewString "e2e flat: saved %d"
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    CallHll PartsEngine.SaveGUIStateToArray, 0
    StringModulus 2
    CallFunc say
    ; Both flats away; the load brings them back.
    Push 5
    CallFunc empty
    Push 6
    CallFunc empty
    NewString "e2e flat: loaded %d"
    PushGlobalPage
    Push 0
    Ref 1
    CallHll PartsEngine.LoadGUIStateFromArray, 0
    StringModulus 2
    CallFunc say
    NewString "e2e flat: pairs "
    Push 5
    NewString "blue"
    Push 1
    CallHll PartsEngine.GetPartsFlatCGReplacement, 0
    StringPlus
    NewString " "
    StringPlus
    Push 5
    NewString "red"
    Push 1
    CallHll PartsEngine.GetPartsFlatCGReplacement, 0
    StringPlus
    NewString " "
    StringPlus
    Push 5
    NewString "ping"
    Push 1
    CallHll PartsEngine.GetPartsFlatSoundReplacement, 0
    StringPlus
    CallFunc say
    NewString "e2e flat: rate %d percent, scene frame %d, loop frame %d"
    Push 5
    Push 1
    CallHll PartsEngine.GetPartsFlatRateValue, 0
    Push 100.0
    F_MUL
    FloatToInt
    StringModulus 2
    Push 5
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    StringModulus 2
    Push 6
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    StringModulus 2
    CallFunc say
    Push 16
    Push 1
    CallFunc frame
    NewString "e2e flat: presented %d, loaded scene"
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    CallFunc say
    CallFunc particles
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
end

function void particles()
    Push 5
    CallFunc empty
    Push 6
    CallFunc empty
    Push 7
    NewString "sparks"
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    Pop
    ; Stepped on the play clock to frame 39, unseen.
step:
    Push 7
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    Push 39
    IntLess
    IfZero stepped
    Push 16
    Push 0
    CallFunc frame
    Jump step
stepped:
    ; The next step, by the clock, is frame 40.
    Push 34
    Push 1
    CallFunc frame
    NewString "e2e flat: presented %d, sparks stepped to %d"
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    Push 7
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    StringModulus 2
    CallFunc say
    ; Anew: frame 0, a seek to 90, a seek back to 40 shown at once.
    Push 7
    CallFunc empty
    Push 7
    NewString "sparks"
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    Pop
    Push 0
    Push 0
    CallFunc frame
    Push 7
    Push 90
    Push 1
    CallHll PartsEngine.SetPartsFlatFrame, 0
    Pop
    Push 0
    Push 0
    CallFunc frame
    Push 7
    Push 40
    Push 1
    CallHll PartsEngine.SetPartsFlatFrame, 0
    Pop
    Push 0
    Push 1
    CallFunc frame
    NewString "e2e flat: presented %d, sparks sought to %d"
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    Push 7
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    StringModulus 2
    CallFunc say
    Return
end

; A 16 ms frame of the scene presented, and its flat frame logged.
function void showScene()
    Push 16
    Push 1
    CallFunc frame
    NewString "e2e flat: presented %d, scene frame %d"
    PushGlobalPage
    Push 1
    Ref 1
    StringModulus 2
    Push 5
    Push 1
    CallHll PartsEngine.GetPartsFlatFrame, 0
    StringModulus 2
    CallFunc say
    Return
end

; One frame of the parts of that many milliseconds; shown (the sprite
; engine's frame and a present, counted) or not.
function void frame(int ms, int show)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    Push 1.0
    Push 1.0
    CallHll PartsEngine.UpdateComponents, 0
    PushLocalPage
    Push 1
    Ref 1
    IfZero unseen
    CallHll DalvetSpriteEngine.UpdateFrame, 0
    Pop
    CallHll SystemService.Present, 0
    Pop
    PushGlobalPage
    Push 1
    VariableInc
unseen:
    CallHll system.PumpMessages, 0
    Return
end

; The part's flat taken away.
function void empty(int number)
    PushLocalPage
    Push 0
    Ref 1
    NewString ""
    Push 1
    CallHll PartsEngine.SetPartsFlat, 0
    Pop
    Return
end
