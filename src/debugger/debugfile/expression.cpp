/*
 * Turns the text of a debugger expression into a tree of tokens and evaluates that tree to a
 * value, a text or a truth value. The parser reads operands and operators in turn and hands each
 * token to the current root's Insert, which decides by precedence whether the newcomer moves below
 * the root or becomes the new root; a null result means a syntax error. Evaluation then walks down
 * from the root with one shared context, whose read budget covers the whole walk. Incomplete trees
 * may leave the parser, so evaluation answers a missing operand with an invalid value.
 */
#include "debugger/debugfile/expression.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vm/value_format.h"

namespace zelkanalysis {

namespace {

using UnaryOperation = CTokenResult (CTokenResult::*)() const;
using BinaryOperation = CTokenResult (CTokenResult::*)(const CTokenResult&) const;

// Both tokens must be non-null. The raw pointer is taken first because root is moved into the call
// as self, which keeps the object alive while its own Insert runs. The caller must store the
// returned root, since either token may have ended up on top.
TokenPtr InsertInto(TokenPtr root, TokenPtr token) {
    IToken* r = root.get();
    return r->Insert(std::move(root), std::move(token));
}

int DepthOf(const TokenPtr& token) { return token ? token->GetDepth() : 0; }

// Operands are evaluated through here, so a missing token and a cut value both reach the operator
// above as an invalid value.
CTokenResult EvaluateOrInvalid(const TokenPtr& token, const SEvaluationContext& context) {
    CTokenResult value;
    if (token) token->Evaluate(value, context);
    // What a budget cut short is no value to reckon with.
    return value.IsCut() ? CTokenResult::Invalid() : value;
}

// These characters end a name or a number. "?", ":" and "!" are not among them, so a name runs on
// through them: "a ? b : c" needs its blanks, while "a+b" splits without any.
bool IsDelimiter(char c) {
    switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '(': case ')': case '[': case ']': case '<': case '>':
    case '{': case '}': case '.': case ',': case ';': case '*': case '+': case '-': case '/': case '%':
    case '&': case '|': case '~': case '^': case '=':
        return true;
    default: return false;
    }
}

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The cast matters where char is signed: the byte 0x81 would be -127 there and fail the range
// test.
bool IsLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character a backslash escape stands for; false for a character that
// starts no escape.
bool Escaped(char c, char& out) {
    switch (c) {
    case '"': out = '"'; return true;
    case '\'': out = '\''; return true;
    case '\\': out = '\\'; return true;
    case 'n': out = '\n'; return true;
    case 'r': out = '\r'; return true;
    case 't': out = '\t'; return true;
    default: return false;
    }
}

}  // namespace

// ---- operands: literals, NULL, variables and parentheses

class COperandToken : public IToken {
public:
    // An operand has no slot, so an operator that follows takes its place as root and keeps it as
    // a child: "a" followed by "+" becomes "+" with "a" on the left.
    TokenPtr Insert(TokenPtr self, TokenPtr token) override {
        // Two operands in a row are a syntax error.
        if (token->GetPrecedence() > 0) return InsertInto(std::move(token), std::move(self));
        return nullptr;
    }
    // Zero lies below the precedence of the operators, so an operand moves down to a free slot and
    // does not rise above an operator.
    int GetPrecedence() const override { return 0; }
    int GetDepth() const override { return 1; }
};

class CValueLiteralToken final : public COperandToken {
public:
    explicit CValueLiteralToken(CTokenResult value) : m_value(std::move(value)) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext&) const override { out = m_value; }

private:
    CTokenResult m_value;
};

class CNullToken final : public COperandToken {
public:
    void Evaluate(CTokenResult& out, const SEvaluationContext&) const override { out = CTokenResult::Null(); }
};

class CVariableToken final : public COperandToken {
public:
    explicit CVariableToken(std::string name) : m_name(std::move(name)) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::FromName(m_name, context, CTokenResult::EParts::kOnDemand);
    }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// Hides the operators inside behind precedence 0, so later tokens cannot regroup them: in
