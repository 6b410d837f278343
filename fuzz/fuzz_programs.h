// The table of fuzz targets that the fuzz program chooses from by the name it
// was started under (see CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzzprograms {

struct SFuzzTarget {
    std::string_view topic;
    int (*run)(const uint8_t* data, size_t size);
    int (*init)(int* argc, char*** argv);  // null when the target has none
};

std::span<const SFuzzTarget> FuzzTargets();

// The topic of a program started as ".../<topic><suffix>", or empty.
inline std::string_view TopicOf(const char* program, std::string_view suffix) {
    std::string_view name(program);
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
        return {};
    }
    name.remove_suffix(suffix.size());
    return name;
}

}  // namespace fuzzprograms
