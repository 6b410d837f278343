// Writes activity templates as EX text in the game's code page, for tests,
// fuzz seeds and benchmarks: the root keys, the component tree with each
// component's type, its test view value and its flags, nested children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace partstools {

struct SActivityComponentSpec {
    std::string name;
    // The component type by its name (UTF-8); empty writes no kind section.
    std::string typeName = "按钮";
    // The test view's value key; none below 0.
    int32_t value = -1;
    // More lines of the kind section (UTF-8, without indent); a line that
    // starts with "*" goes one level deeper per star, as a state's keys do.
    std::vector<std::string> kindLines;
    // More of the kind section after those, as EX text already in the
    // game's code page, each line with its own stars (the section's keys
    // stand two stars below the component's name): a step list from
    // tools/construction, say.
    std::string kindText;
    // Other property lines (UTF-8, without indent), such as "アルファ = 255".
    std::vector<std::string> lines;
    bool hiddenInEditor = false;
    bool closed = false;
    bool locked = false;
    std::vector<SActivityComponentSpec> children;
};

struct SActivityTemplateSpec {
    int32_t componentVersion = 48;
    int32_t version = 6;
    std::vector<int32_t> endKeys;
    bool withActivityTree = true;
    std::vector<SActivityComponentSpec> components;
    std::string extension;
    std::string background;
};

std::string WriteActivityTemplate(const SActivityTemplateSpec& spec);

// A numeral part drawn in a font or cut from a strip, as a template states
// it.
struct SNumeralPartSpec {
    int32_t size = 24;
    float bold = 0.0f;
    float edge = 0.0f;
    int32_t value = 0;
    bool comma = false;
    int32_t digitCount = 0;
    // When named, the digits are cut from this strip CG by the widths
    // instead of drawn in the font.
    std::string strip;
    std::vector<int32_t> widths;
};

// A template of low-level parts N0, N1, ..., each a numeral in its normal
// state.
std::string WriteNumeralTemplate(const std::vector<SNumeralPartSpec>& numerals);

// A template of low-level parts L0, L1, ..., each a loop CG of that many
// pictures in its normal state, every picture the CG of that name (a name
// without a number names one CG for each picture).
std::string WriteLoopCGTemplate(const std::vector<int32_t>& pictures, const std::string& cg);

// A template of that many low-level parts P0, P1, ..., each a picture of
// the CG of that name in its normal state, in that transform mode (1 and
// 2 mirror it).
std::string WritePictureTemplate(int32_t count, const std::string& cg, int32_t mode);

}  // namespace partstools
