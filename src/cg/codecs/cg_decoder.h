// The picture decoder front: turns the bytes of a CG file (QNT, AJP, PNG,
// JPEG, BMP, TGA) into a 32-bit surface, recognising the format from the
// bytes themselves. One process-wide front serves the main thread and the CG
// manager's worker at once; it keeps no per-call state.
#pragma once

#include <cstdint>

#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/surface_factory.h"

// A decoded picture: its surface (every query is forwarded to it) and the
// display offset some formats carry.
class ICGSurface : public ISurface {
public:
    // Every decoded picture answers 0.
    virtual int32_t GetExtra(int32_t which) = 0;
    virtual int32_t GetOffsetX() = 0;
    virtual int32_t GetOffsetY() = 0;

protected:
    ~ICGSurface() = default;
};

// One format's decoder, made for one call and released after it.
class ICGDecoder : public IInterface {
public:
    // A new picture (count 1, the caller's) or null. Only the AJP decoder
    // writes into the data, and it puts every byte back before returning.
    virtual ICGSurface* Decode(uint8_t* data, int32_t size, ISurfaceFactory* factory) = 0;
    virtual bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) = 0;

protected:
    ~ICGDecoder() = default;
};

enum CGFormat : int32_t {
    NotRecognised = -1,
    PM = 0,
    BMP = 1,
    QNT = 2,
    JPEG = 3,
    AJP = 4,
    PNG = 5,
    TGA = 6,
};

class IDecodeCG : public IInterface {
public:
    // A new picture or null. The data must not be read or decoded by another
    // thread during the call: an AJP's bytes are unmasked in place meanwhile.
    virtual ICGSurface* Decode(uint8_t* data, int32_t size) = 0;
    // Reads the leading bytes only (a TGA's footer is read from the end of
    // what is given).
    virtual int32_t GetFormat(const uint8_t* data, int32_t size) = 0;
    // Both outputs are 0 unless the answer is true; a JPEG never answers.
    virtual bool GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height) = 0;

protected:
    ~IDecodeCG() = default;
};

class IDecodeCG2 : public IDecodeCG {
protected:
    ~IDecodeCG2() = default;
};

// Both ids reach the one front.
inline constexpr GUID kIID_IDecodeCG = common::GuidFromString("{49DFC85D-8828-4A86-958C-4A6B37DF1FE9}");
inline constexpr GUID kIID_IDecodeCG2 = common::GuidFromString("{B69DA3CA-91BD-42F2-95FD-775D66B5CBAF}");

namespace decodecg {

// Pictures larger than this on either side, or of more pixels than this,
// are refused, whatever the format, before their surface is made: sizes come
// from files and size every buffer that follows. A side may reach the
// renderer's largest texture (16384, for long scrolling strips); the pixels
// are those of 4096 x 4096, a 64 MiB surface and as much again in its
// texture, so that a picture of a few hundred bytes cannot cost more than a
// hostile file may (256 MB).
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
inline constexpr bool IsPictureSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// A progressive JPEG's decoder passes over the whole picture once for each
// scan, and a scan of a few bytes may stand for a pass: real encoders write
// ten or so (twenty at the most), and a stream of more than this many is
// refused before any is decoded (at 4096 x 4096 a pass costs about 10 ms,
// and a 210 KB stream held 410 of them).
inline constexpr int32_t kMaxJPEGScans = 32;

// The scans of a JPEG, or of an AJP's colour part, counted from the markers
// alone; 0 for the other formats.
int32_t CountPictureScans(const uint8_t* data, int32_t size);

// Boot's factory step: replaces the process-wide front with a new one that
// takes the surface factory existing now.
bool CreateDecodeCG();
// Teardown: empties the process-wide front; holders keep theirs alive.
void DestroyDecodeCG();
// A counted copy of the front; empty before the factory step.
common::CInterfacePtr<IDecodeCG2> GetDecodeCG();

}  // namespace decodecg
