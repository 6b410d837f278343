; The demo game. It says what it does as a game prints its ordinary lines,
; through the script's debug output: the demo ships its debug information,
; so it runs in debug mode, where that output reaches the log, and log mode
; (switch C) puts the log on the terminal. Only its errors go through the
; error notice. It loads what the last run saved, computes a little, plays
; with strings, an array, a hash map and its archive, throws a die, saves
; the lot and ends.
;
; The object group "save" (runs, throws, motto) is what demo.sav holds; the
; save folder is the player's, so the file outlives the game folder.
gameversion 101

global int runs key "runs" group save
global array<int> throws key "throws" group save
global string motto key "motto" group save
global array<string> words
global array<string> found
global string line

.include "../tools/ain/include/system_library.inc.asm"

library MurrinSoundEngine
    function void SetBackgroundSound(bool on)
    function int GetFreeSetNumber(int from, int to)
    function bool ExistsSet(int setNumber)
    function bool ConfigureSet(int setNumber, int interval, bool overlap)
    function bool PlayMulti(int setNumber, string name, string filter)
    function bool ClearSet(int setNumber)
    function bool IsSetPlaying(int setNumber)
    function int GetFreeChannelNumber(int from, int to)
    function bool ExistsChannel(int ch)
    function bool Prepare(int ch, string name, string filter, bool streaming)
    function bool ReleaseChannel(int ch)
    function bool Play(int ch)
    function bool Stop(int ch)
    function bool IsPlaying(int ch)
    function bool SetLoop(int ch, int count)
    function int GetLoopCount(int ch)
    function bool Pause(int ch)
    function bool Resume(int ch)
    function bool IsPaused(int ch)
    function bool Fade(int ch, int time, float volume, bool stop, int curve)
end

.include "../tools/ain/include/string_library.inc.asm"

library Array
    function void Alloc(ref array<int>, int)
    function void Resize(ref array<int>, int)
    function void ResizeFill(ref array<int>, int, int)
    function void AssignArray(ref array<int>, ref array<int>)
    function array<ref int> ToRefArray(ref array<int>)
    function array<ref int> ToRefArray2(ref array<int>)
    function void Free(ref array<int>)
    function void Free2(ref array<int>)
    function void PushBack(ref array<int>, int)
end

library HashMap
    function int Create()
    function void Delete(int map)
    function void Clear(int map)
    function bool Set(int map, string name, int value)
    function void Erase(int map, string name)
    function int Count(int map)
    function bool IsEmpty(int map)
    function bool IsNotEmpty(int map)
    function bool Contains(int map, string name)
    function bool Get(int map, string name, ref int value)
end

library QPKFactory
    function bool ArchiveExists(string name)
    function bool OpenArchiveFile(int slot, string name)
    function int GetArchiveEntryCount(int slot)
    function string GetArchiveEntryName(int slot, int index)
    function int FindEntries(int slot, string pattern)
    function int FindEntriesByPrefix(int slot, string pattern)
    function int FindEntriesBySuffix(int slot, string pattern)
    function int GetFoundCount(int slot)
    function string GetFoundName(int slot, int index)
    function void FindEntriesToArray(int slot, string pattern, ref array<string> found)
    function void FindEntriesByPrefixToArray(int slot, string pattern, ref array<string> found)
end

library Math
    function float Cos(float d)
    function float Sin(float d)
    function float Tan(float d)
    function float Asin(float x)
    function float Acos(float x)
    function float Atan(float x)
    function float Atan2(float y, float x)
    function int AbsInt(int x)
    function float AbsFloat(float x)
    function int Ceil(float x)
    function int Floor(float x)
    function int NearestInt(float x)
    function float Pow(float b, float e)
    function float Sqrt(float x)
    function float Log(float x)
    function float Log10(float x)
    function void SeedShiftRand(int seed)
    function void ReseedShiftRand()
    function int ShiftRand()
    function float ShiftRandFloat()
    function void SeedMTRand(int seed)
    function void ReseedMTRand()
    function int MTRand()
    function float MTRandFloat()
    function float MTRandFloat2()
    function int MinInt(int a, int b)
    function float MinFloat(float a, float b)
    function int Min3Int(int a, int b, int c)
    function float Min3Float(float a, float b, float c)
    function int Min4Int(int a, int b, int c, int d)
    function float Min4Float(float a, float b, float c, float d)
    function int MaxInt(int a, int b)
    function float MaxFloat(float a, float b)
    function int Max3Int(int a, int b, int c)
    function float Max3Float(float a, float b, float c)
    function int Max4Int(int a, int b, int c, int d)
    function float Max4Float(float a, float b, float c, float d)
    function int ClampInt(int v, int lo, int hi)
