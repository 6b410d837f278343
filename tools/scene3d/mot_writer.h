// Writes MOT motion images for tests, fuzz seeds and benchmarks from a plain
// description of the file's fields. It knows the layout only, not the
// reader: the tag, version and counts can be overridden and the image cut,
// so that tests can make every image a reader must refuse.
//
// Positions are written as given (file units); rotations w first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scene3dtools {

struct SMotKey {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float qw = 1.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;
};

struct SMotTrack {
    std::string name;
    int32_t id = 0;
    int32_t parentId = -1;
    // One per frame; fewer or more are written as they are.
    std::vector<SMotKey> keys;
};

struct SMotMotion {
    std::string tag = "MOT";  // written with its 0 byte
    int32_t version = 0;
    uint32_t frames = 0;
    std::vector<SMotTrack> tracks;
    // Written in place of the true counts.
    std::optional<uint32_t> frameCount, trackCount;
    // Appended after the last track (a reader ignores them).
    std::string trailingBytes;
    // The finished image cut to this many bytes.
    std::optional<size_t> truncateTo;
};

std::string WriteMot(const SMotMotion& motion);

// A chain of `tracks` bones (track k the child of k - 1, ids 10 + k) over
// `frames` frames: each bone moves along x by its index and turns about y by
// a few degrees a frame.
SMotMotion MakeSampleMotMotion(uint32_t frames, int32_t tracks);

}  // namespace scene3dtools
