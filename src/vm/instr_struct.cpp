// The struct, array and delegate instructions: they make such pages, copy one
// page's contents into the page a variable owns, ask arrays for their size,
// view a struct through one of its interfaces, and call every entry of a
// delegate, one entry per execution of CallDelegate.
//
// Every failure is reported under the instruction's name; the stack keeps
// the shape the opcode defines (-1 for a page not made).
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "vm/heap/array_page.h"
#include "vm/heap/delegate_page.h"
#include "vm/heap/page.h"
#include "vm/heap/struct_page.h"
#include "vm/obj_type.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

// The argument words of one call as PopWords gives them (the former top
// first). The few words most calls have need no allocation.
class CCallWords {
public:
    explicit CCallWords(uint32_t count) : m_count(count) {
        if (m_count > kInlineWords) m_heap.resize(m_count);
    }
    int32_t* Data() { return m_count > kInlineWords ? m_heap.data() : m_inline; }
    int32_t Count() const { return static_cast<int32_t>(m_count); }

private:
    static constexpr uint32_t kInlineWords = 16;
    uint32_t m_count;
    int32_t m_inline[kInlineWords] = {};
    std::vector<int32_t> m_heap;
};

// page slot source → source: an assignment to the page a variable owns.
struct SAssignment {
    int32_t page;
    int32_t slot;
    int32_t source;
};

// Takes the three words and leaves the source as the expression's value.
// False after reporting when the stack holds fewer words.
bool TakeAssignment(CStrellVM& vm, const char* name, SAssignment& out) {
    memory::CFastIntVector& stack = vm.GetValueStack();
    const uint32_t count = stack.GetCount();
    if (count < 3) {
        vm.RaiseInstructionError(name, Text(Id::VMStackUnderflow));
        return false;
    }
    int32_t* words = stack.GetData() + (count - 3);
    out = {words[0], words[1], words[2]};
    words[0] = out.source;
    (void)stack.Resize(count - 2);
    return true;
}

// The page number held by the variable; the range error when the slot is
// not one of the page's.
bool TargetOf(CStrellVM& vm, const char* name, const SAssignment& a, int32_t& target) {
    if (vm.GetPageTable().GetVariable(a.page, a.slot, target)) return true;
    vm.RaiseRangeError(name, a.page, a.slot);
    return false;
}

bool RaiseNumber(CStrellVM& vm, const char* name, Id id, int32_t number) {
    return vm.RaiseInstructionError(name, common::Format(Text(id), number));
}

const SFunction* GetDelegateType(const CAinFile& file, int32_t number) {
    if (number < 0 || static_cast<size_t>(number) >= file.functionTypes.size()) return nullptr;
    return &file.functionTypes[static_cast<size_t>(number)];
}

uint32_t ArgumentWords(const SFunction& function) {
    return static_cast<uint32_t>(std::max(function.parameterCount, 0));
}

// Whether a function can stand for a delegate type: the same return type and
// the same parameter words, each of the same type. Names and closure flags
// do not count.
bool SignatureEquals(const SFunction& function, const SFunction& type) {
    if (!function.returnType.Equals(type.returnType) || function.parameterCount != type.parameterCount) return false;
    const size_t words = ArgumentWords(type);
    if (words > function.variables.size() || words > type.variables.size()) return false;
    for (size_t i = 0; i < words; ++i) {
        if (!function.variables[i].type.Equals(type.variables[i].type)) return false;
    }
    return true;
}

// The value a delegate call gives when it calls nothing: zero, a new empty
// page, or an empty reference or optional of the type. False for a type that
// has none and when a page could not be made (its -1 is pushed then).
bool PushDummyValue(CStrellVM& vm, const CObjType& type) {
    memory::CFastIntVector& stack = vm.GetValueStack();
    CPageTable& table = vm.GetPageTable();
    const auto push = [&stack](int32_t word) { (void)stack.PushBack(word); };
    const auto pushPage = [&push](int32_t page) {
        push(page);
        return page >= 0;
    };
    switch (type.code) {
    case kTypeVoid: return true;
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum: push(0); return true;
    case kTypeString: return pushPage(table.CreateEmptyString());
    case kTypeStruct: return pushPage(table.CreateStructPage(type.index, true));
    case kTypeDelegate: return pushPage(table.CreateDelegatePage());
    case kTypeArray: return pushPage(table.CreateArrayPage(type.FrontSubType()));
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeRefStructRef:
    case kTypeRefEnum:
        push(-1);
        push(0);
        return true;
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefDelegate:
    case kTypeRefArray: push(-1); return true;
    case kTypeGenericRef:
        switch (type.GetRefSlotCount()) {
        case 2:
            push(-1);
            push(0);
            return true;
        case 1: push(-1); return true;
        default: return false;
        }
    case kTypeOptional: {
        // Empty: every word but the last names nothing, the last counts the
        // empty levels.
        const int32_t words = type.GetSlotCount();
        if (words < 1) return false;
        for (int32_t i = 1; i < words; ++i) push(-1);
        push(type.GetOptionalNesting() + 1);
        return true;
    }
    default: return false;
    }
}

}  // namespace

