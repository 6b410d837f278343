// The analysis debugger's values: what a condition evaluates to, what a
// script variable reads as, and the text the analysis tool shows for it. A
// value carries its script type, the page and word it was read from, its
// scalar content or its parts, and whether it is valid at all. Nothing here
// fails loudly: a wrong operand, a name that is not found or a read that
// fails gives the invalid value, whose text is "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/keyed_hash.h"

class IDebugFileObjType;
class IDebugFileVarSource;
class IVMDebugPage;
class IVMDebugAinFile;

namespace zelkanalysis {

// A script type as the debugger keeps it: the code, the struct, delegate,
// enum or interface name where known, and the element types, of which only
// the first is used (an array's element, a reference's target, an
// optional's content).
struct STokenType {
    int32_t code = -1;
    std::string name;
    std::vector<STokenType> elements;

    // The code, the name and, recursively, the first element type of a type
    // record of the debug-information file or of the script machine; an
    // absent record gives code -1.
    static STokenType From(const IDebugFileObjType* type);
    // The first element type; null when there is none.
    const STokenType* First() const { return elements.empty() ? nullptr : &elements.front(); }
};

// What one view of the heap may still take: parts read and bytes of text
// copied. A script's heap holds each page in one place, so a view of it
// never takes more parts than the heap holds words nor more text than it
// holds bytes; a resume image can name one page from many slots, and four
// levels of arrays each naming the one below n times made n^4 parts of 4n
// words (n = 32: 1,082,400 parts, 200 MB), one text named from every slot
// of an array a copy for each. The heap is measured only once a view
// passes the slack, which ordinary views never do.
// Whatever the heap holds, a view also takes at most a fixed number of parts
// and bytes of text: one array of 16,777,216 ints (64 MiB, which a resume
// image of 1 MB holds) read whole made 3.75 GB, about 190 bytes a part read
// and shown, and its page image 319 MB. A text is copied several times more
// to be shown; at both caps, 262,144 slots naming one long text, a whole
// read and its text take 146 MB and 0.8 s.
class CReadBudget {
public:
    static constexpr int64_t kSlackParts = 65536;
    static constexpr int64_t kSlackText = int64_t{1} << 20;
    static constexpr int64_t kMaxParts = 262144;
    static constexpr int64_t kMaxText = int64_t{8} << 20;

    explicit CReadBudget(IVMDebugPage* pages, int64_t maxParts = kMaxParts, int64_t maxText = kMaxText)
        : m_pages(pages), m_capParts(maxParts), m_capText(maxText) {}

    // False, taking nothing, when the parts would pass what is left.
    bool TakeParts(int64_t count);
    // As many of the parts as are left, taken; how many.
    int64_t TakePartsUpTo(int64_t count);
    // The bytes of a text of the given length the view may copy, taken.
    int64_t TakeText(int64_t length);
    // A string page's bytes up to the first 0 byte, as far as the budget
    // gives (all without one); true when it gave less. Only the bytes the
    // budget may give, and one more, are looked at.
    static bool CopyText(const uint8_t* data, int64_t size, CReadBudget* budget, std::string& text);

private:
    void AddTheHeap();
    int64_t PartsLeft() const { return m_parts < m_capParts ? m_parts : m_capParts; }
    int64_t TextLeft() const { return m_text < m_capText ? m_text : m_capText; }

    IVMDebugPage* m_pages;
    // Left of what the heap gives and of the caps.
    int64_t m_parts = kSlackParts;
    int64_t m_text = kSlackText;
    int64_t m_capParts;
    int64_t m_capText;
    bool m_heapAdded = false;
};

// The code file's variables by name: each function's locals and each
// struct's members indexed the first time a lookup meets the function or
// the struct, the globals at the first lookup. A condition evaluated at each
// pass of a breakpoint inside a deep recursion then finds a name by a search
// of the one function's index, not by comparing it with every local of every
// call. The names are copied: an index outlives no code view it was made for
// (Reset when the view changes).
class CVariableNames {
public:
    // The numbers of the function's locals, the struct's members or the
    // globals that bear the name and have a type, in their order; null when
    // none does.
    const std::vector<int32_t>* Locals(IVMDebugAinFile& code, int32_t function, std::string_view name);
    const std::vector<int32_t>* Members(IVMDebugAinFile& code, int32_t structNumber, std::string_view name);
    const std::vector<int32_t>* Globals(IVMDebugAinFile& code, std::string_view name);
    void Reset();

private:
    using CIndex = common::NameMap<std::vector<int32_t>>;
    const std::vector<int32_t>* Find(const CIndex& index, std::string_view name) const;
    CIndex& For(IVMDebugAinFile& code, common::NumberMap<int32_t, CIndex>& indexes, int32_t number, bool function);

