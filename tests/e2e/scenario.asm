; The end-to-end scenario: one program that uses the value libraries, an
; archive, serialize files, a resume image, a native module and a
; continuable error, run by vmrun in log mode. Every line it reports goes
; through say(); checks are silent when right (check, check_text).
;
; The first run saves a resume image under "<memory>ダンプ文件_メモリ"; each
; script error afterwards (the continuable one, the end of main) copies it to
; the save folder as "ダンプ文件_メモリ.asd". A later run that finds that file
; loads it first and goes on right after the first run's save call, where
; the save's result reads 0.
;
; Globals 0-3 form the object group "data" that the serialize file holds.
; The end of main lets the globals go from the last to the first, so gst,
; the first, goes last: its destructor reports the pages still live then
; (the global page, gst's own page and name, the destructor's local page
; and the text being built).

struct S
    constructor S@0
    destructor S@1
    member string name key "name"
    member int size key "size"
end

; Global slots 0 to 6.
global S gst key "gst" group data
global int gi key "gi" group data
global string gs key "gs" group data
global array<int> ga key "ga" group data
global array<string> parts
global array<string> found
global array<int> packed

; A library's functions are numbered by their place in its list: each list
; runs at least up to the last function the program calls.

.include "../../tools/ain/include/system_library.inc.asm"

.include "../../tools/ain/include/string_library.inc.asm"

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
    function void PushBack2(ref array<int>, int)
    function void PopBack(ref array<int>)
    function ref int EmplaceBack(ref array<int>)
    function void Append(ref array<int>, ref array<int>)
    function void Append2(ref array<int>, ref array<int>)
    function void Insert(ref array<int>, int, int)
    function bool Erase(ref array<int>, int, int)
    function bool EraseFirstIf(ref array<int>, type(95, -1))
    function bool EraseValues(ref array<int>, ref array<int>)
    function bool EraseIf(ref array<int>, type(95, -1))
    function ref array<int> KeepIf(ref array<int>, type(95, -1))
    function int Count(ref array<int>)
    function int CountIf(ref array<int>, type(95, -1))
    function int Count2(ref array<int>)
    function int CountIf2(ref array<int>, type(95, -1))
    function bool Empty(ref array<int>)
    function bool AllOf(ref array<int>, type(95, -1))
    function bool NotEmpty(ref array<int>)
    function bool AnyOf(ref array<int>, type(95, -1))
    function int FillAll(ref array<int>, int)
    function int Fill(ref array<int>, int, int, int)
    function int CopyFrom(ref array<int>, ref array<int>)
    function int CopyFromAt(ref array<int>, int, ref array<int>)
    function int CopyRangeFrom(ref array<int>, ref array<int>, int, int)
    function int Copy(ref array<int>, int, ref array<int>, int, int)
    function ref array<int> SortBy(ref array<int>, type(95, -1))
    function ref array<int> Sort(ref array<int>)
    function ref array<int> Sort2(ref array<int>)
    function ref array<int> SortDescending(ref array<int>)
    function ref array<int> QuickSort(ref array<int>)
    function ref array<int> QuickSortBy(ref array<int>, type(95, -1))
    function bool Equals(ref array<int>, ref array<int>)
    function bool EqualsBy(ref array<int>, ref array<int>, type(95, -1))
    function int IndexOf(ref array<int>, int)
    function int LastIndexOf(ref array<int>, int)
    function int IndexOfRange(ref array<int>, int, int, int)
    function int LastIndexOfRange(ref array<int>, int, int, int)
    function int FindIndexIf(ref array<int>, type(95, -1))
    function int FindLastIndexIf(ref array<int>, type(95, -1))
    function int FindIndexIfRange(ref array<int>, int, int, type(95, -1))
    function int FindLastIndexIfRange(ref array<int>, int, int, type(95, -1))
    function int LowerBound(ref array<int>, int)
    function int LowerBoundBy(ref array<int>, type(95, -1))
    function int UpperBound(ref array<int>, int)
    function int UpperBoundBy(ref array<int>, type(95, -1))
    function int BinarySearch(ref array<int>, int)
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
    function array<string> Keys(int map)
    function array<int> Values(int map)
    function bool SaveToArray(ref array<int> packed)
    function bool LoadFromArray(ref array<int> packed)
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
end

