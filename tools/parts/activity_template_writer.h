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

}  // namespace partstools