    IVMDebugAinFile* m_code = nullptr;
    common::NumberMap<int32_t, CIndex> m_functions;
    common::NumberMap<int32_t, CIndex> m_structs;
    CIndex m_globals;
    bool m_globalsMade = false;
};

// What variables are read through: the script machine's page view and its
// view of the code file's names and types. Either may be absent, and then
// nothing is found. A read given a budget stops where it is spent, and the
// parts it left show a marker.
struct SEvaluationContext {
    IVMDebugPage* pageView = nullptr;
    IVMDebugAinFile* codeView = nullptr;
    CReadBudget* budget = nullptr;
    // The index names are found by; without one a lookup makes its own for
    // the functions it meets.
    CVariableNames* names = nullptr;
};

class CTokenResult {
public:
    // Kinds of a variable.
    static constexpr int32_t kGlobal = 0;
    static constexpr int32_t kLocal = 1;
    static constexpr int32_t kConstant = 2;
    static constexpr int32_t kMember = 3;

    // Type codes of the made values.
    static constexpr int32_t kInvalidCode = -1;
    static constexpr int32_t kIntLiteral = 2;
    static constexpr int32_t kFloatLiteral = 3;
    static constexpr int32_t kStringLiteral = 4;
    static constexpr int32_t kNullCode = 35;
    static constexpr int32_t kBoolLiteral = 48;
    static constexpr int32_t kEnumLiteral = 91;

    // Members of a struct and elements of an array are read only below this
    // depth; at it a struct or array is valid with no parts.
    static constexpr int32_t kMaxReadDepth = 4;

    // How much of a struct or array a read takes. The whole value is what
    // the tool shows; a condition only ever looks at the member or element
    // it names, so the evaluator reads parts when it reaches them.
    enum class EParts { kAll, kOnDemand };

    // The invalid value.
    CTokenResult() = default;

    static CTokenResult Invalid() { return CTokenResult(); }
    static CTokenResult Null();
    static CTokenResult IntLiteral(int32_t value);
    static CTokenResult FloatLiteral(float value);
    static CTokenResult StringLiteral(std::string value);
    static CTokenResult BoolLiteral(bool value);

    int32_t GetKind() const { return m_kind; }
    const STokenType& GetType() const { return m_type; }
    int32_t GetTypeCode() const { return m_type.code; }
    const std::string& GetName() const { return m_name; }
    int32_t GetPage() const { return m_page; }
    int32_t GetSlot() const { return m_slot; }
    int32_t GetIntValue() const { return m_int; }
    float GetFloatValue() const { return m_float; }
    const std::string& GetStringValue() const { return m_string; }
    const std::vector<CTokenResult>& GetChildren() const { return m_children; }
    bool IsValid() const { return m_valid; }
    // Read short of what the variable holds: a budget ran out.
    bool IsCut() const { return m_cut; }

    // ---- categories of the type code
    // 2, 10, 18, 91, 92, 93.
    bool IsIntegerLike() const;
    // 47, 48, 51.
    bool IsBool() const;
    // Integer-like or bool.
    bool IsIntegral() const { return IsIntegerLike() || IsBool(); }
    // 3, 11, 19.
    bool IsFloat() const;
    // 4, 12, 20.
    bool IsString() const;
    // 18, 19, 20, 21, 51, 67, 80, 87, 89, 93.
    bool IsReference() const;

    // ---- conversions, by the type code whether valid or not
    int32_t ToInt() const;
    float ToFloat() const;
    std::string ToText() const;

