/*
 * Writes a motion as a header followed by its tracks, each a name, two ids and its keys, and
 * generates a bone chain to feed it. The keys carry no count of their own: a reader can only go by
 * the frame count in the header. Trailing bytes are added before the cut, so the cut can remove
 * them too.
 */
#include "tools/scene3d/mot_writer.h"

#include <bit>
#include <cmath>

#include "foundation/fileimage.h"

namespace scene3dtools {

std::string WriteMot(const SMotMotion& motion) {
    fileimage::CFileImageMaker image;
    const auto floatValue = [&image](float f) { image.WriteInt32(std::bit_cast<int32_t>(f)); };
    image.WriteString(motion.tag);
    image.WriteInt32(motion.version);
    image.WriteInt32(static_cast<int32_t>(motion.frameCount.value_or(motion.frames)));
    image.WriteInt32(static_cast<int32_t>(motion.trackCount.value_or(static_cast<uint32_t>(motion.tracks.size()))));
    for (const SMotTrack& track : motion.tracks) {
        image.WriteString(track.name);
        image.WriteInt32(track.id);
        image.WriteInt32(track.parentId);
        // A track with more or fewer keys than the header's frame count shifts all that follows
        // it.
        for (const SMotKey& key : track.keys) {
            // With the four filler words below, a key takes 11 words, or 44 bytes.
            for (const float f : {key.x, key.y, key.z, key.qw, key.qx, key.qy, key.qz}) floatValue(f);
            // The four words a reader skips.
            for (int i = 0; i < 4; ++i) image.WriteInt32(0x7F7F7F7F);
        }
    }
    std::string bytes(reinterpret_cast<const char*>(image.GetData()), image.GetSize());
    bytes += motion.trailingBytes;
    if (motion.truncateTo && *motion.truncateTo < bytes.size()) bytes.resize(*motion.truncateTo);
    return bytes;
}

SMotMotion MakeSampleMotMotion(uint32_t frames, int32_t tracks) {
    SMotMotion motion;
    motion.frames = frames;
    for (int32_t t = 0; t < tracks; ++t) {
        SMotTrack track;
        track.name = "bone" + std::to_string(t);
        track.id = 10 + t;
        // Track 0 is the root; track 2 gets id 12 and parent 11.
        track.parentId = t == 0 ? -1 : 10 + t - 1;
        for (uint32_t f = 0; f < frames; ++f) {
            SMotKey key;
            key.x = static_cast<float>(t) + static_cast<float>(f) * 0.5f;
            key.y = static_cast<float>(t);
            // A quaternion takes half the angle: at 3 degrees a frame, frame 10 is turned by 30
            // degrees, so qw is cos 15 and qy is sin 15.
            const float half = static_cast<float>(f) * 3.0f * 0.5f * 3.14159265f / 180.0f;
            key.qw = std::cos(half);
            key.qy = std::sin(half);
            track.keys.push_back(key);
        }
        motion.tracks.push_back(std::move(track));
    }
    return motion;
}

}  // namespace scene3dtools
