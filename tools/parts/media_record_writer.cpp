/*
 * Packs the movie record in the fixed order of its writes, and builds the 3D layer record directly
 * as bytes.
 */
#include "tools/parts/media_record_writer.h"

#include "foundation/fileimage.h"

namespace partstools {

std::vector<uint8_t> MovieSpriteRecord(const SMovieRecordSpec& spec) {
    fileimage::CFileImageMaker maker;
    maker.WriteUInt8(spec.created);
    maker.WriteString(spec.file);
    maker.WriteInt32(spec.soundID);
    maker.WriteInt32(spec.soundGroup);
    for (const int32_t c : spec.colour) maker.WriteInt32(c);
    maker.WriteInt32(spec.position);
    return maker.GetVector();
}

std::vector<uint8_t> Layer3DSpriteRecord(uint8_t bound, const std::vector<uint8_t>& pluginState) {
    std::vector<uint8_t> bytes{bound};
    // With a bound byte other than 1 the record is that single byte, and pluginState is ignored.
    if (bound == 1) bytes.insert(bytes.end(), pluginState.begin(), pluginState.end());
    return bytes;
}

}  // namespace partstools
