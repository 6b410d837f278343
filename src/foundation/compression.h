// zlib compression services: whole blocks in one call, zlib format (RFC 1950)
// with a 32 KB window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/interface.h"

class IMemory;

class ICompressor : public IInterface {
public:
    // The compressed bytes in a new block whose reference passes to the caller,
    // or null on failure (also for sizes below 0).
    virtual IMemory* Compress(const void* data, int size) = 0;

protected:
    ~ICompressor() = default;
};

class IDecompressor : public IInterface {
public:
    // Inflates source into destination. True when the stream is whole and fits;
    // false for a corrupt or truncated stream and when the destination is too
    // small. A stream that ends before the destination is full still succeeds:
    // the rest of the destination is zeroed and *produced (when given) tells how
    // many bytes the stream held, so that strict callers can refuse it.
    virtual bool Decompress(void* destination, int destinationSize, const void* source, int sourceSize,
                            int* produced) = 0;

    bool Decompress(void* destination, int destinationSize, const void* source, int sourceSize) {
        return Decompress(destination, destinationSize, source, sourceSize, nullptr);
    }

protected:
    ~IDecompressor() = default;
};

namespace quibb {

// kind 0: default level, 1: fastest, 2: smallest, 3: stored; others: empty.
common::CInterfacePtr<ICompressor> CreateZlibCompressor(unsigned kind);
common::CInterfacePtr<IDecompressor> CreateZlibDecompressor();

// For formats that store the uncompressed size beside the stream: true only
// when the stream is whole and fills the destination exactly.
bool DecompressExact(IDecompressor* decompressor, void* destination, int destinationSize, const void* source,
                     int sourceSize);

// The first destinationSize bytes a zlib stream inflates to, without the
// rest: a reader that sizes what a large stream makes from its first bytes
// sees them before the whole is unpacked. False when the stream is corrupt
// or ends before giving that many.
bool InflatePrefix(void* destination, int destinationSize, const void* source, int sourceSize);

// The standard CRC-32 (zlib's: reflected polynomial 0xEDB88320, all bits set
// before and complemented after); 0 for no bytes.
uint32_t ComputeCrc32(const void* data, size_t size);

}  // namespace quibb
