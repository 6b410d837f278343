// The three archive formats that describe a picture in terms of another CG
// named inside the file: the difference CG ("dcf "), the padded CG ("pcf ")
// and the cut-out CG ("ccr "). Each is a run of chunks (a four-byte tag, a
// little-endian byte count of at least 1, the data); names inside are stored
// scrambled. Loaders decode the picture, header readers make the record from
// the first bytes only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_info.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/surface.h"
#include "graphics/surface_factory.h"

namespace cgmanager {

// Where a difference or cut-out CG finds its base: the CG manager. `depth`
// counts the descriptions being loaded around this one, so that a chain of
// descriptions that leads back to itself ends.
class ICGBaseSource {
public:
    virtual common::CInterfacePtr<ISurface> LoadBaseCG(const std::string& name, int depth) = 0;
    virtual common::CInterfacePtr<ICGInfo> GetBaseCGInfo(const std::string& name) = 0;

protected:
    ~ICGBaseSource() = default;
};

// How many descriptions may nest: a base that is itself a description, and
// so on. A deeper chain (a loop above all) fails to load.
inline constexpr int kMaxCGDescriptionDepth = 8;

// Whether the first bytes are one of the three tags; the result's kind or 0.
ECGKind DescriptionKind(const uint8_t* data, size_t size);

struct SCGLoaded {
    common::CInterfacePtr<ISurface> surface;
    common::CInterfacePtr<ICGInfo> info;
};

// Each fills `out` and answers true, or answers false and leaves it empty. The
// member's bytes are lent to the picture decoder (which puts them back). A
// difference's flag count past its flags is refused before any is made;
// refusal, when given, then receives the rest of a log line that begins with
// the file's name.
bool DecodeDCF(IMemory* member, IDecompressor* decompressor, IDecodeCG* decoder, ICGBaseSource& source, int depth,
               SCGLoaded& out, std::string* refusal = nullptr);
// A padded picture whose canvas is larger than a picture may be is refused
// before its picture is decoded, refusal receiving the rest of the line.
bool DecodePCF(IMemory* member, IDecodeCG* decoder, SCGLoaded& out, std::string* refusal = nullptr);
// A cut larger than its source, or than a picture may be, is refused before
// the source is decoded; refusal, when given, then receives the rest of a
// log line that begins with the file's name.
bool DecodeCCR(IMemory* member, ISurfaceFactory* factory, IDecodeCG* decoder, ICGBaseSource& source, int depth,
               SCGLoaded& out, std::string* refusal = nullptr);

// A JPEG's size from its frame header, walking the markers without decoding;
// `read` gives the bytes at a position of a stream of `size` bytes.
bool WalkJPEGMarkers(uint32_t size, const std::function<bool(uint32_t at, uint8_t* out, uint32_t count)>& read,
                     int32_t& width, int32_t& height);
// A picture's size from its header: the decoder's answer, or for a JPEG
// (which the decoder does not answer) its frame header's.
bool ReadPictureSize(IDecodeCG* decoder, const uint8_t* data, size_t size, int32_t& width, int32_t& height);
// The size of the picture a description's own decode makes, from its chunks
// alone: the picture a difference or padded CG holds, a cut-out's cut (a
// base is loaded as a picture of its own). False when they do not tell it.
bool DescribedPictureSize(IMemory* member, IDecodeCG* decoder, int32_t& width, int32_t& height);

// Records from the first bytes of a file; empty when the header chunks do not
// parse within them.
common::CInterfacePtr<ICGInfo> ReadDCFInfo(const uint8_t* head, size_t size);
common::CInterfacePtr<ICGInfo> ReadPCFInfo(const uint8_t* head, size_t size);
common::CInterfacePtr<ICGInfo> ReadCCRInfo(const uint8_t* head, size_t size);

}  // namespace cgmanager
