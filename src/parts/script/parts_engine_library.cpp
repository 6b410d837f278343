/*
 * Carries a script call, given as an index and an argument array, to the handler of its function's
 * group. The index picks a row of the table, the row's group picks the handler, and the handler
 * works on an SPartsCall record filled here. Handlers come back through that record's lookups to
 * reach components and views, and through the text property helpers. Once the handler returns, the
 * dispatcher marks the drawn picture changed where the row asks for it and fills in a result left
 * unwritten. The declarations text is made from the same rows, so it follows the table.
 */
#include "parts/script/parts_engine_library.h"

#include <array>
#include <bitset>
#include <cstring>
#include <string>

#include "cg/text/text_property.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_engine.h"
#include "parts/script/parts_call.h"
#include "parts/script/parts_sprite_adapters.h"
#include "parts/sprites/parts_view.h"
#include "vm/library_binding.h"

namespace partsengine {

namespace {

// Shapes one line of the included list into a row: the name becomes a string, and the result,
// group and access are written there as bare enumerators. It is undefined again right after the
// table.
#define PARTS_ROW(index, name, kinds, result, group, access, names) \
    {index, #name, kinds, EPartsResult::result, EPartsGroup::group, EPartsAccess::access, names},
constexpr SPartsFunctionRow kRows[] = {
#include "parts/script/parts_engine_rows.inc"
};
#undef PARTS_ROW
// A row added or removed without changing kPartsFunctionCount stops the build here.
static_assert(std::size(kRows) == kPartsFunctionCount);

// With the size check above, this is what lets kRows[index] serve as the lookup without a search.
// A row with index 4 standing at position 3 would fail the build.
constexpr bool RowsInOrder() {
    for (uint32_t i = 0; i < kPartsFunctionCount; ++i)
        if (kRows[i].index != i) return false;
    return true;
}
static_assert(RowsInOrder(), "the rows must be listed in index order, one per index");

using Handler = void (*)(SPartsCall&);

// Null for the groups whose modules have not landed.
constexpr std::array<Handler, size_t(EPartsGroup::Count)> MakeHandlers() {
    // Starts with all entries null and is filled by enumerator, so the order of the lines below is
    // free. A group added to the enum stays null, and its rows answer the invalid value, until it
    // gets a line here.
    std::array<Handler, size_t(EPartsGroup::Count)> handlers{};
    handlers[size_t(EPartsGroup::Engine)] = &HandleEngine;
    handlers[size_t(EPartsGroup::Activity)] = &HandleActivity;
    handlers[size_t(EPartsGroup::Message)] = &HandleMessage;
    handlers[size_t(EPartsGroup::Identity)] = &HandleIdentity;
    handlers[size_t(EPartsGroup::Geometry)] = &HandleGeometry;
    handlers[size_t(EPartsGroup::Appearance)] = &HandleAppearance;
    handlers[size_t(EPartsGroup::Drawing)] = &HandleDrawing;
    handlers[size_t(EPartsGroup::Tree)] = &HandleTree;
    handlers[size_t(EPartsGroup::Behaviour)] = &HandleBehaviour;
    handlers[size_t(EPartsGroup::Motion)] = &HandleMotion;
    handlers[size_t(EPartsGroup::Button)] = &HandleButton;
    handlers[size_t(EPartsGroup::PartsCG)] = &HandlePartsCG;
    handlers[size_t(EPartsGroup::PartsText)] = &HandlePartsText;
    handlers[size_t(EPartsGroup::Scrollbar)] = &HandleScrollbar;
    handlers[size_t(EPartsGroup::SpinBox)] = &HandleSpinBox;
    handlers[size_t(EPartsGroup::SliderBar)] = &HandleSliderBar;
    handlers[size_t(EPartsGroup::PanelForm)] = &HandlePanelForm;
    handlers[size_t(EPartsGroup::FormGroup)] = &HandleFormGroup;
    handlers[size_t(EPartsGroup::TextBox)] = &HandleTextBox;
    handlers[size_t(EPartsGroup::MessageWindow)] = &HandleMessageWindow;
    handlers[size_t(EPartsGroup::ListBox)] = &HandleListBox;
    handlers[size_t(EPartsGroup::LayoutBox)] = &HandleLayoutBox;
    handlers[size_t(EPartsGroup::PartsGauge)] = &HandlePartsGauge;
    handlers[size_t(EPartsGroup::PartsFlat)] = &HandlePartsFlat;
    handlers[size_t(EPartsGroup::PartsConstruction)] = &HandlePartsConstruction;
    handlers[size_t(EPartsGroup::PartsCommon)] = &HandlePartsCommon;
    handlers[size_t(EPartsGroup::SystemScene)] = &HandleSystemScene;
    return handlers;
}
constexpr std::array<Handler, size_t(EPartsGroup::Count)> kHandlers = MakeHandlers();

// Gives a call its default answer: 0, 0.0, false or an empty string, after the row's result kind.
// The dispatcher uses it when a handler returned early or did not run for want of an engine.
void WriteNeutral(SPartsCall& call) {
    switch (call.row->result) {
    case EPartsResult::None: call.ReturnNone(); return;
    case EPartsResult::Int: call.ReturnInt(0); return;
    case EPartsResult::Float: call.ReturnFloat(0.0f); return;
    case EPartsResult::Bool: call.ReturnBool(false); return;
    case EPartsResult::String: call.ReturnString(std::string()); return;
    }
}

const char* TypeOfKind(char kind) {
    switch (kind) {
    case 'I': return "int";
    case 'B': return "bool";
    case 'F': return "float";
    case 'S': return "string";
    case 'i': return "ref int";
    case 'b': return "ref bool";
    case 'f': return "ref float";
    case 's': return "ref string";
    case 'A': return "ref array<int>";
    default: return "ref int";
    }
}

const char* TypeOfResult(EPartsResult result) {
    switch (result) {
    case EPartsResult::None: return "void";
    case EPartsResult::Int: return "int";
    case EPartsResult::Float: return "float";
    case EPartsResult::String: return "string";
    case EPartsResult::Bool: return "bool";
    }
    // The enumerators have all returned above; this covers a value outside the enum.
    return "void";
}

// One bit a function, set once its refused state has been logged, so a script repeating the call
// each frame does not flood the log.
std::bitset<kPartsFunctionCount> g_refusedStateLogged;

}  // namespace

const SPartsFunctionRow* GetPartsFunctionRow(uint32_t index) {
    return index < kPartsFunctionCount ? &kRows[index] : nullptr;
}

// The range test also turns away Count, which is one past the last handler.
bool IsPartsGroupServed(EPartsGroup group) {
    return size_t(group) < kHandlers.size() && kHandlers[size_t(group)] != nullptr;
}

// The index is compared first because the bitset's test throws past its end. After a line for
// state 4, a call of the same function with state 7 logs nothing, as the bit belongs to the
// function and not to the state.
void LogRefusedState(uint32_t index, int32_t state) {
    if (index >= kPartsFunctionCount || g_refusedStateLogged.test(index)) return;
    g_refusedStateLogged.set(index);
    WriteLogString(common::Format("PartsEngine.%s: state %d is not one of 0 to 3; the call does nothing\n",
                                  kRows[index].name, state));
}

void ForgetRefusedStatesForTest() { g_refusedStateLogged.reset(); }

// The pointer is borrowed from the engine's smart pointer and keeps nothing alive, so it should
// not be held beyond the call. Numbers below 1 give null without asking the engine.
CGUIComponent* SPartsCall::Component(int32_t number) const {
    if (!engine || number < 1) return nullptr;
    return engine->GetComponent(number).get();
}

// Differs from Component in going through FindComponent; the checks and the borrowed pointer are
// the same.
CGUIComponent* SPartsCall::Existing(int32_t number) const {
    if (!engine || number < 1) return nullptr;
    return engine->FindComponent(number).get();
}

CGUIPartsView* SPartsCall::PartsView(int32_t number) const {
    if (!engine || number < 1) return nullptr;
    CGUIView* view = engine->GetPartsViewByNumber(number);
    // The type test is what makes the static_cast valid: a view of another type gives null instead
    // of being read as a parts view.
    return view && view->GetViewType() == 18 ? static_cast<CGUIPartsView*>(view) : nullptr;
}

// The script's order is not the constructor's. Arguments 1 to 5 are type, size and colour, 6 is
// the bold weight, 7 to 9 the edge colour and 10 the edge weight, while the constructor wants both
// weights ahead of the edge colour.
textsurface::CTextSurfaceProperty PropertyArgs(const SPartsCall& call) {
    return textsurface::CTextSurfaceProperty(call.Int(1), call.Int(2), call.Int(3), call.Int(4), call.Int(5),
                                             call.Float(6), call.Float(10), call.Int(7), call.Int(8), call.Int(9));
}

// Checks the positions WriteProperty fills, 6 and 10 as floats and the rest as ints, so a caller
// can refuse the call before a part of the property is written.
bool AllPropertyReferences(const SPartsCall& call) {
    for (size_t i = 1; i <= 10; ++i)
        if ((i == 6 || i == 10) ? call.FloatRef(i) == nullptr : call.IntRef(i) == nullptr) return false;
    return true;
}

void WriteProperty(const SPartsCall& call, const textsurface::CTextSurfaceProperty& property) {
    WriteRef(call.IntRef(1), property.GetFontType());
    WriteRef(call.IntRef(2), property.GetSize());
    WriteRef(call.IntRef(3), property.GetColor().r);
    WriteRef(call.IntRef(4), property.GetColor().g);
    WriteRef(call.IntRef(5), property.GetColor().b);
    WriteRef(call.FloatRef(6), property.GetBoldWeight());
    WriteRef(call.IntRef(7), property.GetEdgeColor().r);
    WriteRef(call.IntRef(8), property.GetEdgeColor().g);
    WriteRef(call.IntRef(9), property.GetEdgeColor().b);
    WriteRef(call.FloatRef(10), property.GetEdgeWeight());
}

// The state is the last argument, found from the length of the kinds: "ISI" has three letters, so
// it is Int(2). The row must therefore have at least one argument. The state is stored in the
// caller's variable even when it is refused, so test the returned pointer before using it.
CGUIPartsView* SPartsCall::StateView(int32_t& state) const {
    state = Int(std::strlen(row->kinds) - 1);
    if (state < 0 || state > 3) {
        LogRefusedState(index, state);
        return nullptr;
    }
    return PartsView(Int(0));
}

void PartsEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    // Without a place for the answer the call is dropped whole, and the handler does not run.
    if (result == nullptr) return;
    // Unsigned: every negative index lies past the table too.
    if (index >= kPartsFunctionCount) {
        result->SetInvalid();
        return;
    }
    const SPartsFunctionRow& row = kRows[index];
    const Handler handler = kHandlers[size_t(row.group)];
    if (handler == nullptr) {
        result->SetInvalid();
        return;
    }
    SPartsCall call;
    call.result = result;
    call.args = args;
    call.row = &row;
    call.engine = GetPartsEngine();
    call.index = index;
    // Without an engine (before the first start) every function is neutral.
    if (call.engine) {
        handler(call);
        // Decided by the row alone, after the handler is done: a WriteHeld call marks the change
        // even if the handler refused its arguments.
        if (row.access == EPartsAccess::WriteHeld) MarkDrawnChanged();
    }
    if (!call.written) WriteNeutral(call);
}

void RegisterPartsEngineLibrary() {
    // Installed ahead of the registration, so the accessors are in place before a script call can
    // arrive through the dispatcher.
    InstallSpriteAccessors();
    static_cast<void>(hllbinder::RegisterDispatcher("PartsEngine", &PartsEngineDispatch));
}

const char* PartsEngineDeclarations() {
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid and later calls cost nothing.
    static const std::string text = [] {
        std::string out = "library PartsEngine\n";
        for (const SPartsFunctionRow& row : kRows) {
            out += "    function ";
            out += TypeOfResult(row.result);
            out += ' ';
            out += row.name;
            out += '(';
            const std::string names = row.argumentNames;
            size_t at = 0;
            // Walks the kinds and the names side by side: kinds "IS" with names "number text" give
            // "int number, string text". The last name has no blank after it and takes the rest of
            // the string. Should the names run out, the position rests at the end of the string,
            // where substr still yields an empty name instead of throwing.
            for (const char* kind = row.kinds; *kind; ++kind) {
                if (kind != row.kinds) out += ", ";
                const size_t end = names.find(' ', at);
                out += TypeOfKind(*kind);
                out += ' ';
                out += names.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? names.size() : end + 1;
            }
            out += ")\n";
        }
        out += "end\n";
        return out;
    }();
    return text.c_str();
}

}  // namespace partsengine