    // ---- operations, each answering a new value. An operand that is not
    // valid makes the result invalid: a read that failed holds no number to
    // compute with.
    CTokenResult Plus() const;
    CTokenResult Negate() const;
    CTokenResult LogicalNot() const;
    CTokenResult Complement() const;
    CTokenResult Add(const CTokenResult& other) const;
    CTokenResult Subtract(const CTokenResult& other) const;
    CTokenResult Multiply(const CTokenResult& other) const;
    // An integer division by 0, or of the most negative int by -1, is invalid.
    CTokenResult Divide(const CTokenResult& other) const;
    // The integer remainder, its sign the left operand's; invalid where the
    // division is.
    CTokenResult Modulo(const CTokenResult& other) const;
    CTokenResult LeftShift(const CTokenResult& other) const;
    CTokenResult RightShift(const CTokenResult& other) const;
    CTokenResult Equal(const CTokenResult& other) const;
    CTokenResult NotEqual(const CTokenResult& other) const;
    CTokenResult Less(const CTokenResult& other) const;
    CTokenResult LessEqual(const CTokenResult& other) const;
    CTokenResult Greater(const CTokenResult& other) const;
    CTokenResult GreaterEqual(const CTokenResult& other) const;
    CTokenResult LogicalAnd(const CTokenResult& other) const;
    CTokenResult LogicalOr(const CTokenResult& other) const;
    CTokenResult BitAnd(const CTokenResult& other) const;
    CTokenResult BitOr(const CTokenResult& other) const;
    // Exclusive or.
    CTokenResult BitNot(const CTokenResult& other) const;

    // Whether two values refer to the same place. False when they cannot be
    // compared: this value is no reference, or it is valid and the other is
    // neither valid nor the null value.
    bool RefEquals(const CTokenResult& other, bool& same) const;

    // ---- texts
    static std::string TypeText(const STokenType& type);
    std::string TypeText() const { return TypeText(m_type); }
    // Structs and arrays deeper than maxDepth, or left unread for the
    // read's budget, show "{...}"; a text cut for it ends in "...".
    std::string ValueText(int32_t maxDepth, int32_t depth) const;
    // One line for the tool: kind word, type, name, " = " and the value,
    // two levels of structs and arrays opened.
    std::string Describe() const;

    // The 4-byte words a variable of the type takes; 0 for a code that has
    // no place in a page.
    static int32_t WordCount(const STokenType& type);

    // ---- finding and reading script variables
    // By name: the locals of the frames from the innermost outward, each
    // frame's object's members after its locals, then the globals. Not
    // found: the invalid value with the name set. A whole read takes a
    // budget of its own.
    static CTokenResult FromName(const std::string& name, const SEvaluationContext& context,
                                 EParts parts = EParts::kAll);
    // A variable record of the debug-information file, read whole within a
    // budget of its own; constants are taken from the record without
    // reading the script machine.
    static CTokenResult FromVarSource(const IDebugFileVarSource& source, const SEvaluationContext& context);
    // Fills a value whose type is set from word `index` of the page; the
    // valid flag is the result.
    static bool ReadVariable(CTokenResult& value, int32_t page, int32_t index, const SEvaluationContext& context,
                             int32_t depth, EParts parts = EParts::kAll);

    // The first member of this struct value named so, read when its parts
    // were left for later. False when there is none.
    bool FindMember(const std::string& name, const SEvaluationContext& context, CTokenResult& out) const;
    // Element k of this array value, read when its parts were left for
    // later. False when k is not below the element count.
    bool FindElement(int32_t k, const SEvaluationContext& context, CTokenResult& out) const;

private:
    static CTokenResult Made(int32_t code);

    bool ReadStruct(int32_t page, const SEvaluationContext& context, int32_t depth, EParts parts);
    bool ReadArray(int32_t page, const SEvaluationContext& context, int32_t depth, EParts parts);
    bool ReadOptional(int32_t page, int32_t index, const SEvaluationContext& context, int32_t depth,
                      EParts parts);
    std::string StructText(int32_t maxDepth, int32_t depth) const;
    std::string ArrayText(int32_t maxDepth, int32_t depth) const;

    int32_t m_kind = 0;
    STokenType m_type;
    std::string m_name;
    int32_t m_page = -1;
    int32_t m_slot = -1;
    int32_t m_int = 0;
    float m_float = 0.0f;
    std::string m_string;
    std::vector<CTokenResult> m_children;
    bool m_valid = false;
    // A struct or array read with its parts left for later: the depth it
    // was read at, so that a part read later lands where a whole read puts it.
    bool m_partsPending = false;
    int32_t m_readDepth = 0;
    // Parts left unread, or a text cut, for the read's budget.
    bool m_cut = false;
};

}  // namespace zelkanalysis
