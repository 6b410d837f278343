// The PartsEngine library: the script's way into the parts engine. Every
// function is a row of one table (parts_engine_rows.inc): its argument kinds,
// its result kind and the group whose handler serves it. The dispatcher reads
// nothing by itself; a handler reads its arguments by position through the
// call record, and whatever result it leaves unwritten is the neutral value
// of the row's kind. Rows of groups whose modules have not landed answer the
// invalid value. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vant3vm {
struct SVMValue;
struct SHLLArg;
}  // namespace vant3vm

namespace partsengine {

inline constexpr uint32_t kPartsFunctionCount = 868;

enum class EPartsResult : uint8_t { None, Int, Float, String, Bool };

// What a call does to what a frame draws (see parts_engine_rows.inc).
enum class EPartsAccess : uint8_t { Read, Write, WriteHeld };

// One group a family of functions; its handler serves every row of it.
enum class EPartsGroup : uint8_t {
    Engine,
    Activity,
    Message,
    Identity,
    Geometry,
    Appearance,
    Drawing,
    Tree,
    Behaviour,
    Motion,
    Button,
    Scrollbar,
    TextBox,
    ListBox,
    LayoutBox,
    MessageWindow,
    PartsCG,
    PartsText,
    PartsGauge,
    PartsFlat,
    PartsConstruction,
    PartsCommon,
    SpinBox,
    SliderBar,
    PanelForm,
    FormGroup,
    SystemScene,
    Count
};

struct SPartsFunctionRow {
    uint32_t index;
    const char* name;
    // One letter an argument: I int, B bool, F float, S string, i int
    // reference, b bool reference, f float reference, s string variable,
    // A array, D delegate.
    const char* kinds;
    EPartsResult result;
    EPartsGroup group;
    EPartsAccess access;
    // Blank-separated, one an argument.
    const char* argumentNames;
};

// Null at and past kPartsFunctionCount.
const SPartsFunctionRow* GetPartsFunctionRow(uint32_t index);
// Whether the group's handler is built; the rows of the others answer the
// invalid value.
bool IsPartsGroupServed(EPartsGroup group);

// The library's dispatcher (HLLDispatcher).
void PartsEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
// Serves "PartsEngine" with the dispatcher from now on.
void RegisterPartsEngineLibrary();

// The library's declarations in the assembler's syntax ("library PartsEngine"
// ... "end"), one line a row in index order.
const char* PartsEngineDeclarations();

}  // namespace partsengine
