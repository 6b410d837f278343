#include "tools/adv/scenario_image_writer.h"

#include <algorithm>

#include "adv/function_syntax.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace advtools {

std::vector<uint8_t> BuildScenarioBody(const advengine::CFunctionSyntax& function,
                                       const SScenarioImageOptions& options) {
    fileimage::CFileImageBitMaker body;
    body.WriteBits(0, 6);
    const auto& attributes = function.GetAttributes();
    // Five bits hold at most 31 attributes; the rest cannot be stored.
    const size_t attributeCount = std::min<size_t>(attributes.size(), 31);
    body.WriteBits(static_cast<uint8_t>(attributeCount), 5);
    size_t written = 0;
    for (const auto& [key, value] : attributes) {
        if (written++ == attributeCount) break;
        body.WriteBool(false);
        advengine::WriteIndexList(body, key);
        advengine::WriteIndexList(body, value);
    }
    advengine::WriteByteList(body, function.GetCharMap().GetBytes());
    const auto& statements = function.GetStatements();
    body.WriteInt32(options.statementCountOverride.value_or(static_cast<int32_t>(statements.size())));
    for (const auto& statement : statements) {
        body.WriteBool(false);
        body.WriteBits(static_cast<uint8_t>(options.kindOverride.value_or(statement->GetKind())), 5);
        (void)statement->Save(body);
    }
    std::vector<uint8_t> bytes = body.GetVector();
    if (options.bodyLimit && *options.bodyLimit < bytes.size()) bytes.resize(*options.bodyLimit);
    return bytes;
}

std::string BuildScenarioImage(const advengine::CFunctionSyntax& function, const SScenarioImageOptions& options) {
    const std::vector<uint8_t> body = BuildScenarioBody(function, options);
    const common::CInterfacePtr<ICompressor> deflater = quibb::CreateZlibCompressor(0);
    const common::CInterfacePtr<IMemory> packed(
        deflater->Compress(body.data(), static_cast<int>(body.size())));
    fileimage::CFileImageMaker image;
    std::string tag = options.tag;
    tag.resize(4, '\0');
    image.WriteStringBytes(tag);
    image.WriteInt32(options.version);
    const int32_t packedSize = packed.IsValid() ? packed->GetSize() : 0;
    image.WriteInt32(options.packedSizeOverride.value_or(packedSize));
    image.WriteInt32(options.unpackedSizeOverride.value_or(static_cast<int32_t>(body.size())));
    if (packed.IsValid()) image.WriteBytes(packed->GetBuffer(), packedSize);
    std::string bytes(image.GetVector().begin(), image.GetVector().end());
    if (options.fileLimit && *options.fileLimit < bytes.size()) bytes.resize(*options.fileLimit);
    return bytes;
}

bool CompileScenarioFunction(const std::string& text, const std::string& name, advengine::CFunctionSyntax& out,
                             std::string& error) {
    std::string buffer = text;
    buffer.push_back('\0');
    if (!out.Parse(buffer, name)) {
        error = "function '" + name + "' not found";
        return false;
    }
    advengine::CToken failing;
    std::string message;
    if (out.Build(failing, message)) return true;
    error = "function '" + name + "' line " + std::to_string(failing.line) + " column " +
            std::to_string(failing.column) + ": " + message;
    return false;
}

bool CompileScenarioText(const std::string& text, std::vector<SCompiledFunction>& out, std::string& error) {
    for (const std::string& name : advengine::CFunctionSyntax::ListFunctionNamesInText(text)) {
        advengine::CFunctionSyntax function;
        if (!CompileScenarioFunction(text, name, function, error)) return false;
        out.push_back({name, BuildScenarioImage(function)});
    }
    return true;
}

}  // namespace advtools