// ---- structs

void CStrellVM::OpNewStruct() {
    static const char* const kName = "NewStruct";
    const int32_t structNumber = ReadOperand();
    const int32_t constructor = ReadOperand();
    if (constructor < 0) {
        // The struct's own constructor, if any, runs now in a nested run.
        const int32_t page = m_pageTable.CreateStructPage(structNumber, true);
        if (page < 0) RaiseNumber(*this, kName, Id::VMStructCreateFailed, structNumber);
        Push(page);
        return;
    }

    const int32_t page = m_pageTable.AllocStructPage(structNumber);
    if (page < 0) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMStructCreateFailedFunction), structNumber, constructor));
        Push(-1);
        return;
    }
    // A page whose constructor never ran has no destructor to run either.
    const auto drop = [this, page] {
        if (CStructPage* made = m_pageTable.GetStructPage(page)) made->SetNoDestructor(true);
        m_pageTable.Release(page);
    };
    const SFunction* function = m_ainFile.GetFunction(constructor);
    if (!function) {
        drop();
        RaiseNumber(*this, kName, Id::VMFunctionInfoFailed, constructor);
        Push(-1);
        return;
    }
    const uint32_t count = ArgumentWords(*function);
    if (count > m_intStack.GetCount()) {
        drop();
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        Push(-1);
        return;
    }
    CCallWords words(count);
    (void)PopWords(words.Data(), words.Count());
    if (!CallMethodOn(*function, page, words.Data(), words.Count(), m_localPageStack.Top(-1))) {
        drop();
        RaiseInstructionError(kName, Text(Id::VMConstructorCallFailed));
        Push(-1);
        return;
    }
    // Beneath whatever the constructor pushes; the instruction's value once
    // the constructor has returned.
    Push(page);
}

void CStrellVM::OpStructAssign() {
    static const char* const kName = "StructAssign";
    SAssignment a;
    int32_t target = -1;
    if (!TakeAssignment(*this, kName, a) || !TargetOf(*this, kName, a, target)) return;
    CStructPage* to = m_pageTable.GetStructPage(target);
    if (!to) {
        RaiseNumber(*this, kName, Id::VMStructTargetPageGetFailed, target);
        return;
    }
    CStructPage* from = m_pageTable.GetStructPage(a.source);
    if (!from) {
        RaiseNumber(*this, kName, Id::VMStructPageGetFailed, a.source);
        return;
    }
    if (!to->CopyFrom(from))
        RaiseInstructionError(kName, common::Format(Text(Id::VMStructCopyFailed), a.source, target));
}

void CStrellVM::OpAs() {
    static const char* const kName = "As";
    const int32_t wanted = ReadOperand();
    int32_t page = -1;
    if (!PopInt(page, kName)) page = -1;
    bool matched = false;
    int32_t offset = 0;
    const CStructPage* object = m_pageTable.GetStructPage(page);
    const SStruct* record = object ? object->GetStructRecord() : nullptr;
    if (!object) {
        // A null object is no error: it simply is no such interface.
        if (page >= 0) RaiseNumber(*this, kName, Id::VMStructPageGetFailed, page);
    } else if (!record) {
        RaiseNumber(*this, kName, Id::VMStructInfoGetFailed, page);
    } else if (object->GetStructIndex() == wanted) {
        matched = true;
    } else {
        const auto found = std::find_if(record->interfaces.begin(), record->interfaces.end(),
                                        [wanted](const auto& entry) { return entry.first == wanted; });
        if (found != record->interfaces.end()) {
            matched = true;
            offset = found->second;
        }
    }
    // (page, offset, not null) or (none, 0, null).
    Push(matched ? page : -1);
    Push(matched ? offset : 0);
    Push(matched ? 0 : 1);
}

// ---- arrays

