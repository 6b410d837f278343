/*
 * Turns number tokens and parenthesised expressions into typed values and stores them in a
 * definition or a column default. ParseValue drives the work: it moves the cursor over an optional
 * sign, an optional cast and an operand, then hands the result to an IValueTarget. A "(" operand
 * goes to EvaluateParenthesised, which collects tokens up to the matching ")" for a
 * CReversePolishNotation, where Build must succeed before Evaluate can give a result. Arithmetic
 * passes SCalcValue records around, built through Int and Float so that both number forms stay in
 * step.
 */
#include "exdata/ex_expression.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "exdata/define_data.h"
#include "exdata/ex_token_list.h"
#include "exdata/format_data.h"
#include "exdata/parse_log.h"
#include "foundation/float_to_int.h"

namespace exfile {

using messages::Id;

SCalcValue SCalcValue::Int(int32_t value) { return {1, value, static_cast<float>(value)}; }

SCalcValue SCalcValue::Float(float value) { return {2, common::FloatToInt(value), value}; }

SCalcValue ParseNumberToken(const SToken& token) {
    const std::string& text = token.text;
    if (IsIntegerNumberText(text)) {
        // Out of the int range the digits wrap to 32 bits.
        const long long wide = std::strtoll(text.c_str(), nullptr, 10);
        // The casts go through unsigned types so that the low 32 bits are kept: 4294967297 becomes
        // 1 and 2147483648 becomes -2147483648.
        return SCalcValue::Int(static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(wide))));
    }
    if (IsDecimalNumberText(text)) return SCalcValue::Float(std::strtof(text.c_str(), nullptr));
    if (text == "true") return SCalcValue::Int(1);
    if (text == "false") return SCalcValue::Int(0);
    return {};
}

