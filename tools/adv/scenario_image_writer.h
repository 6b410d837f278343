// Writes compiled scenario images: the container, the attributes, the
// character table and the statements, each statement through the runtime's
// own Save, so that reader and writer share one definition of the fields.
// The options break the container and the body, for tests of the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace advengine {
class CFunctionSyntax;
}

namespace advtools {

struct SScenarioImageOptions {
    std::string tag = "SF  ";
    int32_t version = 1;
    std::optional<int32_t> packedSizeOverride;
    std::optional<int32_t> unpackedSizeOverride;
    // The statement count stored instead of the true one.
    std::optional<int32_t> statementCountOverride;
    // The kind written for every statement instead of its own.
    std::optional<int> kindOverride;
    // The unpacked body cut to this many bytes before packing.
    std::optional<size_t> bodyLimit;
    // The finished image cut to this many bytes.
    std::optional<size_t> fileLimit;
};

// The unpacked body of a parsed and built function.
std::vector<uint8_t> BuildScenarioBody(const advengine::CFunctionSyntax& function,
                                       const SScenarioImageOptions& options = {});
// The whole image.
std::string BuildScenarioImage(const advengine::CFunctionSyntax& function, const SScenarioImageOptions& options = {});

// An image holds the attribute count in five bits.
inline constexpr size_t kMaxScenarioAttributes = 31;

// Parses the named function out of scenario text and builds it; on failure
// (also for more attributes than an image holds) the error, in UTF-8, names
// the line and column.
bool CompileScenarioFunction(const std::string& text, const std::string& name, advengine::CFunctionSyntax& out,
                             std::string& error);
// Every function of the text compiled to an image under its name; a second
// function of a name already taken fails, as its image would stand for
// the first's.
struct SCompiledFunction {
    std::string name;
    std::string image;
};
bool CompileScenarioText(const std::string& text, std::vector<SCompiledFunction>& out, std::string& error);

// The sources of one archive: a name is taken once over all of them. The
// error begins with the file's name.
struct SScenarioSource {
    std::string file;
    std::string text;
};
bool CompileScenarioSources(const std::vector<SScenarioSource>& sources, std::vector<SCompiledFunction>& out,
                            std::string& error);

}  // namespace advtools