void CStrellVM::OpArrayAlloc() {
    static const char* const kName = "ArrayAlloc";
    const int32_t initialise = ReadOperand();
    const int32_t* top = Pop(3, kName);
    if (!top) return;
    const int32_t page = top[0];
    const int32_t slot = top[1];
    const int32_t count = top[2];

    // The slot is checked before anything is made, so that a new array never
    // ends up held by nothing.
    const CVarListPage* variables = m_pageTable.GetVariablePage(page);
    const CObjType* declared = variables ? variables->GetVariableType(slot) : nullptr;
    int32_t old = -1;
    if (!declared || !variables->GetSlot(slot, old)) {
        RaiseRangeError(kName, page, slot);
        Push(-1);
        return;
    }
    // A copy: the constructors that allocation runs may reshape the heap.
    const CObjType type = *declared;
    const std::string typeName = type.GetTypeName();
    if (type.code != kTypeArray && type.code != kTypeRefArray) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMArrayNotArrayType), typeName));
        Push(-1);
        return;
    }
    const int32_t array = m_pageTable.CreateArrayPage(type.FrontSubType());
    if (array < 0) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMArrayCreateFailed), typeName));
        Push(-1);
        return;
    }
    Push(array);
    CArrayPage* made = m_pageTable.GetArrayPage(array);
    if (!made) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMArrayGetFailedNamed), typeName, array));
        return;
    }
    const bool sized = initialise != 0 ? made->Alloc(count) : made->Reserve(count);
    if (!sized)
        RaiseInstructionError(kName, common::Format(Text(Id::VMArrayAllocFailed), typeName, array, count));
    // The slot's old page is not released here: the code that re-allocates a
    // held array releases it first.
    if (!m_pageTable.SetVariable(page, slot, array)) RaiseRangeError(kName, page, slot);
}

void CStrellVM::OpArrayAssign() {
    static const char* const kName = "ArrayAssign";
    SAssignment a;
    int32_t target = -1;
    if (!TakeAssignment(*this, kName, a) || !TargetOf(*this, kName, a, target)) return;
    CArrayPage* to = m_pageTable.GetArrayPage(target);
    if (!to) {
        RaiseNumber(*this, kName, Id::VMArrayPageGetFailed, target);
        return;
    }
    CArrayPage* from = m_pageTable.GetArrayPage(a.source);
    if (!from) {
        RaiseNumber(*this, kName, Id::VMArrayPageGetFailed, a.source);
        return;
    }
    if (!to->CopyFrom(*from))
        RaiseInstructionError(kName, common::Format(Text(Id::VMArrayCopyFailed), a.source, target));
}

void CStrellVM::OpArrayNumof() {
    static const char* const kName = "ArrayNumof";
    int32_t page = -1;
    PopInt(page, kName);
    CArrayPage* array = m_pageTable.GetArrayPage(page);
    if (!array) {
        RaiseNumber(*this, kName, Id::VMArrayPageGetFailed, page);
        Push(0);
        return;
    }
    Push(array->GetCount());
}

// ---- delegates

void CStrellVM::OpNewDelegate() {
    const int32_t page = m_pageTable.CreateDelegatePage();
    Push(page);
    if (page < 0) RaiseInstructionError("NewDelegate", Text(Id::VMDelegateCreateFailed));
}

void CStrellVM::OpNewDelegateFromMethod() {
    static const char* const kName = "NewDelegateFromMethod";
    const int32_t* top = Pop(2, kName);
    const int32_t object = top ? top[0] : -1;
    const int32_t function = top ? top[1] : 0;
    const int32_t page = m_pageTable.CreateDelegatePage();
    Push(page);
    if (page < 0) {
        RaiseInstructionError(kName, Text(Id::VMDelegateCreateFailed));
        return;
    }
    CDelegatePage* delegate = m_pageTable.GetDelegatePage(page);
    if (!delegate) {
        RaiseNumber(*this, kName, Id::VMDelegatePageGetFailed, page);
        return;
    }
    if (!delegate->Set(object, function))
        RaiseInstructionError(kName, common::Format(Text(Id::VMDelegateSetMethodFailed), object, function));
}

void CStrellVM::OpStringToMethod() {
    static const char* const kName = "StringToMethod";
    const SFunction* type = GetDelegateType(m_ainFile, ReadOperand());
    const std::string name = PopString(kName);
    int32_t number = 0;
    if (type) {
        // The signature index holds "name(parameter types)": the delegate
        // type's parameter list after the name given.
        const std::string typeSignature = m_ainFile.FormatSignature(*type);
        const std::string signature = name + typeSignature.substr(std::min(type->name.size(), typeSignature.size()));
        int32_t found = 0;
        const SFunction* function =
            m_ainFile.FindFunctionIndex(signature, found) ? m_ainFile.GetFunction(found) : nullptr;
        if (function && SignatureEquals(*function, *type)) number = found;
    }
    Push(number);
}