namespace {

// A higher number binds tighter, so 1 + 2 << 3 is 3 << 3, or 24. The bar has no case and gets the
// default 0, the loosest of the binary operators.
int ExpressionPrecedence(ETokenKind kind) {
    switch (kind) {
    case ETokenKind::Unary: return 6;
    case ETokenKind::Star:
    case ETokenKind::Slash:
    case ETokenKind::Percent: return 5;
    case ETokenKind::Plus:
    case ETokenKind::Minus: return 4;
    case ETokenKind::ShiftLeft:
    case ETokenKind::ShiftRight: return 3;
    case ETokenKind::Ampersand: return 2;
    case ETokenKind::Caret: return 1;
    default: return 0;
    }
}

// Evaluate passes over a kind that is neither a number, a unary nor listed here, so a new operator
// needs an entry here, in ExpressionPrecedence and in ApplyBinary.
bool IsBinaryOperator(ETokenKind kind) {
    switch (kind) {
    case ETokenKind::Plus:
    case ETokenKind::Minus:
    case ETokenKind::Star:
    case ETokenKind::Slash:
    case ETokenKind::Percent:
    case ETokenKind::Ampersand:
    case ETokenKind::Bar:
    case ETokenKind::Caret:
    case ETokenKind::ShiftLeft:
    case ETokenKind::ShiftRight: return true;
    default: return false;
    }
}

SCalcValue CastValue(const SCalcValue& value, const std::string& type) {
    if (value.type == 0) return value;
    if (type == "int") return SCalcValue::Int(value.intValue);
    if (type == "float") return SCalcValue::Float(value.floatValue);
    return value;
}

SCalcValue NegateValue(const SCalcValue& value) {
    // Integers wrap: the most negative one stays itself.
    if (value.type == 1) return SCalcValue::Int(static_cast<int32_t>(0u - static_cast<uint32_t>(value.intValue)));
    if (value.type == 2) return SCalcValue::Float(-value.floatValue);
    return value;
}

// Sums, differences and products are computed unsigned, where overflow is defined, then brought
// back here: 2147483647 + 1 gives -2147483648.
int32_t WrapInt(uint32_t value) { return static_cast<int32_t>(value); }

// One float operand makes + - * / work on the float forms; the remainder, bitwise and shift
// operators use the integer forms and give an integer. On false, out is left untouched.
bool ApplyBinary(ETokenKind kind, const SCalcValue& left, const SCalcValue& right, SCalcValue& out) {
    const bool anyFloat = left.type == 2 || right.type == 2;
    const auto l = static_cast<uint32_t>(left.intValue);
    const auto r = static_cast<uint32_t>(right.intValue);
    switch (kind) {
    case ETokenKind::Plus:
        out = anyFloat ? SCalcValue::Float(left.floatValue + right.floatValue) : SCalcValue::Int(WrapInt(l + r));
        return true;
    case ETokenKind::Minus:
        out = anyFloat ? SCalcValue::Float(left.floatValue - right.floatValue) : SCalcValue::Int(WrapInt(l - r));
        return true;
    case ETokenKind::Star:
        out = anyFloat ? SCalcValue::Float(left.floatValue * right.floatValue) : SCalcValue::Int(WrapInt(l * r));
        return true;
    case ETokenKind::Slash:
        // Both forms must be zero, because 0.5 has the integer form 0 yet is a valid divisor.
        if (right.intValue == 0 && right.floatValue == 0.0f) return false;
        if (anyFloat) {
            out = SCalcValue::Float(left.floatValue / right.floatValue);
        } else if (left.intValue == INT32_MIN && right.intValue == -1) {
            // The one quotient outside the int range wraps instead of trapping.
            out = SCalcValue::Int(INT32_MIN);
        } else {
            out = SCalcValue::Int(left.intValue / right.intValue);
        }
        return true;
    case ETokenKind::Percent:
        if (right.intValue == 0) return false;
        // Any remainder by -1 is 0; answering it directly avoids INT32_MIN % -1, which overflows.
        out = SCalcValue::Int(right.intValue == -1 ? 0 : left.intValue % right.intValue);
        return true;
    case ETokenKind::Ampersand: out = SCalcValue::Int(WrapInt(l & r)); return true;
    case ETokenKind::Bar: out = SCalcValue::Int(WrapInt(l | r)); return true;
    case ETokenKind::Caret: out = SCalcValue::Int(WrapInt(l ^ r)); return true;
    // Only the low five bits of the count are used, as shifting by 32 or more is undefined; a
    // count of 33 shifts by 1.
    case ETokenKind::ShiftLeft: out = SCalcValue::Int(WrapInt(l << (r & 31u))); return true;
    case ETokenKind::ShiftRight: out = SCalcValue::Int(left.intValue >> (r & 31u)); return true;
    default: return false;
    }
}

}  // namespace