library Vant3VM
    function bool GetGlobalFunctionNames(ref array<string> names)
    function bool StartProfiling()
    function bool StopProfiling()
    function int CountPages()
end

; The test module, loaded by vmrun --load.
library tovar_testdll
    function int AddInts(int a, int b)
end

; ---- the global constructor: the page-holding globals get their pages

function void "0"()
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
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 6
    Push 0
    ArrayAlloc 1
    Pop
    PushGlobalPage
    Push 0
    NewStruct S, -1
    Assign 1
    Pop
    Return
end

; ---- main

function int main()
    var int pages
    var int map
    var int value
    var int index
    var int saved
    var int loaded
    ; A dump left by an earlier run is taken up where that run saved it.
    NewString "ダンプ文件_メモリ.asd"
    CallHll system.FileExists, 0
    IfZero fresh
    NewString "scenario"
    NewString "ダンプ文件_メモリ.asd"
    CallHll system.ResumeLoad, 0
    ; Reached only when the image was refused.
    NewString "the dump was not loaded"
    CallFunc say
    Push 0
    Return
fresh:
    PushLocalPage
    Push 0
    CallHll Vant3VM.CountPages, 0
    Assign 1
    Pop

    ; ---- strings
    PushGlobalPage
    Push 1
    Push 1234
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    NewString "fig,apple,pear,fig"
    StringAssign
    PageDec
    PushGlobalPage
    Push 2
    PushGlobalPage
    Push 2
    Ref 1
    NewString "fig"
    NewString "plum"
    CallHll String.Replace, 0
    StringAssign
    PageDec
    PushGlobalPage
    Push 4
    PushGlobalPage
    Push 2
    Ref 1
    NewString ","
    Push 0
    CallHll String.Split, 0
    ArrayAssign
    PageDec
    NewString "words: %d in \"%s\""
    PushGlobalPage
    Push 4
    Ref 1
    ArrayNumof
    StringModulus 2
    PushGlobalPage
    Push 2
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallFunc say

    ; ---- an array filled, sorted and searched
    PushGlobalPage
    Push 3
    Ref 1
    Push 42
    CallHll Array.PushBack, 0
    PushGlobalPage
    Push 3
    Ref 1
    Push 7
    CallHll Array.PushBack, 0
    PushGlobalPage
    Push 3
    Ref 1
    Push 19
    CallHll Array.PushBack, 0
    PushGlobalPage
    Push 3
    Ref 1
    Push 3
    CallHll Array.PushBack, 0
    PushGlobalPage
    Push 3
    Ref 1
    Push 25
    CallHll Array.PushBack, 0
    PushGlobalPage
    Push 3
    Ref 1
    CallHll Array.Sort, 0
    PageDec
    PushLocalPage
    Push 3
    PushGlobalPage
    Push 3
    Ref 1
    Push 19
    CallHll Array.BinarySearch, 0
    Assign 1
    Pop
    NewString "sorted: %d to %d, 19 at %d"
    PushGlobalPage
    Push 3
    Ref 1
    Push 0
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 3
    Ref 1
    Push 4
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 3
    Ref 1
    StringModulus 2
    CallFunc say

    ; ---- words counted in a hash map, which is then packed into ints
    PushLocalPage
    Push 1
    CallHll HashMap.Create, 0
    Assign 1
    Pop
    PushLocalPage
    Push 3
    Push 0
    Assign 1
    Pop