// "(1+2)*3" the "*" takes the whole parenthesis as its left side. The inner tree is null for "(
// )", which parses because the blank counts as a used character, and evaluates to an invalid
// value.
class CParenthesisToken final : public COperandToken {
public:
    explicit CParenthesisToken(TokenPtr inner) : m_inner(std::move(inner)) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = EvaluateOrInvalid(m_inner, context);
    }
    int GetDepth() const override { return 1 + DepthOf(m_inner); }

private:
    TokenPtr m_inner;
};

// ---- tokens with one operand: unary operators and casts

class CSingleOperandToken : public IToken {
public:
    explicit CSingleOperandToken(int precedence) : m_precedence(precedence) {}
    // A token that binds more loosely goes on top: "-a*b" becomes (-a)*b, as 3 is less than 4. One
    // that binds tighter goes down into the operand: "-a.b" becomes -(a.b), as 2 is less than 3.
    TokenPtr Insert(TokenPtr self, TokenPtr token) override {
        const int p = token->GetPrecedence();
        if (m_precedence < p) return InsertInto(std::move(token), std::move(self));
        // This test must come before the one for equal precedence, so that a second prefix
        // operator becomes the operand: "!!a" nests the inner "!" in the outer one.
        if (!m_operand) {
            m_operand = std::move(token);
            return self;
        }
        // With the operand filled, an equal token can only follow it and takes this one as its
        // child: "int(a).b" applies the dot to the result of the cast.
        if (p == m_precedence) return InsertInto(std::move(token), std::move(self));
        m_operand = InsertInto(std::move(m_operand), std::move(token));
        // A failed insert has already consumed the operand, so the error is passed up as null and
        // the tree is given up as a whole.
        return m_operand ? std::move(self) : nullptr;
    }
    int GetPrecedence() const override { return m_precedence; }
    int GetDepth() const override { return 1 + DepthOf(m_operand); }

protected:
    TokenPtr m_operand;

private:
    int m_precedence;
};

class CUnaryOperatorToken final : public CSingleOperandToken {
public:
    explicit CUnaryOperatorToken(UnaryOperation operation) : CSingleOperandToken(3), m_operation(operation) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        // The operand is missing when the text ends after the operator, as in a lone "-"; that
        // parses, and is settled here as an invalid value.
        out = m_operand ? (EvaluateOrInvalid(m_operand, context).*m_operation)() : CTokenResult::Invalid();
    }

private:
    UnaryOperation m_operation;
};

// Converts its operand to the type whose code ReadWord chose: 10 for "int", 11 for "float", 12 for
// "string" and 47 for "bool". A source kind the case does not list leaves the result invalid; a
// float, for example, converts to int but not to bool.
class CCastToken final : public CSingleOperandToken {
public:
    explicit CCastToken(int32_t code) : CSingleOperandToken(2), m_code(code) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_operand) return;
        const CTokenResult value = EvaluateOrInvalid(m_operand, context);
        if (!value.IsValid()) return;
        switch (m_code) {
        case 10:
            if (value.IsIntegral() || value.IsFloat()) out = CTokenResult::IntLiteral(value.ToInt());
            break;
        case 11:
            if (value.IsIntegerLike() || value.IsFloat()) out = CTokenResult::FloatLiteral(value.ToFloat());
            break;
        case 12:
            if (value.IsIntegral() || value.IsFloat() || value.IsString()) out = CTokenResult::StringLiteral(value.ToText());
            break;
        case 47:
            if (value.IsIntegral()) out = CTokenResult::BoolLiteral(value.ToInt() != 0);
            break;
        default: break;
        }
    }

private:
    int32_t m_code;
};

// ---- tokens with a left and a right slot

