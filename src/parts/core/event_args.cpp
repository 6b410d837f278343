/*
 * Flattens event records into the ordered variable lists that observers read, replacing whatever
 * the caller's vector held.
 */
#include "parts/core/event_args.h"

namespace partsengine {

namespace {

// Kind keeps its default, kInt.
CGUIMessageVariable IntVariable(int32_t value) {
    CGUIMessageVariable v;
    v.IntValue = value;
    return v;
}

CGUIMessageVariable FlagVariable(bool value) {
    CGUIMessageVariable v;
    v.Kind = CGUIMessageVariable::kBool;
    v.BoolValue = value;
    return v;
}

}  // namespace

void SDragingEventArgs::GetVariables(std::vector<CGUIMessageVariable>& out) const {
    out = {IntVariable(pressX), IntVariable(pressY), IntVariable(x), IntVariable(y), IntVariable(button)};
}

// The order of the tests decides: a cancelled drag without a drop target gives 1, not 2 or 3, and
// positionLost counts only together with cancelled, so alone it gives 0.
int32_t SDragEndEventArgs::GetEndCode() const {
    if (noDropTarget) return 1;
    if (cancelled) return positionLost ? 3 : 2;
    return 0;
}

void SDragEndEventArgs::GetVariables(std::vector<CGUIMessageVariable>& out) const {
    out = {IntVariable(button), IntVariable(GetEndCode())};
}

void SChangedFlgEventArgs::GetVariables(std::vector<CGUIMessageVariable>& out) const { out = {FlagVariable(flag)}; }

void SSwipingEventArgs::GetVariables(std::vector<CGUIMessageVariable>& out) const {
    out = {IntVariable(pressX), IntVariable(pressY), IntVariable(x), IntVariable(y), FlagVariable(inertia)};
}

}  // namespace partsengine
