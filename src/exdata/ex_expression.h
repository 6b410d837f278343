// Numbers in EX text: the numeric value record, number tokens, casts, the
// decibel suffix, parenthesised integer/float expressions, and the one rule
// by which a value is read wherever the text gives one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "exdata/ex_token.h"
#include "foundation/messages.h"

namespace exfile {

class CDefineData;
class CFormatData;
class CParseLog;
class CTokenCursor;

// Both fields always hold the value: an int's float is the int converted,
// a float's int is the float truncated toward zero.
struct SCalcValue {
    // 0 none, 1 integer, 2 float.
    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;

    static SCalcValue Int(int32_t value);
    static SCalcValue Float(float value);
};

SCalcValue ParseNumberToken(const SToken& token);

// Operator-precedence conversion of one parenthesised expression to postfix
// order, and its evaluation.
class CReversePolishNotation {
public:
    bool Build(const std::vector<SToken>& tokens);
    bool Evaluate(SCalcValue& result) const;

private:
    std::vector<SToken> m_output;
    bool m_ready = false;
};

// From the cursor's "(" through its matching ")", where the cursor is left;
// false when the list ends first (the cursor is then at the end) or the
// expression does not evaluate.
bool EvaluateParenthesised(CTokenCursor& cursor, SCalcValue& result);

// What a value is stored into: a definition (a scalar, an array element, a
// table cell) or a column's default.
class IValueTarget {
public:
    virtual void SetSourceName(std::string_view name) = 0;
    virtual void StoreString(std::string_view text) = 0;
    virtual void StoreInt(int32_t value) = 0;
    virtual void StoreFloat(float value) = 0;

protected:
    ~IValueTarget() = default;
};

class CDefinitionTarget final : public IValueTarget {
public:
    explicit CDefinitionTarget(CDefineData* data) : m_data(data) {}
    void SetSourceName(std::string_view name) override;
    void StoreString(std::string_view text) override;
    void StoreInt(int32_t value) override;
    void StoreFloat(float value) override;

private:
    CDefineData* m_data;
};

// Storing also gives the column the type of what was stored.
class CColumnDefaultTarget final : public IValueTarget {
public:
    explicit CColumnDefaultTarget(CFormatData* column) : m_column(column) {}
    void SetSourceName(std::string_view name) override;
    void StoreString(std::string_view text) override;
    void StoreInt(int32_t value) override;
    void StoreFloat(float value) override;

private:
    CFormatData* m_column;
};

// The value rule, from the cursor on the value's first token; the cursor is
// left on its last one. declaredType: 1 int, 2 float, 0 or 3 as written.
// otherOperand: the caller's message for an operand that is no value,
// reported with operandToken (the operand itself when null).
bool ParseValue(IValueTarget& target, CTokenCursor& cursor, int32_t declaredType, messages::Id otherOperand,
                CParseLog* log, const SToken* operandToken = nullptr);

}  // namespace exfile