class CTwoSlotToken : public IToken {
public:
    explicit CTwoSlotToken(int precedence) : m_precedence(precedence) {}
    // The first token to arrive is the tree read so far and fills the left slot, the next fills
    // the right one, and later ones are placed by precedence. For "1+2*3" the "*" (4) goes into
    // the right slot of "+" (5) and takes the 2 with it, giving 1+(2*3). For "1*2+3" the "+" rises
    // above the "*", giving (1*2)+3.
    TokenPtr Insert(TokenPtr self, TokenPtr token) override {
        const int p = token->GetPrecedence();
        if (m_precedence < p) return InsertInto(std::move(token), std::move(self));
        if (!m_left) {
            m_left = std::move(token);
            return self;
        }
        if (!m_right) {
            m_right = std::move(token);
            return self;
        }
        // Equal precedence groups from the left.
        if (p == m_precedence) return InsertInto(std::move(token), std::move(self));
        // The right subtree places the token by the same rules, so in "1+2*3" the final 3 passes
        // through "+" down to the free slot of "*".
        m_right = InsertInto(std::move(m_right), std::move(token));
        return m_right ? std::move(self) : nullptr;
    }
    int GetPrecedence() const override { return m_precedence; }
    int GetDepth() const override { return 1 + std::max(DepthOf(m_left), DepthOf(m_right)); }

protected:
    TokenPtr m_left;
    TokenPtr m_right;

private:
    int m_precedence;
};

// One class serves the operators of the parser's table; the member function of CTokenResult it was
// given does the calculation and decides which operand types it accepts.
class CBinaryOperatorToken final : public CTwoSlotToken {
public:
    CBinaryOperatorToken(BinaryOperation operation, int precedence)
        : CTwoSlotToken(precedence), m_operation(operation) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        // "1+" parses with an empty right slot, so the slots must be tested before use.
        if (!m_left || !m_right) {
            out = CTokenResult::Invalid();
            return;
        }
        // Both sides always: "&&" and "||" do not stop early.
        const CTokenResult left = EvaluateOrInvalid(m_left, context);
        const CTokenResult right = EvaluateOrInvalid(m_right, context);
        out = (left.*m_operation)(right);
    }

private:
    BinaryOperation m_operation;
};

// Shares precedence 4 with "*" and "/", so "a*b%c" groups as (a*b)%c. An integral left side means
// a remainder; a string there means formatting.
class CModulusToken final : public CTwoSlotToken {
public:
    CModulusToken() : CTwoSlotToken(4) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_left || !m_right) return;
        const CTokenResult left = EvaluateOrInvalid(m_left, context);
        const CTokenResult right = EvaluateOrInvalid(m_right, context);
        if (left.IsIntegral()) {
            out = left.Modulo(right);
            return;
        }
        // A string on the left is a format for the right value, as the
        // script's own "%" makes it.
        if (!left.IsString() || !left.IsValid() || !right.IsValid()) return;
        const std::string& format = left.GetStringValue();
        // The kind of the right value, not the format text, picks the formatter; a value of
        // another kind leaves the result invalid.
        if (right.IsIntegral()) {
            out = CTokenResult::StringLiteral(vant3vm::FormatIntValue(format, right.ToInt()));
        } else if (right.IsFloat()) {
            out = CTokenResult::StringLiteral(vant3vm::FormatFloatValue(format, right.ToFloat()));
        } else if (right.IsString()) {
            out = CTokenResult::StringLiteral(vant3vm::FormatStringValue(format, right.GetStringValue()));
        }
    }
};

// Handles "===" and "!==" with one comparison. The left side must be a reference, and a pair
// RefEquals cannot compare gives an invalid value for both operators, not true for "!==".
class CRefCompareToken final : public CTwoSlotToken {
public:
    explicit CRefCompareToken(bool same) : CTwoSlotToken(8), m_same(same) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_left || !m_right) return;
        const CTokenResult left = EvaluateOrInvalid(m_left, context);
        if (!left.IsReference()) return;
        const CTokenResult right = EvaluateOrInvalid(m_right, context);
        bool same = false;
        if (!left.RefEquals(right, same)) return;
        // For "!==" m_same is false, so two different references (same is false) give true.
        out = CTokenResult::BoolLiteral(same == m_same);
    }

private:
    bool m_same;
};

