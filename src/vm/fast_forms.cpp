/*
 * Works out which form the fast loop can run at a byte offset of a code image: a single
 * instruction, a fused run of several, or Checked. Classify looks only at the bytes from the
 * offset on, reading them through a bounds-checking reader, and tries longer runs before the
 * shorter ones they begin with. ClassifyRun adds a test of the called function for CallFunc, using
 * records that are made when first needed. Build has to come first, since it sets the code's start
 * and size that these lookups share, and it drops the records of the code before.
 */
#include "vm/fast_forms.h"

#include <array>
#include <cstring>

#include "vm/obj_type.h"
#include "vm/opcodes.h"

namespace vant3vm {

namespace {

// The plain form of each opcode: kChecked for the instructions the fast loop
// does not run.
constexpr std::array<EFastForm, kOpcodeLimit> BuildPlainFastForms() {
    // Value-initialised entries are 0, which is Checked, the first enumerator. An opcode missing
    // from the instruction list therefore goes to the checked path without being named here.
    std::array<EFastForm, kOpcodeLimit> forms{};
#define TOVAR_PLAIN_FORM(name) forms[static_cast<size_t>(EOpcode::name)] = EFastForm::name;
    TOVAR_FAST_INSTRUCTIONS(TOVAR_PLAIN_FORM)
#undef TOVAR_PLAIN_FORM
    return forms;
}

constexpr std::array<EFastForm, kOpcodeLimit> kPlainFastForms = BuildPlainFastForms();

// Reads instructions of one code image for the classifier; every read of an
// instruction outside the code, or cut off by its end, sees no instruction.
class CFormReader {
public:
    CFormReader(const uint8_t* code, size_t size) : m_code(code), m_size(size) {}

    // The opcode of the whole instruction at `at`; -1 when none lies there.
    int OpcodeAt(size_t at) const {
        // The test of `at` against the size comes first because the subtraction is unsigned and
        // would wrap. With a size of 10, offset 9 leaves 1 byte, too few for the two-byte opcode,
        // and gives -1.
        if (at > m_size || m_size - at < 2) return -1;
        // Opcodes are stored low byte first: the bytes 0x02 0x01 give 0x0102.
        const int opcode = m_code[at] | m_code[at + 1] << 8;
        if (opcode >= kOpcodeLimit || !IsDefinedOpcode(opcode)) return -1;
        // At least two bytes are known to remain, so this subtraction cannot wrap either. Operands
        // are then whole for every opcode this method returns, which is what Operand relies on.
        if (m_size - at - 2 < OperandBytes(opcode)) return -1;
        return opcode;
    }
    bool Is(size_t at, EOpcode opcode) const { return OpcodeAt(at) == static_cast<int>(opcode); }
    // Operand i of the (whole) instruction at `at`.
    int32_t Operand(size_t at, int i) const {
        // Operands follow the two opcode bytes, four bytes each, so they may lie at unaligned
        // addresses; memcpy reads them without an alignment requirement. No bounds are tested
        // here: callers first check the instruction with Is or OpcodeAt.
        int32_t value;
        std::memcpy(&value, m_code + at + 2 + 4 * i, sizeof(value));
        return value;
    }
    // A jump instruction at `at` whose target lies inside the code.
    bool IsJumpInside(size_t at, EOpcode opcode) const {
        if (!Is(at, opcode)) return false;
        const int32_t target = Operand(at, 0);
        // The sign is tested before the cast, which would turn a negative target into a huge
        // offset. A target equal to the size, the end of the code, does not count as inside.
        return target >= 0 && static_cast<size_t>(target) < m_size;
    }
    static size_t Size(EOpcode opcode) { return 2 + OperandBytes(static_cast<int>(opcode)); }

private:
    static size_t OperandBytes(int opcode) {
        // Built once, on the first call, from the opcode table. An entry is one byte holding 4 *
        // operandCount, which has room for up to 63 operands.
        static const std::array<uint8_t, kOpcodeLimit> bytes = [] {
            std::array<uint8_t, kOpcodeLimit> table{};
            for (const SOpcodeInfo& info : GetOpcodeTable())
                table[info.number] = static_cast<uint8_t>(4 * info.operandCount);
            return table;
        }();
        return bytes[static_cast<size_t>(opcode)];
    }

