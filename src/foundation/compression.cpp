/*
 * Runs zlib's streaming calls over whole buffers, with a z_stream that lives only for one call.
 * The two factories hand out reference-counted objects that keep no stream between calls.
 * DecompressExact adds a length check on top of a decompressor, while InflatePrefix and
 * ComputeCrc32 go to zlib directly. Failures come back as null or false, and each return after a
 * successful init ends the stream first, since zlib's internal state would leak otherwise.
 */
#include "foundation/compression.h"

#include <zlib.h>

#include <climits>
#include <cstring>

#include "foundation/imemory.h"

namespace quibb {
namespace {

class CZlibCompressor : public common::SuicideRefCounter<ICompressor> {
public:
    explicit CZlibCompressor(int level) : m_level(level) {}

    IMemory* Compress(const void* data, int size) override {
        if (size < 0 || (size > 0 && !data)) return nullptr;
        // The zeroed fields leave zalloc and zfree null, which makes zlib use its default
        // allocator.
        z_stream stream{};
        if (deflateInit2(&stream, m_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;

        // The bound guarantees that one Z_FINISH call completes the stream.
        const uLong bound = deflateBound(&stream, static_cast<uLong>(size));
        // Block sizes are int, so a larger bound would not survive the cast below.
        if (bound > static_cast<uLong>(INT_MAX)) {
            deflateEnd(&stream);
            return nullptr;
        }
        // The holder releases the block on the failure returns below; Detach passes its reference
        // to the caller on success.
        common::CInterfacePtr<IMemory> block(new common::CIMemory());
        if (!block->Allocate(static_cast<int>(bound))) {
            deflateEnd(&stream);
            return nullptr;
        }
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = block->GetBuffer();
        stream.avail_out = static_cast<uInt>(bound);
        const int result = deflate(&stream, Z_FINISH);
        if (result != Z_STREAM_END) {
            deflateEnd(&stream);
            return nullptr;
        }
        const uLong total = stream.total_out;
        if (deflateEnd(&stream) != Z_OK) return nullptr;
        // The block was sized for the worst case and is cut here to the bytes really written.
        if (!block->Resize(static_cast<int>(total))) return nullptr;
        return block.Detach();
    }

private:
    int m_level;
};

class CZlibDecompressor : public common::SuicideRefCounter<IDecompressor> {
public:
    using IDecompressor::Decompress;

    bool Decompress(void* destination, int destinationSize, const void* source, int sourceSize,
                    int* produced) override {
        // Cleared before the checks, so that a failed call reports 0 bytes.
        if (produced) *produced = 0;
        if (destinationSize < 0 || sourceSize < 0) return false;
        if ((destinationSize > 0 && !destination) || (sourceSize > 0 && !source)) return false;
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
        stream.avail_in = static_cast<uInt>(sourceSize);
        // zlib refuses a null output even when there is no room to write to.
        Bytef spare = 0;
        stream.next_out = destination ? static_cast<Bytef*>(destination) : &spare;
        stream.avail_out = static_cast<uInt>(destinationSize);
        const int result = inflate(&stream, Z_FINISH);
        const int total = static_cast<int>(stream.total_out);
        const bool ended = inflateEnd(&stream) == Z_OK;
        // Z_OK after Z_FINISH would mean a stream cut short with room left;
        // only a stream that reached its end counts.
        if (result != Z_STREAM_END || !ended) return false;
        // With room for 100 bytes and a stream of 60, bytes 60 to 99 are zeroed and produced
        // becomes 60.
        if (total < destinationSize) std::memset(static_cast<uint8_t*>(destination) + total, 0, destinationSize - total);
        if (produced) *produced = total;
        return true;
    }
};

}  // namespace

common::CInterfacePtr<ICompressor> CreateZlibCompressor(unsigned kind) {
    static constexpr int kLevels[] = {Z_DEFAULT_COMPRESSION, Z_BEST_SPEED, Z_BEST_COMPRESSION, Z_NO_COMPRESSION};
    // The kind is unsigned, so a negative value passed in turns into a huge one and is refused
    // here too.
    if (kind >= std::size(kLevels)) return {};
    return common::CInterfacePtr<ICompressor>(new CZlibCompressor(kLevels[kind]));
}

common::CInterfacePtr<IDecompressor> CreateZlibDecompressor() {
    return common::CInterfacePtr<IDecompressor>(new CZlibDecompressor());
}

bool DecompressExact(IDecompressor* decompressor, void* destination, int destinationSize, const void* source,
                     int sourceSize) {
    // Decompress accepts a short stream and pads it with zeros; comparing the produced count is
    // what refuses it here.
    int produced = 0;
    return decompressor && decompressor->Decompress(destination, destinationSize, source, sourceSize, &produced) &&
           produced == destinationSize;
}

bool InflatePrefix(void* destination, int destinationSize, const void* source, int sourceSize) {
    // Unlike Decompress, an empty destination is refused.
    if (destinationSize <= 0 || sourceSize < 0 || !destination || (sourceSize > 0 && !source)) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(destinationSize);
    // Stops once the output is full, whatever the stream holds after it.
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    // The result code alone cannot tell success: Z_OK and Z_BUF_ERROR also come back when the
    // input runs out early. Only a full output shows that the prefix is complete.
    const bool full = stream.avail_out == 0;
    inflateEnd(&stream);
    return (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) && full;
}

uint32_t ComputeCrc32(const void* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes at most a uInt of bytes a call.
    while (size > 0) {
        // Where size_t has 64 bits, 4294967306 bytes go as 4294967295 and then 11, with the
        // running value carried from one call to the next.
        const uInt chunk = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace quibb