end

; ---- the global constructor: the page-holding globals get their pages

function void "0"()
    PushGlobalPage
    Push 1
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 2
    NewString ""
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 4
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 5
    NewString ""
    Assign 1
    Pop
    Return
end

; ---- main

function int main()
    var int count
    var int i
    var int a
    var int b
    var int t
    var int map
    var int value
    var int best
    NewString "Tovar demo: hello from the script"
    CallFunc log_line

    ; ---- music on channel 1, looping, and a click from effect set 1
    NewString "sound: music %d, click %d"
    Push 1
    NewString "bgm"
    NewString ""
    Push 1
    CallHll MurrinSoundEngine.Prepare, 0
    Push 1
    Push 0
    CallHll MurrinSoundEngine.SetLoop, 0
    IntBitAnd
    Push 1
    CallHll MurrinSoundEngine.Play, 0
    IntBitAnd
    StringModulus 2
    Push 1
    NewString "click"
    NewString ""
    CallHll MurrinSoundEngine.PlayMulti, 0
    StringModulus 2
    CallFunc log_line

    ; ---- what the last run saved
    NewString "demo.sav"
    CallHll system.FileExists, 0
    IfZero first_run
    NewString "TovarDemo"
    NewString "demo.sav"
    NewString "save"
    PushLocalPage
    Push 0
    CallHll system.SerializeLoad, 0
    IfZero load_failed
    NewString "loaded demo.sav: %d values; runs so far: %d"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc log_line
    Jump play
load_failed:
    NewString "demo.sav could not be loaded: starting afresh"
    CallFunc say
    PushGlobalPage
    Push 0
    Push 0
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    CallHll Array.Free, 0
    Jump new_motto
first_run:
    NewString "no saved game yet: this is the first run"
    CallFunc log_line
new_motto:
    PushGlobalPage
    Push 2
    NewString "the quick brown fox jumps over the lazy dog"
    StringAssign
    PageDec

play:
    PushGlobalPage
    Push 0
    VariableInc
    NewString "run %d begins"
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc log_line

    ; ---- numbers: fib(20) by iteration, then the Math library
    PushLocalPage
    Push 2
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 3
    Push 1
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
fib_next:
    PushLocalPage
    Push 1
    Ref 1
    Push 20
    IntLess
    IfZero fib_done
    PushLocalPage
    Push 4
    PushLocalPage
    Push 2
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    IntPlus
    Assign 1
    Pop
    PushLocalPage
    Push 2
    PushLocalPage
    Push 3
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 3
    PushLocalPage
    Push 4
    Ref 1
    Assign 1
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump fib_next
fib_done:
    NewString "numbers: fib(20) = %d, sqrt(2) = %.4f, 2^10 = %d, clamp(42, 0, 9) = %d"
    PushLocalPage
    Push 2
    Ref 1
    StringModulus 2
    Push 2.0
    CallHll Math.Sqrt, 0
    StringModulus 3
    Push 2.0
    Push 10.0
    CallHll Math.Pow, 0
    CallHll Math.NearestInt, 0
    StringModulus 2
    Push 42
    Push 0
    Push 9
    CallHll Math.ClampInt, 0
    StringModulus 2
    CallFunc log_line

    ; ---- a die seeded from the run number: run n always throws the same.
    ; Close seeds give close first draws, so the number is spread first.
    PushGlobalPage
    Push 0
    Ref 1
    Push 0x9E3779B1
    IntMultiplies
    CallHll Math.SeedMTRand, 0
    PushLocalPage
    Push 6
    CallHll Math.MTRand, 0
    Push 6
    IntModulus
    Push 1
    IntPlus
    Assign 1
    Pop
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 6
    Ref 1
    CallHll Array.PushBack, 0
    ; Every throw so far joined into one line, and the best of them.
    PushGlobalPage
    Push 5
    NewString ""
    StringAssign
    PageDec
    PushLocalPage
    Push 7
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
throws_next:
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    ArrayNumof
    IntLess
    IfZero throws_done
    PushGlobalPage
    Push 5
    NewString " %d"
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    StringModulus 2
    StringPlusAssign
    PageDec
    PushLocalPage
    Push 7
    PushLocalPage
    Push 7
    Ref 1
    PushGlobalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    CallHll Math.MaxInt, 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump throws_next