class CDotOperatorToken final : public CTwoSlotToken {
public:
    CDotOperatorToken() : CTwoSlotToken(2) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_left || !m_right) return;
        const CTokenResult left = EvaluateOrInvalid(m_left, context);
        // Members are looked up for these two type codes; any other left side ends here, before
        // the right side is considered.
        if (left.GetTypeCode() != 13 && left.GetTypeCode() != 21) return;
        // Only the name the right side carries counts; a variable carries
        // its own whether or not such a variable exists, so it need not be
        // looked up.
        std::string name;
        if (const auto* variable = dynamic_cast<const CVariableToken*>(m_right.get())) {
            name = variable->GetName();
        } else {
            name = EvaluateOrInvalid(m_right, context).GetName();
        }
        if (name.empty()) return;
        CTokenResult member;
        // The member goes into a local first, so a failed lookup leaves the invalid value already
        // set in out.
        if (left.FindMember(name, context, member)) out = std::move(member);
    }
};

// The condition and the false branch take the two slots; the true branch
// comes with the "?" that read it.
class CConditionalToken final : public CTwoSlotToken {
public:
    // 14 is the loosest precedence here, so the condition takes in all that stands before the "?",
    // such as "a || b", and the false branch all operators up to a further "?". Equal precedence
    // groups from the left: "a ? b : c ? d : e" is read as (a ? b : c) ? d : e.
    explicit CConditionalToken(TokenPtr whenTrue) : CTwoSlotToken(14), m_true(std::move(whenTrue)) {}
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_left || !m_right || !m_true) return;
        const CTokenResult condition = EvaluateOrInvalid(m_left, context);
        if (!condition.IsValid()) return;
        bool chosen = false;
        // The condition must be a number: a valid string gives an invalid result here, although
        // IsTrue would count it as true.
        if (condition.IsIntegral()) {
            chosen = condition.ToInt() != 0;
        } else if (condition.IsFloat()) {
            chosen = condition.ToFloat() != 0.0f;
        } else {
            return;
        }
        // The branch not chosen is not evaluated, so its reads cost none of the budget and its
        // errors do not matter.
        out = EvaluateOrInvalid(chosen ? m_true : m_right, context);
    }
    // The true branch sits outside the two slots and must be counted separately, or a chain nested
    // in it would escape the depth limit.
    int GetDepth() const override { return std::max(CTwoSlotToken::GetDepth(), 1 + DepthOf(m_true)); }

private:
    TokenPtr m_true;
};

// The array in its one slot; the index comes with the "[" that read it.
class CArraySubscriptToken final : public IToken {
public:
    explicit CArraySubscriptToken(TokenPtr index) : m_index(std::move(index)) {}
    // In "a*b[1]" the "*" passes this token to its right side, where it takes "b" alone. In
    // "a.b[1]" the precedences are equal, so it takes the whole "a.b". Once the array is set, a
    // token that binds tighter than 2 is an operand and so a syntax error.
    TokenPtr Insert(TokenPtr self, TokenPtr token) override {
        const int p = token->GetPrecedence();
        if (kPrecedence < p) return InsertInto(std::move(token), std::move(self));
        if (!m_left) {
            m_left = std::move(token);
            return self;
        }
        // Subscripts and members chain: a[1][2], a[1].b.
        if (p == kPrecedence) return InsertInto(std::move(token), std::move(self));
        return nullptr;
    }
    int GetPrecedence() const override { return kPrecedence; }
    int GetDepth() const override { return 1 + std::max(DepthOf(m_left), DepthOf(m_index)); }
    void Evaluate(CTokenResult& out, const SEvaluationContext& context) const override {
        out = CTokenResult::Invalid();
        if (!m_left || !m_index) return;
        const CTokenResult array = EvaluateOrInvalid(m_left, context);
        const int32_t code = array.GetTypeCode();
        // The array's code is checked before the index is evaluated, so an index on some other
        // value costs no reads.
        if (code != 78 && code != 79 && code != 80) return;
        const CTokenResult index = EvaluateOrInvalid(m_index, context);
        const int32_t indexCode = index.GetTypeCode();
        // The index must be valid and have one of these three codes; a float index is not rounded
        // but gives an invalid result.
        if (!index.IsValid() || (indexCode != 2 && indexCode != 10 && indexCode != 18)) return;
        CTokenResult element;
        if (array.FindElement(index.ToInt(), context, element)) out = std::move(element);
    }

private:
    static constexpr int kPrecedence = 2;
    TokenPtr m_left;
    TokenPtr m_index;
};

