// The GUI state image in the form the script keeps it: a script int array
// whose element 0 is the uncompressed size of a zlib stream (0 for bytes
// stored as they are) and whose further elements carry the bytes, four to
// an element, little-endian. The image itself starts with its data version.
// The engine's save and load operations (CGUIEngine) build on these.
#pragma once

#include <cstdint>
#include <vector>

namespace vant3vm {
class IVMArray;
}

namespace partsengine {

// The size a compressed image may declare: at most this many times the
// bytes its array holds after element 0 (kMinStateImageLimit whatever they
// are), and never above kMaxStateImageSize. The writer pads a stream that
// packs tighter with zeros after its end, so what it writes reads back.
inline constexpr int64_t kStateImagePerStoredByte = 256;
inline constexpr int64_t kMinStateImageLimit = int64_t(1) << 20;
// The array sits compressed inside a save or serialize file, so its size
// says nothing of the file's: a few hundred KB of file may hold an array of
// MBs of repetitive records. Whatever the array's size, no load makes more
// than what any small file may cost: loading an image, its unpacked bytes
// included, makes at most this, the floor every save load has
// (common::kLoadCostFloor), so that arrays written before the writer padded
// for what loading makes, which hold a few KB of stream for MBs of forms,
// keep loading.
inline constexpr int64_t kMaxStateImageSize = int64_t(256) << 20;
// What an array carrying `stored` bytes of stream may declare.
int64_t StateImageLimit(int64_t stored);

// The image's bytes; false for fewer than two elements, an array of anything
// but ints, a declared size out of bounds (a size past StateImageLimit with a
// log line) or a stream that does not inflate to exactly the declared size.
bool ReadStateBlob(vant3vm::IVMArray* array, std::vector<uint8_t>& bytes);
// The writers leave the array as it was when they fail; no bytes leave it
// alone.
// `charge` is what loading the image makes beside its bytes: an image whose
// bytes as the reader counts them (a plain image's whole words) and charge
// pass kMaxStateImageSize is refused. A compressed stream that packs tighter
// than StateImageLimit takes is padded with zeros after its end.
bool WriteStateBlobPlain(vant3vm::IVMArray* array, const std::vector<uint8_t>& bytes, int64_t charge = 0);
bool WriteStateBlobCompressed(vant3vm::IVMArray* array, const std::vector<uint8_t>& bytes, int64_t charge = 0);
// True above 33; otherwise the script machine's error report says why.
bool CheckStateVersion(int32_t version);

}  // namespace partsengine
