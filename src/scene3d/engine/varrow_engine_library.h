// The VarrowEngine library: the script's way into the 3D engine. Every
// function is a row of one table (varrow_engine_rows.inc): its argument
// kinds, its result kind, the value it answers for a missing plug-in or
// instance, and the group whose handler serves it. A call is one table
// lookup; the handler reads its arguments by position through the call
// record, and a result it leaves unwritten is the row's missing value, so a
// handler that finds no plug-in or instance simply returns, writing no
// reference argument. A group without a handler answers the invalid value.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vant3vm {
struct SVMValue;
struct SHLLArg;
}  // namespace vant3vm

namespace varrowengine {

inline constexpr uint32_t kVarrowFunctionCount = 248;

enum class EVarrowResult : uint8_t { None, Int, Float, Bool, String, StringArray };

enum class EVarrowGroup : uint8_t {
    // The engine, plug-ins, instance slots and loading, light parameters,
    // the histogram, definition texts, FBX.
    Engine,
    // One instance's properties, motions, links, bones and debug lines.
    Instance,
    // Bone settings, bone shapes and poly-data queries.
    Bones,
    // The scene's camera, shadow and render settings.
    Scene,
    // Picking, collision, routes and particle emitters.
    Queries,
    Count
};

struct SVarrowFunctionRow {
    uint32_t index;
    const char* name;
    // One letter an argument: I int, F float, B bool, S string, i int
    // reference, f float reference, b bool reference, s string variable,
    // A int array, R float array, T string array.
    const char* kinds;
    EVarrowResult result;
    // What an int or float row answers for a missing plug-in or instance.
    float missing;
    EVarrowGroup group;
};

// Null at and past kVarrowFunctionCount.
const SVarrowFunctionRow* GetVarrowFunctionRow(uint32_t index);
bool IsVarrowGroupServed(EVarrowGroup group);

// The library's dispatcher (HLLDispatcher).
void VarrowEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
// Serves "VarrowEngine" with the dispatcher from now on.
void RegisterVarrowEngineLibrary();

// The library's declarations in the assembler's syntax ("library
// VarrowEngine" ... "end"), one line a row in index order.
const char* VarrowEngineDeclarations();

}  // namespace varrowengine