// ---- the parser

namespace {

// A recursive parser over a text it does not own, which must outlive it. It holds no other state:
// position, nesting and result travel as arguments, and the Read methods return the characters
// they used, with 0 for a syntax error.
class CExpressionParser {
public:
    explicit CExpressionParser(std::string_view text) : m_text(text) {}

    // Parses from start up to the terminator or the end of the text: the
    // characters used (which may reach past the end when an inner parse ran
    // off it), or 0 on a syntax error.
    size_t Parse(size_t start, char terminator, int nesting, TokenPtr& tree) const {
        // Nested brackets recurse before a token exists for them, so the tree's depth cannot stop
        // a text of many "("; this count does.
        if (nesting > kMaxExpressionDepth) return 0;
        size_t pos = start;
        TokenPtr root;
        // Tells the two meanings of a character apart: in "a - -b" the first "-" is read as an
        // operator and subtracts, the second as an operand and negates.
        bool operandNext = true;
        while (pos < m_text.size()) {
            const char c = m_text[pos];
            // A terminator inside a string or an inner bracket does not end the parse, because the
            // Read methods consume those whole. The terminator itself is not counted as used.
            if (c == terminator) break;
            if (IsBlank(c)) {
                ++pos;
                continue;
            }
            TokenPtr token;
            // Stays false after a literal or a name, so the next token must be an operator and "a
            // b" fails.
            bool followedByOperand = false;
            const size_t used = operandNext ? ReadOperand(pos, nesting, token, followedByOperand)
                                            : ReadOperator(pos, nesting, token, followedByOperand);
            if (used == 0) return 0;
            pos += used;
            root = root ? InsertInto(std::move(root), std::move(token)) : std::move(token);
            // The tree is measured after each insert, which keeps the recursion of Insert,
            // GetDepth and Evaluate bounded. A long run such as "1+1+1" grows one level per
            // operator even without brackets.
            if (!root || root->GetDepth() > kMaxExpressionDepth) return 0;
            operandNext = followedByOperand;
        }
        tree = std::move(root);
        return pos - start;
    }

private:
    size_t Remaining(size_t pos) const { return m_text.size() - pos; }

    // An inner parse up to the closing character; 0 when it used nothing.
    size_t Inner(size_t pos, char closing, int nesting, TokenPtr& tree) const {
        // The 2 stands for the opening and closing characters: "(a)" uses 1 inside and 3 in all. A
        // missing closing character is counted too, so "(a" also gives 3, one past its end; the
        // loop in Parse then stops. "()" uses nothing inside and fails.
        const size_t used = Parse(pos + 1, closing, nesting + 1, tree);
        return used == 0 ? 0 : used + 2;
    }

    size_t ReadOperand(size_t pos, int nesting, TokenPtr& token, bool& operandNext) const {
        const char c = m_text[pos];
        switch (c) {
        case '!': return Unary(&CTokenResult::LogicalNot, token, operandNext);
        case '+': return Unary(&CTokenResult::Plus, token, operandNext);
        case '-': return Unary(&CTokenResult::Negate, token, operandNext);
        case '~': return Unary(&CTokenResult::Complement, token, operandNext);
        case '(': {
            TokenPtr inner;
            const size_t used = Inner(pos, ')', nesting, inner);
            if (used != 0) token = std::make_unique<CParenthesisToken>(std::move(inner));
            return used;
        }
        case '"': return ReadString(pos, token);
        case '\'': return ReadCharacter(pos, token);
        default: break;
        }
        if (IsDigit(c)) return ReadNumber(pos, token);
        return ReadWord(pos, token, operandNext);
    }

