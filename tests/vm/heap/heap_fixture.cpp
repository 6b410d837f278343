/*
 * Builds code file records for the heap tests and stands in for the script machine and the message
 * box. AddStruct and AddFunction append a record, index it by name or signature and return its
 * position, which types and pages use as its number. The hook answers calls into script code, and
 * the notice capture swaps the dialog back end while it lives.
 */
#include "vm/heap/heap_fixture.h"

#include "vm/heap/page.h"
#include "vm/heap/string_page.h"

namespace heaptest {

using vant3vm::CObjType;

CObjType T(int32_t code, int32_t index) {
    CObjType type(code);
    type.index = index;
    return type;
}

// The outer type takes the inner one's index too, so an array of struct 2 carries the 2 both
// itself and in its subtype.
CObjType Sub(int32_t code, const CObjType& inner) {
    CObjType type(code);
    type.index = inner.index;
    type.subTypes.push_back(inner);
    return type;
}

bool CFakeScriptHook::RunMethod(int32_t function, int32_t thisPage) {
    // Recorded before the callback runs, so failing calls are kept and nested ones follow their
    // caller.
    calls.emplace_back(function, thisPage);
    const auto found = methods.find(function);
    return found == methods.end() || found->second(thisPage);
}

namespace {

// Makes one variable a member and adds nothing: the caller lists the void placeholders behind a
// reference or optional.
std::vector<vant3vm::SVariable> Variables(const std::vector<SMember>& members) {
    std::vector<vant3vm::SVariable> variables;
    for (const SMember& member : members) {
        vant3vm::SVariable variable;
        variable.name = member.name;
        variable.type = member.type;
        variables.push_back(variable);
    }
    return variables;
}

}  // namespace

CHeapFixture::CHeapFixture() { vant3vm::CAinFile::SetCurrent(&file); }

int32_t CHeapFixture::AddStruct(const std::string& name, const std::vector<SMember>& members, int32_t constructor,
                                int32_t destructor, std::vector<int32_t> vtable) {
    vant3vm::SStruct record;
    record.name = name;
    record.constructor = constructor;
    record.destructor = destructor;
    record.members = Variables(members);
    record.vtable = std::move(vtable);
    const auto number = static_cast<int32_t>(file.structs.size());
    file.structs.push_back(std::move(record));
    file.structsByName[name] = number;
    return number;
}

int32_t CHeapFixture::AddFunction(const std::string& name, const std::vector<SMember>& variables, bool isClosure) {
    vant3vm::SFunction function;
    function.name = name;
    function.variables = Variables(variables);
    function.variableCount = static_cast<int32_t>(variables.size());
    function.isClosure = isClosure;
    const auto number = static_cast<int32_t>(file.functions.size());
    function.number = number;
    // Formatted once the name and variables are set, and indexed before the move below empties the
    // record.
    function.signature = file.FormatSignature(function);
    file.functionsBySignature[function.signature] = number;
    file.functions.push_back(std::move(function));
    return number;
}

void CHeapFixture::SetGlobals(const std::vector<SMember>& globals) { file.globals = Variables(globals); }

// Struct numbers are written out, so this needs a fixture without structs: S becomes 0, Node 1 and
// Tree 2, whose array type names 2 again.
void CHeapFixture::AddSampleTables() {
    using namespace vant3vm;
    const int32_t method = AddFunction("S@m", {{"x", T(kTypeInt)}});
    AddFunction("F", {{"s", T(kTypeString)}, {"r", T(kTypeRefInt)}, {"", T(kTypeVoid)}});
    AddFunction("C", {}, true);
    AddStruct("S",
              {{"t", T(kTypeString)},
               {"n", T(kTypeInt)},
               {"d", T(kTypeDelegate, 0)},
               {"a", Sub(kTypeArray, T(kTypeInt))},
               {"o", Sub(kTypeOptional, T(kTypeString))},
               {"", T(kTypeVoid)},
               {"r", T(kTypeRefInt)},
               {"", T(kTypeVoid)}},
              -1, -1, {method});
    AddStruct("Node", {{"value", T(kTypeStruct, 0)}, {"items", Sub(kTypeArray, T(kTypeStruct, 0))}});
    // Holds itself through an array, as trees and lists of a script do.
    AddStruct("Tree", {{"children", Sub(kTypeArray, T(kTypeStruct, 2))}});
    SFunction delegateType;
    delegateType.name = std::string("D");
    file.functionTypes.push_back(std::move(delegateType));
    SetGlobals({{"g", T(kTypeInt)}, {"h", T(kTypeString)}, {"node", T(kTypeStruct, 1)}});
}

// A string page with a null text pointer reads like a missing page; an empty text gives an empty
// string.
std::string CHeapFixture::Text(int32_t page) const {
    const vant3vm::CStringPage* text = table.GetStringPage(page);
    return text && text->Get() ? std::string(text->Get()) : std::string("<none>");
}

// A missing page counts as 0, so a test can check a released number without a lookup.
int32_t CHeapFixture::RefCount(int32_t page) const {
    const vant3vm::CPage* found = table.GetPage(page);
    return found ? found->GetRefCount() : 0;
}

CNoticeCapture::CNoticeCapture() { platform::SetDialogBackend(&m_dialogs); }

// Restores no earlier back end, so captures must not be nested: the inner one's end would cut off
// the outer.
CNoticeCapture::~CNoticeCapture() { platform::SetDialogBackend(nullptr); }

// Compares whole texts, so a message with values filled in would not match its unfilled text.
int CNoticeCapture::Count(messages::Id id) const {
    const std::string text = messages::Utf8Text(id);
    int count = 0;
    for (const auto& shown : m_dialogs.ShownMessageBoxes())
        if (shown.request.text == text) ++count;
    return count;
}

}  // namespace heaptest
