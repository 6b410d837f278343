// Writes the ZLB containers of the 3D archive: every resource file is stored
// as its bytes packed in one, under the entry name of the file with ".zlb"
// appended. Every header field can be overridden and the container cut or
// extended, so that tests can build the containers a reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace scene3dtools {

struct SZlbOptions {
    std::string tag = "ZLB";  // written with its 0 byte
    int32_t version = 0;
    // Written in place of the true sizes.
    std::optional<int32_t> unpackedSize;
    std::optional<int32_t> packedSize;
    // The packed stream in place of the compressed bytes.
    std::optional<std::string> rawStream;
    // As quibb::CreateZlibCompressor: 0 default, 1 fastest, 2 smallest, 3 stored.
    unsigned compressorKind = 0;
    // Appended after the stream (a reader ignores them).
    std::string trailing;
    // The finished container cut to this many bytes.
    std::optional<size_t> truncateTo;
};

// The container of the bytes; empty when the compressor fails.
std::string WrapZlb(const std::string& bytes, const SZlbOptions& options = {});

}  // namespace scene3dtools