    // Asks for another operand, so prefix operators can follow one another, as in "!-a".
    static size_t Unary(UnaryOperation operation, TokenPtr& token, bool& operandNext) {
        token = std::make_unique<CUnaryOperatorToken>(operation);
        operandNext = true;
        return 1;
    }

    size_t ReadOperator(size_t pos, int nesting, TokenPtr& token, bool& operandNext) const {
        struct SOperator {
            std::string_view text;
            BinaryOperation operation;
            int precedence;
        };
        // Searched from the top, so an operator must stand before any other that is a prefix of
        // it: with "<" ahead of "<<", "a << b" would fail at the second "<". A lower number binds
        // tighter: "1+2<<3" is (1+2)<<3, as 5 is less than 6.
        static constexpr SOperator kBinary[] = {
            {"!=", &CTokenResult::NotEqual, 8},    {"==", &CTokenResult::Equal, 8},
            {"<<", &CTokenResult::LeftShift, 6},   {"<=", &CTokenResult::LessEqual, 7},
            {"<", &CTokenResult::Less, 7},         {">>", &CTokenResult::RightShift, 6},
            {">=", &CTokenResult::GreaterEqual, 7}, {">", &CTokenResult::Greater, 7},
            {"&&", &CTokenResult::LogicalAnd, 12}, {"&", &CTokenResult::BitAnd, 9},
            {"||", &CTokenResult::LogicalOr, 13},  {"|", &CTokenResult::BitOr, 11},
            {"*", &CTokenResult::Multiply, 4},     {"/", &CTokenResult::Divide, 4},
            {"+", &CTokenResult::Add, 5},          {"-", &CTokenResult::Subtract, 5},
            {"^", &CTokenResult::BitNot, 10},
        };
        const std::string_view rest = m_text.substr(pos);
        operandNext = true;
        // Tested before the table, where "!=" and "==" would match the first two characters and
        // leave a stray "=".
        if (rest.starts_with("!==") || rest.starts_with("===")) {
            token = std::make_unique<CRefCompareToken>(rest[0] == '=');
            return 3;
        }
        for (const SOperator& op : kBinary) {
            if (!rest.starts_with(op.text)) continue;
            token = std::make_unique<CBinaryOperatorToken>(op.operation, op.precedence);
            return op.text.size();
        }
        switch (rest[0]) {
        case '%': token = std::make_unique<CModulusToken>(); return 1;
        case '.': token = std::make_unique<CDotOperatorToken>(); return 1;
        case '?': {
            TokenPtr whenTrue;
            const size_t used = Inner(pos, ':', nesting, whenTrue);
            if (used != 0) token = std::make_unique<CConditionalToken>(std::move(whenTrue));
            return used;
        }
        case '[': {
            TokenPtr index;
            const size_t used = Inner(pos, ']', nesting, index);
            if (used != 0) token = std::make_unique<CArraySubscriptToken>(std::move(index));
            // A closed subscript is complete, so an operator must follow, as in "a[1].b" or
            // "a[1][2]".
            operandNext = false;
            return used;
        }
        default: return 0;  // a lone "!" or "=" among them
        }
    }

    size_t ReadString(size_t pos, TokenPtr& token) const {
        std::string value;
        size_t i = pos + 1;
        while (i < m_text.size()) {
            const char c = m_text[i];
            if (c == '"') {
                token = std::make_unique<CValueLiteralToken>(CTokenResult::StringLiteral(std::move(value)));
                return i + 1 - pos;
            }
            char escaped = 0;
            // Taking both characters at once keeps an escaped quote from ending the string.
            if (c == '\\' && i + 1 < m_text.size() && Escaped(m_text[i + 1], escaped)) {
                value += escaped;
                i += 2;
                continue;
            }
            // A backslash before any other character stays, and that
            // character is read as usual.
            value += c;
            ++i;
        }
        // The text ended before the closing quote.
        return 0;
    }

