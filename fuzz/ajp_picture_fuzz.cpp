// The AJP decoder through the picture front: see picture_fuzz_common.h.
#include <cstddef>
#include <cstdint>

#include "cg/codecs/cg_decoder.h"
#include "picture_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return picturefuzz::FuzzPicture(AJP, data, size);
}