count_next:
    PushLocalPage
    Push 3
    Ref 1
    PushGlobalPage
    Push 4
    Ref 1
    ArrayNumof
    IntLess
    IfZero count_done
    PushLocalPage
    Push 2
    Push 0
    Assign 1
    Pop
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    CallFunc word
    PushLocalPage
    Push 2
    CallHll HashMap.Get, 0
    Pop
    ; Set keeps a value already there: the old count goes first.
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    CallFunc word
    CallHll HashMap.Erase, 0
    PushLocalPage
    Push 1
    Ref 1
    PushLocalPage
    Push 3
    Ref 1
    CallFunc word
    PushLocalPage
    Push 2
    Ref 1
    Push 1
    IntPlus
    CallHll HashMap.Set, 0
    Pop
    PushLocalPage
    Push 3
    VariableInc
    Jump count_next
count_done:
    PushGlobalPage
    Push 6
    Ref 1
    CallHll HashMap.SaveToArray, 0
    Push 1
    Push 1
    CallFunc check
    ; The packed list comes back whole.
    PushGlobalPage
    Push 6
    Ref 1
    CallHll HashMap.LoadFromArray, 0
    Push 1
    Push 2
    CallFunc check
    PushLocalPage
    Push 1
    Ref 1
    NewString "plum"
    PushLocalPage
    Push 2
    CallHll HashMap.Get, 0
    Push 1
    Push 3
    CallFunc check
    NewString "word counts: "
    PushLocalPage
    Push 1
    Ref 1
    CallHll HashMap.Count, 0
    ToString int
    StringPlus
    NewString " distinct, plum %d, packed into %d ints"
    StringPlus
    PushLocalPage
    Push 2
    Ref 1
    StringModulus 2
    PushGlobalPage
    Push 6
    Ref 1
    ArrayNumof
    StringModulus 2
    CallFunc say

    ; ---- the archive in slot 9
    Push 9
    NewString "Data.qpk"
    CallHll QPKFactory.OpenArchiveFile, 0
    Push 1
    Push 4
    CallFunc check
    NewString "archive: %d entries, %d hold \"cg\", the first %s"
    Push 9
    CallHll QPKFactory.GetArchiveEntryCount, 0
    StringModulus 2
    Push 9
    NewString "cg"
    CallHll QPKFactory.FindEntries, 0
    StringModulus 2
    Push 9
    Push 0
    CallHll QPKFactory.GetFoundName, 0
    StringModulus 4
    CallFunc say
    Push 9
    NewString "click"
    PushGlobalPage
    Push 5
    Ref 1
    CallHll QPKFactory.FindEntriesToArray, 0
    NewString "sounds: %d, %s"
    PushGlobalPage
    Push 5
    Ref 1
    ArrayNumof
    StringModulus 2
    PushGlobalPage
    Push 5
    Ref 1
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallFunc say

    ; ---- seeded generators
    Push 5489
    CallHll Math.SeedMTRand, 0
    NewString "random: MT %d, shift %d"
    CallHll Math.MTRand, 0
    StringModulus 2
    Push 7
    CallHll Math.SeedShiftRand, 0
    CallHll Math.ShiftRand, 0
    StringModulus 2
    CallFunc say

    ; ---- the group saved, the machine saved
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    NewString "the basket"
    StringAssign
    PageDec
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    Push 4
    Assign 1
    Pop
    NewString "scenario"
    NewString "globals.sav"
    NewString "data"
    PushLocalPage
    Push 4
    CallHll system.SerializeSave, 0
    Push 1
    Push 5
    CallFunc check
    ; The text waits on the stack while the machine is saved, and comes
    ; back with it.
    NewString "save: %d"
    CallFunc save_point
    StringModulus 2
    CallFunc say

    ; ---- the group changed, then loaded back
    PushGlobalPage
    Push 1
    Push 0
    Assign 1
    Pop
    PushGlobalPage
    Push 2
    NewString "changed"
    StringAssign
    PageDec
    PushGlobalPage
    Push 3
    Ref 1
    CallHll Array.Free, 0
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    NewString "nobody"
    StringAssign
    PageDec
    NewString "scenario"
    NewString "globals.sav"
    NewString "data"
    PushLocalPage
    Push 5
    CallHll system.SerializeLoad, 0
    Push 1
    Push 6
    CallFunc check
    PushGlobalPage
    Push 1
    Ref 1
    Push 1234
    Push 7
    CallFunc check
    PushGlobalPage
    Push 2
    Ref 1
    Duplicate 1
    PageInc
    NewString "plum,apple,pear,plum"
    Push 8
    CallFunc check_text
    PushGlobalPage
    Push 3
    Ref 1
    ArrayNumof
    Push 5
    Push 9
    CallFunc check
    PushGlobalPage
    Push 3
    Ref 1
    Push 2
    Ref 1
    Push 19
    Push 10
    CallFunc check
    PushGlobalPage
    Push 0
    Ref 1
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    NewString "the basket"
    Push 11
    CallFunc check_text
    PushGlobalPage
    Push 0
    Ref 1
    Push 1
    Ref 1
    Push 4
    Push 12
    CallFunc check
    NewString "serialize: %d saved, %d loaded back"
    PushLocalPage
    Push 4
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 5
    Ref 1
    StringModulus 2
    CallFunc say

    ; ---- the native module
    NewString "native: AddInts(40, 2) = %d"
    Push 40
    Push 2
    CallHll tovar_testdll.AddInts, 0
    StringModulus 2
    CallFunc say

    ; ---- an error the run goes on from
    NewString "a continuable error"
    CallHll system.ReportError, 0
    PageDec

    ; ---- what main made is gone again
    PushGlobalPage
    Push 4
    Ref 1
    CallHll Array.Free, 0
    PushGlobalPage
    Push 5
    Ref 1
    CallHll Array.Free, 0
    PushLocalPage
    Push 3
    CallHll Vant3VM.CountPages, 0
    Assign 1
    Pop
    PushLocalPage
    Push 3
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Push 13
    CallFunc check
    NewString "went on after the error; pages %d at the start of main, %d now"
    PushLocalPage
    Push 0
    Ref 1
    StringModulus 2
    PushLocalPage
    Push 3
    Ref 1
    StringModulus 2
    CallFunc say
    Push 0
    Return
