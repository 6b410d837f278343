/*
 * Answers lookups from the maps a test has filled, with a neutral value for a name that is not
 * there.
 */
#include "adv/adv_fakes.h"

namespace advtest {

// The maps are tried in this order, so a name in both ints and strings counts as an int.
int32_t CFakeScriptLookup::GetGlobalType(const std::string& name) {
    if (ints.contains(name)) return advengine::kTypeCodeInt;
    if (floats.contains(name)) return advengine::kTypeCodeFloat;
    if (strings.contains(name)) return advengine::kTypeCodeString;
    if (bools.contains(name)) return advengine::kTypeCodeBool;
    return -1;
}

void CFakeConstants::GetSourcePosition(int32_t, int32_t* file, int32_t* line) const {
    // Either pointer may be null when the caller wants just the other value.
    if (file) *file = -1;
    if (line) *line = -1;
}

int32_t CFakeConstants::GetIntConstant(const char* name) const {
    const auto it = ints.find(name);
    return it == ints.end() ? 0 : it->second;
}

float CFakeConstants::GetFloatConstant(const char* name) const {
    const auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

const char* CFakeConstants::GetStringConstant(const char* name) const {
    const auto it = strings.find(name);
    // Null keeps a missing constant apart from an empty one; the text belongs to the map entry.
    return it == strings.end() ? nullptr : it->second.c_str();
}

bool CFakeConstants::GetBoolConstant(const char* name) const {
    const auto it = bools.find(name);
    return it != bools.end() && it->second;
}

}  // namespace advtest
