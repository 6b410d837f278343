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

// Parses the named function out of scenario text and builds it; on failure
// the error names the line and column.
bool CompileScenarioFunction(const std::string& text, const std::string& name, advengine::CFunctionSyntax& out,
                             std::string& error);
// Every function of the text compiled to an image under its name.
struct SCompiledFunction {
    std::string name;
    std::string image;
};
bool CompileScenarioText(const std::string& text, std::vector<SCompiledFunction>& out, std::string& error);

}  // namespace advtools