// Operands go straight to m_output, while operators wait on the stack until an operator that binds
// no tighter, a closing parenthesis or the end releases them. (2 + 3 * 4) comes out as 2 3 4 * +.
// On failure m_ready stays false, so Evaluate refuses to run.
bool CReversePolishNotation::Build(const std::vector<SToken>& tokens) {
    m_output.clear();
    m_ready = false;
    std::vector<SToken> stack;
    ETokenKind previous = ETokenKind::End;
    for (const SToken& input : tokens) {
        const ETokenKind before = previous;
        // Records the kind as it was read, before any rewriting: after the second > of a shift it
        // is Greater, so the minus in 8 >> -1 counts as a sign.
        previous = input.kind;
        SToken token = input;
        switch (token.kind) {
        case ETokenKind::End: return false;
        case ETokenKind::Less:
        case ETokenKind::Greater:
            // A shift is put together from two equal tokens: the first is passed over, and the
            // second finds its twin in before and becomes the operator.
            if (before != token.kind) continue;
            token.kind = token.kind == ETokenKind::Less ? ETokenKind::ShiftLeft : ETokenKind::ShiftRight;
            token.text = token.kind == ETokenKind::ShiftLeft ? "<<" : ">>";
            break;
        case ETokenKind::Plus:
        case ETokenKind::Minus:
        case ETokenKind::Tilde:
        case ETokenKind::TypeWord:
            // With no finished operand on the left this is a prefix operator. A plus then changes
            // nothing and is dropped.
            if (before != ETokenKind::Number && before != ETokenKind::RightParen) {
                if (token.kind == ETokenKind::Plus) continue;
                token.kind = ETokenKind::Unary;
                // Pushed without releasing others, so that prefix operators apply from the inside
                // out: - ~ 5 becomes 5 ~ -, which is 6.
                stack.push_back(std::move(token));
                continue;
            }
            break;
        case ETokenKind::Number: m_output.push_back(std::move(token)); continue;
        case ETokenKind::RightParen:
            while (!stack.empty()) {
                SToken top = std::move(stack.back());
                stack.pop_back();
                if (top.kind == ETokenKind::LeftParen) break;
                m_output.push_back(std::move(top));
            }
            continue;
        case ETokenKind::LeftParen: stack.push_back(std::move(token)); continue;
        default: break;
        }
        const int precedence = ExpressionPrecedence(token.kind);
        // Releasing on equal precedence makes operators group to the left: 10 - 4 - 3 is 3, not 9.
        // The parenthesis needs its own test because its precedence 0 would tie with that of the
        // bar.
        while (!stack.empty() && stack.back().kind != ETokenKind::LeftParen &&
               ExpressionPrecedence(stack.back().kind) >= precedence) {
            m_output.push_back(std::move(stack.back()));
            stack.pop_back();
        }
        stack.push_back(std::move(token));
    }
    while (!stack.empty()) {
        m_output.push_back(std::move(stack.back()));
        stack.pop_back();
    }
    m_ready = true;
    return true;
}

bool CReversePolishNotation::Evaluate(SCalcValue& result) const {
    if (!m_ready) return false;
    std::vector<SCalcValue> values;
    for (const SToken& token : m_output) {
        if (token.kind == ETokenKind::Number) {
            values.push_back(ParseNumberToken(token));
        } else if (token.kind == ETokenKind::Unary) {
            if (values.empty()) continue;
            SCalcValue& top = values.back();
            if (token.text == "-") {
                top = NegateValue(top);
            } else if (token.text == "~") {
                top = SCalcValue::Int(WrapInt(~static_cast<uint32_t>(top.intValue)));
            } else {
                top = CastValue(top, token.text);
            }
        } else if (IsBinaryOperator(token.kind)) {
            if (values.size() < 2) return false;
            const SCalcValue right = values.back();
            values.pop_back();
            const SCalcValue left = values.back();
            values.pop_back();
            SCalcValue out;
            if (!ApplyBinary(token.kind, left, right, out)) return false;
            values.push_back(out);
        }
    }
    if (values.size() != 1) return false;
    result = values.front();
    return true;
}

bool EvaluateParenthesised(CTokenCursor& cursor, SCalcValue& result) {
    std::vector<SToken> tokens;
    int depth = 0;
    while (!cursor.AtEnd()) {
        const SToken& token = cursor.Get();
        tokens.push_back(token);
        if (token.kind == ETokenKind::LeftParen) ++depth;
        // Leaving before Next keeps the cursor on the closing parenthesis, which also lets AtEnd
        // below tell a missing one from a failed evaluation.
        if (token.kind == ETokenKind::RightParen && --depth == 0) break;
        cursor.Next();
    }
    if (cursor.AtEnd()) return false;
    CReversePolishNotation rpn;
    return rpn.Build(tokens) && rpn.Evaluate(result);
}

// ---- targets

void CDefinitionTarget::SetSourceName(std::string_view name) { m_data->SetSourceName(name); }
void CDefinitionTarget::StoreString(std::string_view text) { m_data->SetStringValue(text); }
void CDefinitionTarget::StoreInt(int32_t value) { m_data->SetInt(value); }
void CDefinitionTarget::StoreFloat(float value) { m_data->SetFloat(value); }

void CColumnDefaultTarget::SetSourceName(std::string_view name) { m_column->SetSourceName(name); }

void CColumnDefaultTarget::StoreString(std::string_view text) {
    m_column->type = 3;
    m_column->SetStringDefault(text);
}