end

; ---- helpers

; Saves the machine; 1 right after the save, 0 when a later run has loaded
; the image and goes on from here.
function int save_point()
    var int result
    NewString "scenario"
    NewString "<memory>ダンプ文件_メモリ"
    PushLocalPage
    Push 0
    CallHll system.ResumeSave, 0
    ; The changed-code run alters this word.
    Push 0
    IntPlus
    Return
end

; parts[i] with a reference of its own, as a string argument takes one.
function string word(int i)
    PushGlobalPage
    Push 4
    Ref 1
    PushLocalPage
    Push 0
    Ref 1
    Ref 1
    Duplicate 1
    PageInc
    Return
end

.include "../../tools/ain/include/say.inc.asm"

; Silent when got equals want; otherwise the assertion names the line.
function void check(int got, int want, int line)
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntEqual
    NewString "got == want"
    NewString "scenario"
    PushLocalPage
    Push 2
    Ref 1
    Assert
    Return
end

function void check_text(string got, string want, int line)
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    PushLocalPage
    Push 1
    Ref 1
    Duplicate 1
    PageInc
    StringEqual
    NewString "got == want"
    NewString "scenario"
    PushLocalPage
    Push 2
    Ref 1
    Assert
    Return
end

; The constructor gives the name its page: members of a struct with a
; constructor start without one.
function void S@0()
    PushStructPage
    Push 0
    NewString ""
    Assign 1
    Pop
    Return
end

; The destructor reports the pages still live while the globals go.
function void S@1()
    NewString "S \"%s\" destroyed, %d pages live"
    PushStructPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc
    StringModulus 4
    CallHll Vant3VM.CountPages, 0
    StringModulus 2
    CallFunc say
    Return
end

; ---- the functions every code file has

function void message(int number, int count, string text)
    Return
end

function float message::detail::GetMessageSpeedRate()
    Push 1.0
    Return
end

function void message::detail::GetReadMessageTextColor(ref int red, ref int green, ref int blue)
    Return
end