void CStrellVM::OpDelegateAssign() {
    static const char* const kName = "DelegateAssign";
    SAssignment a;
    int32_t target = -1;
    if (!TakeAssignment(*this, kName, a) || !TargetOf(*this, kName, a, target)) return;
    CDelegatePage* to = m_pageTable.GetDelegatePage(target);
    if (!to) {
        RaiseNumber(*this, kName, Id::VMDelegatePageGetFailed, target);
        return;
    }
    if (!m_pageTable.GetDelegatePage(a.source)) {
        RaiseNumber(*this, kName, Id::VMDelegatePageGetFailed, a.source);
        return;
    }
    // Clearing first would lose a delegate assigned to itself.
    if (a.source == target) return;
    const bool cleared = to->Clear();
    // Clearing releases captured pages, which can run script code: look the
    // source up again.
    CDelegatePage* from = m_pageTable.GetDelegatePage(a.source);
    to = m_pageTable.GetDelegatePage(target);
    if (!cleared || !from || !to || !to->AddAll(*from))
        RaiseInstructionError(kName, common::Format(Text(Id::VMDelegateCopyFailed), a.source, target));
}

// Adds the source delegate's entries to the target or removes them from it.
// False only when one of the two pages is missing (reported).
bool CStrellVM::MergeDelegates(const char* name, int32_t source, int32_t target, bool add) {
    CDelegatePage* from = m_pageTable.GetDelegatePage(source);
    if (!from) {
        RaiseNumber(*this, name, Id::VMDelegatePageGetFailed, source);
        return false;
    }
    CDelegatePage* to = m_pageTable.GetDelegatePage(target);
    if (!to) {
        RaiseNumber(*this, name, Id::VMDelegatePageGetFailed, target);
        return false;
    }
    if (add ? !to->AddAll(*from) : !to->RemoveAll(*from))
        RaiseInstructionError(name, common::Format(Text(add ? Id::VMDelegateAddFailed : Id::VMDelegateSubtractFailed),
                                                   source, target));
    return true;
}

void CStrellVM::AssignMergedDelegates(const char* name, bool add) {
    SAssignment a;
    int32_t target = -1;
    if (!TakeAssignment(*this, name, a) || !TargetOf(*this, name, a, target)) return;
    MergeDelegates(name, a.source, target, add);
}

void CStrellVM::OpDelegatePlusAssign() { AssignMergedDelegates("DelegatePlusAssign", true); }

void CStrellVM::OpDelegateMinusAssign() { AssignMergedDelegates("DelegateMinusAssign", false); }

// DelegatePlus and DelegateMinus: the right delegate's entries are added to
// or removed from the left one, which stays on the stack; the right one is a
// temporary and is released.
void CStrellVM::CombineDelegates(const char* name, bool add) {
    const int32_t* top = Pop(1, name);
    if (!top) return;
    const int32_t right = top[0];
    if (m_intStack.GetCount() == 0) {
        RaiseInstructionError(name, Text(Id::VMStackUnderflow));
        return;
    }
    const int32_t left = m_intStack[m_intStack.GetCount() - 1];
    if (!MergeDelegates(name, right, left, add)) return;
    if (!m_pageTable.Release(right)) RaiseNumber(*this, name, Id::VMDelegateReleaseFailed, right);
}

void CStrellVM::OpDelegatePlus() { CombineDelegates("DelegatePlus", true); }

void CStrellVM::OpDelegateMinus() { CombineDelegates("DelegateMinus", false); }

// ---- calling a delegate
//
// PrepareCallDelegate leaves "arguments, delegate, dummy result" on the
// stack. Each CallDelegate pass takes them, calls the next entry with the
// arguments and puts back fresh copies of them and the delegate beneath the
// entry's result, which the next pass takes as the previous result. When no
// entry is left, the arguments go and the last result (or the dummy) stays
// as the call's value.