    // A character literal is an int: 'A' gives 65. Two bytes that form one character give the
    // first times 256 plus the second, so 0x81 0x40 becomes 129*256+64 = 33088.
    size_t ReadCharacter(size_t pos, TokenPtr& token) const {
        if (Remaining(pos) < 3) return 0;
        const std::string_view t = m_text.substr(pos);
        int32_t value = 0;
        size_t used = 0;
        char escaped = 0;
        // Must be tried before the plain form: in an escaped quote the third character is itself a
        // quote, and the plain form would stop there and return the backslash.
        if (t[1] == '\\' && t.size() >= 4 && Escaped(t[2], escaped) && t[3] == '\'') {
            value = static_cast<unsigned char>(escaped);
            used = 4;
        } else if (IsLead(t[1]) && t.size() >= 4 && t[3] == '\'') {
            value = static_cast<unsigned char>(t[1]) * 256 + static_cast<unsigned char>(t[2]);
            used = 4;
        } else if (t[2] == '\'') {
            value = static_cast<unsigned char>(t[1]);
            used = 3;
        } else {
            return 0;
        }
        token = std::make_unique<CValueLiteralToken>(CTokenResult::IntLiteral(value));
        return used;
    }

    size_t ReadNumber(size_t pos, TokenPtr& token) const {
        const size_t end = m_text.size();
        // "0x" and "0b" need four characters from the 0 on; shorter, the
        // text is a decimal number (and "0x1" fails as one).
        const bool prefixed = m_text[pos] == '0' && Remaining(pos) >= 4;
        if (prefixed && (m_text[pos + 1] == 'x' || m_text[pos + 1] == 'X')) {
            uint32_t value = 0;
            size_t i = pos + 2;
            for (; i < end && !IsDelimiter(m_text[i]); ++i) {
                const char c = m_text[i];
                uint32_t digit = 0;
                if (IsDigit(c)) {
                    digit = static_cast<uint32_t>(c - '0');
                } else if (c >= 'a' && c <= 'f') {
                    digit = static_cast<uint32_t>(c - 'a' + 10);
                } else if (c >= 'A' && c <= 'F') {
                    digit = static_cast<uint32_t>(c - 'A' + 10);
                } else {
                    return 0;
                }
                // Unsigned arithmetic keeps the low 32 bits, so 0xFFFFFFFF becomes -1 after the
                // cast and digits beyond eight push the leading ones out.
                value = value * 16 + digit;
            }
            if (i == pos + 2) return 0;
            token = std::make_unique<CValueLiteralToken>(CTokenResult::IntLiteral(static_cast<int32_t>(value)));
            return i - pos;
        }
        if (prefixed && m_text[pos + 1] == 'b') {
            uint32_t value = 0;
            size_t i = pos + 2;
            for (; i < end && !IsDelimiter(m_text[i]); ++i) {
                const char c = m_text[i];
                if (c != '0' && c != '1') return 0;
                // "0b101" runs through 1, 2 and 5.
                value = value * 2 + static_cast<uint32_t>(c - '0');
            }
            token = std::make_unique<CValueLiteralToken>(CTokenResult::IntLiteral(static_cast<int32_t>(value)));
            return i - pos;
        }
        uint32_t whole = 0;
        size_t i = pos;
        for (; i < end && IsDigit(m_text[i]); ++i) whole = whole * 10 + static_cast<uint32_t>(m_text[i] - '0');
        if (i < end && m_text[i] == '.') {
            uint32_t fraction = 0;
            int digits = 0;
            for (++i; i < end && !IsDelimiter(m_text[i]); ++i) {
                if (!IsDigit(m_text[i])) return 0;
                fraction = fraction * 10 + static_cast<uint32_t>(m_text[i] - '0');
                ++digits;
            }
            // The digits after the point are gathered as a whole number and scaled down: "1.25" is
            // 1 + 25/100. "1." has no digits, divides 0 by 1 and gives 1.0.
            const float value = static_cast<float>(static_cast<int32_t>(whole)) +
                                static_cast<float>(fraction) / std::pow(10.0f, static_cast<float>(digits));
            token = std::make_unique<CValueLiteralToken>(CTokenResult::FloatLiteral(value));
            return i - pos;
        }
        // A number must end at a delimiter or the end of the text, so "12ab" is an error and not
        // 12 followed by a name.
        if (i < end && !IsDelimiter(m_text[i])) return 0;
        token = std::make_unique<CValueLiteralToken>(CTokenResult::IntLiteral(static_cast<int32_t>(whole)));
        return i - pos;
    }

