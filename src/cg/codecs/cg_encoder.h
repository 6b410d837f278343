// Surface to file bytes: QNT (lossless, with alpha) for saved surfaces, JPEG
// (colour only) for screenshots. Both read the surface and leave it unchanged.
#pragma once

#include <cstdint>

#include "foundation/imemory.h"
#include "foundation/interface.h"
#include "foundation/surface.h"

class IEncodeCG : public IInterface {
public:
    // The file's bytes in a new block (the caller's reference) or null. The
    // second argument is not used; callers pass 0.
    virtual IMemory* Encode(ISurface* surface, int32_t unused) = 0;

protected:
    ~IEncodeCG() = default;
};

inline constexpr GUID kIID_IEncodeCGQNT = common::GuidFromString("{0BB1D361-659C-4025-A696-8E9AEBEADE3A}");
inline constexpr GUID kIID_IEncodeCGJPEG = common::GuidFromString("{C8A138FA-AD67-472B-B0B2-9F069A297C90}");

namespace encodecg {

// A new encoder (count 1, the caller's) for one of the two ids; null otherwise.
IEncodeCG* CreateEncodeCG(const GUID& id);

}  // namespace encodecg