void CStrellVM::OpPrepareCallDelegate() {
    static const char* const kName = "PrepareCallDelegate";
    const int32_t typeNumber = ReadOperand();
    const SFunction* type = GetDelegateType(m_ainFile, typeNumber);
    if (!type) {
        RaiseNumber(*this, kName, Id::VMDelegateTypeInfoFailed, typeNumber);
        return;
    }
    // The arguments lie beneath the delegate and stay where they are.
    if (ArgumentWords(*type) + 1 > m_intStack.GetCount()) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    const int32_t number = m_intStack[m_intStack.GetCount() - 1];
    if (CDelegatePage* delegate = m_pageTable.GetDelegatePage(number)) {
        // Entries added from now on are not called by this call.
        delegate->SetCursor(0);
        delegate->SetEnd(delegate->GetEntryCount());
    } else {
        RaiseNumber(*this, kName, Id::VMDelegatePageGetFailed, number);
    }
    const CObjType& result = type->returnType;
    if (!PushDummyValue(*this, result)) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMDummyValuePushFailed), result.GetTypeName(),
                                                    result.code, result.index));
    }
}

void CStrellVM::OpCallDelegate() {
    static const char* const kName = "CallDelegate";
    const int32_t typeNumber = ReadOperand();
    const int32_t end = ReadOperand();
    const SFunction* type = GetDelegateType(m_ainFile, typeNumber);
    if (!type) {
        RaiseNumber(*this, kName, Id::VMDelegateTypeInfoFailed, typeNumber);
        return;
    }
    const CObjType& resultType = type->returnType;
    const auto raiseResult = [&](Id id) {
        RaiseInstructionError(kName, common::Format(Text(id), resultType.GetTypeName(), resultType.code));
    };
    int32_t previous[3] = {};
    if (!PopValueWords(resultType, previous)) {
        raiseResult(Id::VMReturnValuePopFailed);
        return;
    }
    const uint32_t count = ArgumentWords(*type);
    if (count + 1 > m_intStack.GetCount()) {
        RaiseInstructionError(kName, Text(Id::VMStackUnderflow));
        return;
    }
    int32_t number = -1;
    PopInt(number, kName);
    CCallWords arguments(count);
    (void)PopWords(arguments.Data(), arguments.Count());

    CDelegatePage* delegate = m_pageTable.GetDelegatePage(number);
    if (!delegate) RaiseNumber(*this, kName, Id::VMDelegatePageGetFailed, number);
    int32_t object = -1;
    int32_t functionNumber = 0;
    int32_t capture = -1;
    if (!delegate || !delegate->NextEntry(object, functionNumber, capture)) {
        // The pass is over: the arguments' pages go, the last result stays.
        const std::vector<int32_t> values(arguments.Data(), arguments.Data() + arguments.Count());
        if (!ReleaseArguments(values, *type))
            RaiseInstructionError(kName, common::Format(Text(Id::VMDelegateArgumentsReleaseFailed), type->name));
        if (!PushValueWords(resultType, previous)) raiseResult(Id::VMReturnValuePushFailed);
        JumpTo(end, kName);
        return;
    }

    const SFunction* function = functionNumber > 0 ? m_ainFile.GetFunction(functionNumber) : nullptr;
    if (functionNumber > 0 && !function) RaiseNumber(*this, kName, Id::VMFunctionInfoFailed, functionNumber);
    if (!function) {
        // Nothing is called: the arguments and the previous result stay as
        // they are for the next pass (copying them would leave the originals
        // held by nothing).
        (void)PushWords(arguments.Data(), arguments.Count());
        Push(number);
        if (!PushValueWords(resultType, previous)) raiseResult(Id::VMReturnValuePushFailed);
        return;
    }

    // The entry's function takes the arguments over; the next entry gets
    // copies of its own.
    std::vector<int32_t> copies;
    if (!CopyArguments(copies, arguments.Data(), *type)) {
        RaiseInstructionError(kName, common::Format(Text(Id::VMDelegateArgumentsCopyFailed), type->name));
        (void)PushWords(arguments.Data(), arguments.Count());
        Push(number);
        (void)PushValueWords(resultType, previous);
        return;
    }
    (void)PushWords(copies.data(), static_cast<int32_t>(copies.size()));
    Push(number);
    if (!ReleaseValueWords(resultType, previous)) raiseResult(Id::VMReturnValueReleaseFailed);
    // A closure's parent page is the local page captured with the entry. The
    // call returns to the instruction after this one with its result on top.
    const bool called = object == -1
                            ? CallFunction(*function, arguments.Data(), arguments.Count(), capture)
                            : CallMethodOn(*function, object, arguments.Data(), arguments.Count(), capture);
    if (!called) {
        const Id id = object == -1 ? Id::VMDelegateFunctionCallFailed : Id::VMDelegateMethodCallFailed;
        RaiseInstructionError(kName, common::Format(Text(id), function->signature));
    }
}

}  // namespace vant3vm