    size_t ReadWord(size_t pos, TokenPtr& token, bool& operandNext) const {
        const size_t end = m_text.size();
        // The first character is always taken; a lead byte takes its trail
        // byte with it, as far as the text goes.
        size_t i = pos;
        do {
            // Stepping over the trail byte unexamined matters because in double-byte encodings it
            // can have the value of a delimiter such as "[", which would split the name. The bound
            // keeps i from passing the end when the lead byte comes last.
            i += IsLead(m_text[i]) && i + 1 < end ? 2 : 1;
        } while (i < end && !IsDelimiter(m_text[i]));
        const std::string_view word = m_text.substr(pos, i - pos);
        if (word == "true" || word == "false") {
            token = std::make_unique<CValueLiteralToken>(CTokenResult::BoolLiteral(word == "true"));
        } else if (word == "NULL") {
            token = std::make_unique<CNullToken>();
        } else if (word == "int" || word == "float" || word == "string" || word == "bool") {
            const int32_t code = word == "int" ? 10 : word == "float" ? 11 : word == "string" ? 12 : 47;
            token = std::make_unique<CCastToken>(code);
            // A cast is a prefix operator and needs an operand, with or without parentheses: "int
            // a" and "int(a)" both work.
            operandNext = true;
        } else {
            token = std::make_unique<CVariableToken>(std::string(word));
        }
        return i - pos;
    }

    std::string_view m_text;
};

}  // namespace

// Returns the characters used without the terminator, or 0 for a syntax error or an empty or too
// long text; tree is then null. A nonzero result does not promise a tree: blanks alone are counted
// as used and leave it null, which EvaluateWithin accepts.
size_t ParseExpression(TokenPtr& tree, std::string_view text, char terminator) {
    tree.reset();
    if (text.empty() || text.size() > kMaxExpressionLength) return 0;
    TokenPtr parsed;
    const size_t used = CExpressionParser(text).Parse(0, terminator, 0, parsed);
    if (used != 0) tree = std::move(parsed);
    return used;
}

// A valid value that is neither integral nor a float, such as a string, counts as true whatever it
// holds; an invalid one is false.
bool IsTrue(const CTokenResult& value) {
    if (!value.IsValid()) return false;
    if (value.IsIntegral()) return value.ToInt() != 0;
    if (value.IsFloat()) return value.ToFloat() != 0.0f;
    return true;
}

CTokenResult EvaluateWithin(const IToken* tree, const SEvaluationContext& context) {
    if (!tree) return CTokenResult::Invalid();
    CReadBudget budget(context.pageView);
    SEvaluationContext within = context;
    // A budget the caller set is shared, so several evaluations can draw on one limit; otherwise
    // this call gets its own. It is set in a copy of the context, since the local budget ends with
    // this call and the caller's context must not point to it.
    if (!within.budget) within.budget = &budget;
    CTokenResult value;
    tree->Evaluate(value, within);
    // The tokens check their operands for a cut, but nobody has checked the root's own value yet,
    // for instance when the tree is a single variable.
    return value.IsCut() ? CTokenResult::Invalid() : value;
}

// On failure text keeps its former content, so the caller must look at the result before using it.
bool EvaluateToText(const IToken* tree, const SEvaluationContext& context, std::string& text) {
    const CTokenResult value = EvaluateWithin(tree, context);
    if (!value.IsValid()) return false;
    text = value.ToText();
    return true;
}

// An expression that cannot be evaluated gives false, the same as one that evaluates to 0.
bool EvaluateToBool(const IToken* tree, const SEvaluationContext& context) {
    return IsTrue(EvaluateWithin(tree, context));
}

}  // namespace zelkanalysis
