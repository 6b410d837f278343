/*
 * Turns scenario text into packed images. CompileScenarioText and CompileScenarioSources both run
 * CompileNamed, which lists the functions of a text, has CompileScenarioFunction parse and build
 * each one, and passes the result to BuildScenarioImage. That packs the bit stream from
 * BuildScenarioBody behind a short header. A map of names already taken, owned by the caller of
 * CompileNamed, carries the check for duplicates from one text to the next.
 */
#include "tools/adv/scenario_image_writer.h"

#include <algorithm>
#include <map>

#include "adv/function_syntax.h"
#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"
#include "platform/text/codepage.h"

namespace advtools {

// The stream holds no field names or offsets, so a reader has to take the fields in this order and
// at these widths: six zero bits, five bits of attribute count, the attributes, the character
// table, the statement count, the statements.
std::vector<uint8_t> BuildScenarioBody(const advengine::CFunctionSyntax& function,
                                       const SScenarioImageOptions& options) {
    fileimage::CFileImageBitMaker body;
    body.WriteBits(0, 6);
    const auto& attributes = function.GetAttributes();
    // The compiler refuses more; a fixture that asks for them gets the first.
    const size_t attributeCount = std::min(attributes.size(), kMaxScenarioAttributes);
    body.WriteBits(static_cast<uint8_t>(attributeCount), 5);
    size_t written = 0;
    for (const auto& [key, value] : attributes) {
        // With 33 attributes the count says 31 and the loop stops on reaching the 32nd, so the
        // entries written agree with the count.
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
        // An overridden kind changes only these five bits; Save still writes the statement's own
        // fields after them.
        body.WriteBits(static_cast<uint8_t>(options.kindOverride.value_or(statement->GetKind())), 5);
        (void)statement->Save(body);
    }
    std::vector<uint8_t> bytes = body.GetVector();
    // The cut comes before packing, so BuildScenarioImage packs the shortened body and, without an
    // override, stores the shortened length as the unpacked size.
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
    // The tag field is exactly four bytes: a longer tag is cut and a shorter one filled with
    // zeros, so "SF" becomes S, F, 0, 0.
    tag.resize(4, '\0');
    image.WriteStringBytes(tag);
    image.WriteInt32(options.version);
    // If packing gave no result, the image is still made, with a packed size of 0 and no data
    // after the header.
    const int32_t packedSize = packed.IsValid() ? packed->GetSize() : 0;
    image.WriteInt32(options.packedSizeOverride.value_or(packedSize));
    image.WriteInt32(options.unpackedSizeOverride.value_or(static_cast<int32_t>(body.size())));
    if (packed.IsValid()) image.WriteBytes(packed->GetBuffer(), packedSize);
    std::string bytes(image.GetVector().begin(), image.GetVector().end());
    if (options.fileLimit && *options.fileLimit < bytes.size()) bytes.resize(*options.fileLimit);
    return bytes;
}

namespace {

std::string Place(const advengine::CToken& token) {
    return "line " + std::to_string(token.line) + " column " + std::to_string(token.column);
}

// The function's name where the text defines it (its first definition).
advengine::CToken NameToken(const std::string& text, const std::string& name) {
    for (advengine::CToken& token : advengine::CFunctionSyntax::ListFunctionsInText(text))
        if (token.text == name) return token;
    return {};
}

// Images are appended as they are made, so after a failure out still holds those of the functions
// before the failing one.
bool CompileNamed(const std::string& text, std::vector<SCompiledFunction>& out, std::string& error,
                  std::map<std::string, std::string>& taken, const std::string& file) {
    for (const advengine::CToken& token : advengine::CFunctionSyntax::ListFunctionsInText(text)) {
        // The file's name came from the command line, already in UTF-8.
        const auto [first, added] = taken.emplace(token.text, file + " " + Place(token));
        if (!added) {
            error = platform::text::CodePageToUtf8Lossy("function '" + token.text + "' " + Place(token)) +
                    ": a second function of this name (the first: " + first->second + ")";
            return false;
        }
        advengine::CFunctionSyntax function;
        if (!CompileScenarioFunction(text, token.text, function, error)) return false;
        out.push_back({token.text, BuildScenarioImage(function)});
    }
    return true;
}

}  // namespace

bool CompileScenarioFunction(const std::string& text, const std::string& name, advengine::CFunctionSyntax& out,
                             std::string& error) {
    std::string buffer = text;
    buffer.push_back('\0');
    if (!out.Parse(buffer, name)) {
        error = platform::text::CodePageToUtf8Lossy("function '" + name + "' not found");
        return false;
    }
    // Checked here because BuildScenarioBody would drop the surplus attributes without an error.
    if (out.GetAttributes().size() > kMaxScenarioAttributes) {
        error = platform::text::CodePageToUtf8Lossy("function '" + name + "' " + Place(NameToken(text, name))) +
                ": " + std::to_string(out.GetAttributes().size()) + " attributes, more than the " +
                std::to_string(kMaxScenarioAttributes) + " an image holds";
        return false;
    }
    advengine::CToken failing;
    std::string message;
    if (out.Build(failing, message)) return true;
    error = platform::text::CodePageToUtf8Lossy("function '" + name + "' " + Place(failing) + ": " + message);
    return false;
}

bool CompileScenarioText(const std::string& text, std::vector<SCompiledFunction>& out, std::string& error) {
    std::map<std::string, std::string> taken;
    return CompileNamed(text, out, error, taken, "this text");
}

bool CompileScenarioSources(const std::vector<SScenarioSource>& sources, std::vector<SCompiledFunction>& out,
                            std::string& error) {
    std::map<std::string, std::string> taken;
    for (const SScenarioSource& source : sources) {
        if (CompileNamed(source.text, out, error, taken, source.file)) continue;
        error = source.file + ": " + error;
        return false;
    }
    return true;
}

}  // namespace advtools