throws_done:
    NewString "dice: this run throws %d; all throws:%s; best %d"
    PushLocalPage
    Push 6
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 5
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushLocalPage
    Push 7
    Ref 1
    StringModulus 2
    CallFunc log_line

    ; ---- strings: the motto cut into words
    PushGlobalPage
    Push 3
    PushGlobalPage
    Push 2
    Ref 1
    NewString " "
    Push 0
    CallHll String.Split, 0
    ArrayAssign
    PageDec
    NewString "strings: \"%s\" has %d words; loud: \"%s\""
    PushGlobalPage
    Push 2
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    PushGlobalPage
    Push 3
    Ref 1
    ArrayNumof
    StringModulus 2
    PushGlobalPage
    Push 2
    Ref 1
    CallHll String.ToUpper, 0
    StringModulus 4
    CallFunc log_line

    ; ---- a hash map from each word to where it first appears
    PushLocalPage
    Push 5
    CallHll HashMap.Create, 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
words_next:
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 3
    Ref 1
    ArrayNumof
    IntLess
    IfZero words_done
    ; Set keeps a value already there: a repeated word keeps its first place.
    PushLocalPage
    Push 5
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    CallFunc word
    PushLocalPage
    Push 1
    Ref 1
    CallHll HashMap.Set, 0
    Pop
    PushLocalPage
    Push 1
    VariableInc
    Jump words_next
words_done:
    PushLocalPage
    Push 5
    Ref 1
    NewString "fox"
    PushLocalPage
    Push 6
    CallHll HashMap.Get, 0
    Pop
    NewString "hash map: %d distinct words of %d; \"fox\" is word %d"
    PushLocalPage
    Push 5
    Ref 1
    CallHll HashMap.Count, 0
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    ArrayNumof
    StringModulus 2
    PushLocalPage
    Push 6
    Ref 1
    StringModulus 2
    CallFunc log_line
    PushLocalPage
    Push 5
    Ref 1
    CallHll HashMap.Delete, 0

    ; ---- the game's archive
    Push 1
    NewString "Demo.qpk"
    CallHll QPKFactory.OpenArchiveFile, 0
    IfZero no_archive
    Push 1
    NewString "scene"
    PushGlobalPage
    Push 4
    Ref 1
    CallHll QPKFactory.FindEntriesByPrefixToArray, 0
    PushGlobalPage
    Push 5
    NewString ""
    StringAssign
    PageDec
    PushLocalPage
    Push 1
    Push 0
    Assign 1
    Pop
found_next:
    PushLocalPage
    Push 1
    Ref 1
    PushGlobalPage
    Push 4
    Ref 1
    ArrayNumof
    IntLess
    IfZero found_done
    PushGlobalPage
    Push 5
    NewString " "
    PushGlobalPage
    Push 4
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    Ref 1
    Duplicate 1
    PageInc
    StringPlus
    StringPlusAssign
    PageDec
    PushLocalPage
    Push 1
    VariableInc
    Jump found_next
found_done:
    NewString "archive: Demo.qpk holds %d entries; scenes:%s"
    Push 1
    CallHll QPKFactory.GetArchiveEntryCount, 0
    StringModulus 2
    PushGlobalPage
    Push 5
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallFunc log_line
    Jump save
no_archive:
    NewString "archive: Demo.qpk is missing"
    CallFunc say

    ; ---- the group saved for the next run
save:
    NewString "TovarDemo"
    NewString "demo.sav"
    NewString "save"
    PushLocalPage
    Push 0
    CallHll system.SerializeSave, 0
    IfZero save_failed
    NewString "saved run %d in demo.sav (%d values)"
    PushGlobalPage
    Push 0
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    CallFunc log_line
    ; The music a little longer, then a second click as it fades out.
    Push 1500
    CallHll system.Sleep, 0
    Push 1
    NewString "click"
    NewString ""
    CallHll MurrinSoundEngine.PlayMulti, 0
    Pop
    Push 1
    Push 1000
    Push 0
    Push 1
    Push 5
    CallHll MurrinSoundEngine.Fade, 0
    Pop
    Push 1000
    CallHll system.Sleep, 0
    NewString "Tovar demo: the end"
    CallFunc log_line
    Push 0
    CallHll system.Exit, 0
    Push 0
    Return
save_failed:
    NewString "demo.sav could not be saved"
    CallFunc say
    Push 1
    CallHll system.Exit, 0
    Push 1
    Return
end

; ---- helpers

; words[i] with a reference of its own, as a string argument takes one.
function string word(int i)
    PushGlobalPage
    Push 3
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Duplicate 1
    PageInc
    Return
end

.include "../tools/ain/include/log_line.inc.asm"
.include "../tools/ain/include/say.inc.asm"
