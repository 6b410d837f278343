// Breakpoint conditions: a one-line C-like expression over the paused
// script's variables, parsed once into a tree of tokens and evaluated each
// time the breakpoint's address is reached. Evaluation only reads variables.
//
// Kept as the analysis tool's users know it: operators need white space
// where the word that precedes them could take them ("a!=b" reads the word
// "a!", "x?1:2" is one word); "0x" and "0b" numbers need four characters
// from the 0 on; "&&" and "||" evaluate both sides; conditionals group from
// the left. A condition deeper than kMaxExpressionDepth levels or longer
// than kMaxExpressionLength bytes does not parse, so that neither parsing,
// evaluation nor destruction recurses without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "debugger/debugfile/token_result.h"

namespace zelkanalysis {

inline constexpr int kMaxExpressionDepth = 64;
inline constexpr size_t kMaxExpressionLength = 4096;

class IToken;
using TokenPtr = std::unique_ptr<IToken>;

// One node of a parsed expression; it owns its children.
class IToken {
public:
    virtual ~IToken() = default;
    // The tree-building step, called on the root that owns this token (held
    // by self): the new root, or null on a syntax error, when both trees
    // are gone.
    virtual TokenPtr Insert(TokenPtr self, TokenPtr token) = 0;
    // Smaller binds tighter.
    virtual int GetPrecedence() const = 0;
    virtual void Evaluate(CTokenResult& out, const SEvaluationContext& context) const = 0;
    // Levels of the tree from this token down, this one included.
    virtual int GetDepth() const = 0;

protected:
    IToken() = default;
    IToken(const IToken&) = default;
    IToken& operator=(const IToken&) = default;
};

// The number of characters consumed, or 0 on a syntax error (no tree then).
// The scan stops at the terminator character; a whole condition is parsed
// with terminator 0 and taken only when the count reaches its length. An
// empty text gives 0.
size_t ParseExpression(TokenPtr& tree, std::string_view text, char terminator);

// The tree's value, read within a budget of its own (a view's caps: at most
// 8 MiB of text) unless the context brings one. A value read short of what
// its variable holds is invalid, and so is all that is made from it: a
// condition adding a long text to itself from every leaf of a balanced
// tree made the text's length times its leaves, and copied it at each level.
CTokenResult EvaluateWithin(const IToken* tree, const SEvaluationContext& context);
// False without a tree or for an invalid result; else the result's text.
bool EvaluateToText(const IToken* tree, const SEvaluationContext& context, std::string& text);
// False without a tree or for an invalid result; numbers are true when not
// 0, any other valid value is true.
bool EvaluateToBool(const IToken* tree, const SEvaluationContext& context);
// The truth of a value as EvaluateToBool takes it; false when not valid.
bool IsTrue(const CTokenResult& value);

}  // namespace zelkanalysis