    const uint8_t* m_code;
    size_t m_size;
};

constexpr size_t kFormPushBytes = 6;
constexpr size_t kFormPageBytes = 2;

// Index of an opcode among the fused comparisons, compounds and binaries;
// -1 when it is not one of them.
#define TOVAR_FORM_OPCODE(X, name, op) EOpcode::name,
// These arrays and the form arrays below expand from the same macro lists, so an index found in
// one selects the matching form in the other. A new opcode belongs in the list, not in a single
// array.
constexpr EOpcode kFusedComparisons[] = {TOVAR_FUSED_COMPARISONS(TOVAR_FORM_OPCODE, _)};
constexpr EOpcode kFusedCompounds[] = {TOVAR_FUSED_COMPOUNDS(TOVAR_FORM_OPCODE, _)};
constexpr EOpcode kFusedBinaries[] = {TOVAR_FUSED_BINARIES(TOVAR_FORM_OPCODE, _)};
#undef TOVAR_FORM_OPCODE

template <size_t N>
int FusedIndexOf(const EOpcode (&opcodes)[N], int opcode) {
    // The -1 that OpcodeAt gives for no instruction matches no entry, so callers can pass its
    // result straight in.
    for (size_t i = 0; i < N; ++i)
        if (static_cast<int>(opcodes[i]) == opcode) return static_cast<int>(i);
    return -1;
}

// The forms of each comparison, compound and binary, by its index above.
#define TOVAR_FORM_OF(X, name, op) EFastForm::X##_##name,
constexpr EFastForm kIfNotForms[] = {TOVAR_FUSED_COMPARISONS(TOVAR_FORM_OF, IfNot)};
constexpr EFastForm kIfNotConstForms[] = {TOVAR_FUSED_COMPARISONS(TOVAR_FORM_OF, IfNotConst)};
constexpr EFastForm kIfNotLocalConstForms[] = {TOVAR_FUSED_COMPARISONS(TOVAR_FORM_OF, IfNotLocalConst)};
constexpr EFastForm kIfNotGlobalConstForms[] = {TOVAR_FUSED_COMPARISONS(TOVAR_FORM_OF, IfNotGlobalConst)};
constexpr EFastForm kPoppedForms[] = {TOVAR_FUSED_COMPOUNDS(TOVAR_FORM_OF, Popped)};
constexpr EFastForm kLocalLocalForms[] = {TOVAR_FUSED_COMPOUNDS(TOVAR_FORM_OF, LocalLocal)};
constexpr EFastForm kConstForms[] = {TOVAR_FUSED_BINARIES(TOVAR_FORM_OF, Const)};
constexpr EFastForm kLocalConstForms[] = {TOVAR_FUSED_BINARIES(TOVAR_FORM_OF, LocalConst)};
constexpr EFastForm kGlobalConstForms[] = {TOVAR_FUSED_BINARIES(TOVAR_FORM_OF, GlobalConst)};
constexpr EFastForm kAssignedForms[] = {TOVAR_FUSED_BINARIES(TOVAR_FORM_OF, Assigned)};
#undef TOVAR_FORM_OF

// "c; IfZero t" at `at`: the comparison's index, or -1.
int ComparisonBranchAt(const CFormReader& code, size_t at) {
    const int comparison = FusedIndexOf(kFusedComparisons, code.OpcodeAt(at));
    // The comparison takes just its two opcode bytes, so the IfZero is looked for at `at` + 2. A
    // branch whose target lies outside the code does not fuse, and the IfZero later gets Checked
    // at its own offset.
    if (comparison < 0 || !code.IsJumpInside(at + 2, EOpcode::IfZero)) return -1;
    return comparison;
}

// The forms that start with a variable's page ("PushLocalPage" or
// "PushGlobalPage") and the Push of its slot.
EFastForm ClassifyVariable(const CFormReader& code, size_t offset, bool local) {
    // The caller has already seen a whole Push after the page instruction. For a page at offset
    // 10, the Push is at 12 and `next` is 10 + 2 + 6 = 18.
    const size_t next = offset + kFormPageBytes + kFormPushBytes;
    // page; Push i; Ref 1 ...
    if (code.Is(next, EOpcode::Ref) && code.Operand(next, 0) == 1) {
        const size_t after = next + CFormReader::Size(EOpcode::Ref);
        if (code.Is(after, EOpcode::Push)) {
            // The comparison with its IfZero is tried before the plain operator because the
            // comparisons are also in the list of binaries. The other way round, "Push K; IntLess;
            // IfZero t" would end as LocalConst_IntLess and the branch would never fuse.
            const int comparison = ComparisonBranchAt(code, after + kFormPushBytes);
            if (comparison >= 0)
                return local ? kIfNotLocalConstForms[comparison] : kIfNotGlobalConstForms[comparison];
            // ... Push K; op
            const int binary = FusedIndexOf(kFusedBinaries, code.OpcodeAt(after + kFormPushBytes));
            if (binary >= 0) return local ? kLocalConstForms[binary] : kGlobalConstForms[binary];
        }
        // ... IntToFloat
        if (code.Is(after, EOpcode::IntToFloat)) return local ? EFastForm::LocalRefToFloat : EFastForm::GlobalRefToFloat;
        // Reached too when a Push follows but no listed operator comes after it. The form then
        // covers the run up to the Ref, and that Push is classified at its own offset.
        return local ? EFastForm::LocalRef : EFastForm::GlobalRef;
    }
    // page; Push i; Push v; Assign 1; Pop
    if (code.Is(next, EOpcode::Push)) {
        // The value pushed can be anything, but the Assign operand has to be 1. If the rest of the
        // run does not match, none of the later patterns begins with a Push and the result is the
        // Slot form.
        const size_t assign = next + kFormPushBytes;
        if (code.Is(assign, EOpcode::Assign) && code.Operand(assign, 0) == 1 &&
            code.Is(assign + CFormReader::Size(EOpcode::Assign), EOpcode::Pop))
            return local ? EFastForm::LocalSetConst : EFastForm::GlobalSetConst;
    }
    // page; Push i; VariableInc or VariableDec [; Jump t]
    const bool inc = code.Is(next, EOpcode::VariableInc);
    if (inc || code.Is(next, EOpcode::VariableDec)) {
        // A Jump with a target outside the code is left out of the run: the increment still fuses
        // with its variable, and the Jump gets Checked when the loop comes to its offset.
        const bool jumps = code.IsJumpInside(next + 2, EOpcode::Jump);
        if (local) {
            if (jumps) return inc ? EFastForm::LocalIncJump : EFastForm::LocalDecJump;
            return inc ? EFastForm::LocalInc : EFastForm::LocalDec;
        }
        if (jumps) return inc ? EFastForm::GlobalIncJump : EFastForm::GlobalDecJump;
        return inc ? EFastForm::GlobalInc : EFastForm::GlobalDec;
    }
    // PushLocalPage; Push a; PushLocalPage; Push b; Ref 1; op; Pop
    if (local && code.Is(next, EOpcode::PushLocalPage) && code.Is(next + kFormPageBytes, EOpcode::Push)) {
        // Only a local target with a local source has this form. With the first page at offset 0,
        // `next` is 8, the second Push is at 10 and its Ref at 16.
        const size_t ref = next + kFormPageBytes + kFormPushBytes;
        if (code.Is(ref, EOpcode::Ref) && code.Operand(ref, 0) == 1) {
            const size_t op = ref + CFormReader::Size(EOpcode::Ref);
            // Without the closing Pop the result of the assignment is still wanted on the stack,
            // so the run is not fused and the first variable becomes a LocalSlot.
            const int compound = FusedIndexOf(kFusedCompounds, code.OpcodeAt(op));
            if (compound >= 0 && code.Is(op + 2, EOpcode::Pop)) return kLocalLocalForms[compound];
        }
    }
    return local ? EFastForm::LocalSlot : EFastForm::GlobalSlot;
}

}  // namespace

EFastForm CFastForms::Classify(const uint8_t* code, size_t size, size_t offset) {
    const CFormReader reader(code, size);
    const int opcode = reader.OpcodeAt(offset);
    // Covers the end of the code, an undefined opcode and an instruction cut short. The fast loop
    // thus gets a form for these offsets too, and the checked path deals with them.
    if (opcode < 0) return EFastForm::Checked;
    const EFastForm plain = kPlainFastForms[static_cast<size_t>(opcode)];
    if (plain == EFastForm::Checked) return plain;
    switch (static_cast<EOpcode>(opcode)) {
    case EOpcode::Jump:
    case EOpcode::IfZero:
    case EOpcode::IfNotZero:
        // Jumps never begin a fused run, so only the target decides between the plain form and
        // Checked.
        return reader.IsJumpInside(offset, static_cast<EOpcode>(opcode)) ? plain : EFastForm::Checked;
    case EOpcode::PushLocalPage:
    case EOpcode::PushGlobalPage:
        if (!reader.Is(offset + kFormPageBytes, EOpcode::Push)) return plain;
        return ClassifyVariable(reader, offset, opcode == static_cast<int>(EOpcode::PushLocalPage));
    case EOpcode::Assign:
        if (reader.Operand(offset, 0) == 1 && reader.Is(offset + CFormReader::Size(EOpcode::Assign), EOpcode::Pop))
            return EFastForm::AssignPop;
        return plain;
    case EOpcode::Push: {
        const size_t next = offset + kFormPushBytes;
        // As in ClassifyVariable, the branch form is tried before the operator alone, since a
        // comparison is also a binary.
        const int comparison = ComparisonBranchAt(reader, next);
        if (comparison >= 0) return kIfNotConstForms[comparison];
        const int binary = FusedIndexOf(kFusedBinaries, reader.OpcodeAt(next));
        if (binary >= 0) return kConstForms[binary];
        return plain;
    }
    default: break;
    }
    // Only operators whose operands are already on the stack can still fuse here. Other
    // instructions, CallFunc among them, match none of the three lists and keep their plain form.
    const int comparison = ComparisonBranchAt(reader, offset);
    if (comparison >= 0) return kIfNotForms[comparison];
    const int compound = FusedIndexOf(kFusedCompounds, opcode);
    if (compound >= 0 && reader.Is(offset + 2, EOpcode::Pop)) return kPoppedForms[compound];
    // op; Assign 1; Pop
    const int binary = FusedIndexOf(kFusedBinaries, opcode);
    const size_t assign = offset + 2;
    if (binary >= 0 && reader.Is(assign, EOpcode::Assign) && reader.Operand(assign, 0) == 1 &&
        reader.Is(assign + CFormReader::Size(EOpcode::Assign), EOpcode::Pop))
        return kAssignedForms[binary];
    return plain;
}

void CFastForms::Build(const uint8_t* begin, const uint8_t* end) {
    // Null pointers give size 0 without being subtracted, and the table still gets one entry, so
    // an empty m_forms means that Build has not run.
    const size_t size = begin ? static_cast<size_t>(end - begin) : 0;
    // The bytes are not copied: the code must stay in place and unchanged while this table is
    // used, as later classification reads it through m_begin.
    m_begin = begin;
    m_forms.assign(size + 1, static_cast<uint8_t>(EFastForm::Unclassified));
    m_plainCalls.clear();
}

EFastForm CFastForms::ClassifyRun(const std::vector<SFunction>& functions, size_t offset) {
    // Needs an earlier Build, because the table has one entry more than the code has bytes. The
    // form is returned to the caller and not stored in m_forms here.
    const size_t size = m_forms.size() - 1;
    const EFastForm form = Classify(m_begin, size, offset);
    if (form != EFastForm::CallFunc) return form;
    ClassifyFunctions(functions);
    int32_t number;
    // Classify gives CallFunc only for a whole instruction, so the function number can be read
    // without another bounds test.
    std::memcpy(&number, m_begin + offset + 2, sizeof(number));
    const bool plain = number >= 0 && static_cast<size_t>(number) < m_plainCalls.size() &&
                       m_plainCalls[static_cast<size_t>(number)].function;
    return plain ? form : EFastForm::Checked;
}

void CFastForms::ClassifyFunctions(const std::vector<SFunction>& functions) {
    // The count alone tells whether the records are made, so a different function list of the same
    // length needs a Build in between. The records hold pointers into `functions`, which must not
    // be moved or resized while they are in use.
    if (m_plainCalls.size() == functions.size()) return;
    const size_t size = m_forms.size() - 1;
    m_plainCalls.assign(functions.size(), SPlainCall{});
    for (const SFunction& function : functions) {
        // The last condition demands that a function sits at the index its number names, so a
        // record found by number belongs to that function. A function with 2 parameters and 3
        // variables passes the count test; one with 4 parameters and 3 variables does not.
        bool plain = !function.isClosure && function.parameterCount >= 0 &&
                     static_cast<size_t>(function.parameterCount) <= function.variables.size() &&
                     function.variables.size() < static_cast<size_t>(INT32_MAX) && function.address >= 0 &&
                     static_cast<size_t>(function.address) < size && function.number >= 0 &&
                     static_cast<size_t>(function.number) < functions.size() &&
                     &functions[static_cast<size_t>(function.number)] == &function;
        // One variable of another type makes the whole function not plain. A function without
        // variables passes.
        for (const SVariable& variable : function.variables) {
            const int32_t code = variable.type.code;
            plain = plain && (code == kTypeInt || code == kTypeFloat || code == kTypeBool);
        }
        if (plain)
            m_plainCalls[static_cast<size_t>(function.number)] = {&function, function.address,
                                                                  function.parameterCount,
                                                                  static_cast<uint32_t>(function.variables.size())};
    }
}

const CFastForms::SPlainCall* CFastForms::FindPlainCall(const std::vector<SFunction>& functions, int32_t number) {
    // Without a table the code size would be worked out as 0 - 1 and wrap, letting addresses pass
    // that have no code behind them.
    if (m_forms.empty()) return nullptr;
    ClassifyFunctions(functions);
    if (number < 0 || static_cast<size_t>(number) >= m_plainCalls.size()) return nullptr;
    const SPlainCall& call = m_plainCalls[static_cast<size_t>(number)];
    return call.function ? &call : nullptr;
}

}  // namespace vant3vm
