/*
 * Builds one container in memory: it zlib-packs the input, or takes the caller's stream as it
 * stands, then writes tag, version, both sizes, stream and trailing bytes in that order. The cut
 * comes last, so it can fall anywhere, even inside the header.
 */
#include "tools/scene3d/zlb_writer.h"

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/imemory.h"

namespace scene3dtools {

std::string WrapZlb(const std::string& bytes, const SZlbOptions& options) {
    std::string stream;
    if (options.rawStream) {
        // With a raw stream the compressor never runs, yet the unpacked size still defaults to the
        // length of the input bytes.
        stream = *options.rawStream;
    } else {
        const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(options.compressorKind);
        if (!compressor.IsValid()) return {};
        const common::CInterfacePtr<IMemory> packed(compressor->Compress(bytes.data(), static_cast<int>(bytes.size())));
        if (!packed.IsValid()) return {};
        stream.assign(reinterpret_cast<const char*>(packed->GetBuffer()), static_cast<size_t>(packed->GetSize()));
    }
    fileimage::CFileImageMaker image;
    image.WriteString(options.tag);
    image.WriteInt32(options.version);
    image.WriteInt32(options.unpackedSize.value_or(static_cast<int32_t>(bytes.size())));
    image.WriteInt32(options.packedSize.value_or(static_cast<int32_t>(stream.size())));
    image.WriteBytes(stream.data(), static_cast<int64_t>(stream.size()));
    image.WriteBytes(options.trailing.data(), static_cast<int64_t>(options.trailing.size()));
    std::string out(image.GetVector().begin(), image.GetVector().end());
    // A limit at or past the end changes nothing; the container is never padded.
    if (options.truncateTo && *options.truncateTo < out.size()) out.resize(*options.truncateTo);
    return out;
}

}  // namespace scene3dtools