void CColumnDefaultTarget::StoreInt(int32_t value) {
    m_column->type = 1;
    m_column->SetIntDefault(value);
}

void CColumnDefaultTarget::StoreFloat(float value) {
    m_column->type = 2;
    m_column->SetFloatDefault(value);
}

// ---- the value rule

bool ParseValue(IValueTarget& target, CTokenCursor& cursor, int32_t declaredType, messages::Id otherOperand,
                CParseLog* log, const SToken* operandToken) {
    {
        const SToken& first = cursor.Get();
        if (first.text != first.source) target.SetSourceName(first.source);
        if (first.kind == ETokenKind::StringLiteral) {
            target.StoreString(first.text);
            return true;
        }
    }
    bool negate = false;
    if (cursor.Get().kind == ETokenKind::Plus || cursor.Get().kind == ETokenKind::Minus) {
        negate = cursor.Get().kind == ETokenKind::Minus;
        if (!cursor.Next()) {
            log->AppendTokenMessage(messages::Text(Id::ExSignOnly), nullptr);
            return false;
        }
    }
    std::string cast;
    if (cursor.Get().kind == ETokenKind::TypeWord) {
        const SToken& castToken = cursor.Get();
        if (castToken.text == "string" || castToken.text == "key") {
            log->AppendTokenMessage(messages::Text(Id::ExStringCast), &castToken);
            return false;
        }
        cast = castToken.text;
        if (!cursor.Next()) {
            log->AppendTokenMessage(messages::Text(Id::ExTypeOnly), &castToken);
            return false;
        }
    }
    SCalcValue value;
    bool decibels = false;
    const SToken& operand = cursor.Get();
    if (operand.kind == ETokenKind::Number) {
        value = ParseNumberToken(operand);
        if (value.type == 0) {
            log->AppendTokenMessage(messages::Text(Id::ExNumberConvert), &operand);
            return false;
        }
        // The suffix is looked for only after a plain number, not after a parenthesised
        // expression. Peeking leaves the cursor on the number when no suffix follows.
        const SToken* next = cursor.PeekNext();
        if (next && next->kind == ETokenKind::Identifier && next->text == "db") {
            cursor.Next();
            decibels = true;
        }
    } else if (operand.kind == ETokenKind::LeftParen) {
        // Copied because evaluation moves the cursor; when the closing parenthesis is missing, the
        // message points back to this opening one.
        const SToken open = operand;
        if (!EvaluateParenthesised(cursor, value)) {
            if (cursor.AtEnd()) {
                log->AppendTokenMessage(messages::Text(Id::ExExpressionSyntax), &open);
            } else {
                log->AppendTokenMessage(messages::Text(Id::ExExpressionFailed), &cursor.Get());
            }
            return false;
        }
    } else {
        log->AppendTokenMessage(messages::Text(otherOperand), operandToken ? operandToken : &operand);
        return false;
    }
    // The order matters: the sign is applied first, then the cast, then the decibel conversion. -
    // int 2.7 gives -2, and -6 db must be negative before it is turned into a factor.
    if (negate) value = NegateValue(value);
    if (!cast.empty()) value = CastValue(value, cast);
    if (decibels) {
        const float x = value.floatValue;
        // Decibels become an amplitude factor, 10 to the power x / 20, held between 0 and 1: -6
        // gives about 0.501, 0 and above give 1, -100 and below give 0.
        value = SCalcValue::Float(x >= 0.0f ? 1.0f : x <= -100.0f ? 0.0f : std::pow(10.0f, x * 0.05f));
    }
    if (value.type == 0) return false;
    // A declared type picks the matching form, so 2.7 declared int stores 2 and 3 declared float
    // stores 3.0; otherwise the value's own type decides.
    if (declaredType == 1) {
        target.StoreInt(value.intValue);
    } else if (declaredType == 2) {
        target.StoreFloat(value.floatValue);
    } else if (value.type == 1) {
        target.StoreInt(value.intValue);
    } else {
        target.StoreFloat(value.floatValue);
    }
    return true;
}

}  // namespace exfile
