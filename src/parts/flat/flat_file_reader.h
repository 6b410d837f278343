// The reader of FLAT animation files: a chunked little-endian file of a
// header, a main timeline, a library of named resources and texture
// atlases, read into a CFlatData. It writes no message: a failed read is
// reported by whoever asked for the flat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cg/manager/cg_archive_budget.h"
#include "parts/flat/flat_data.h"

namespace partsengine {

// A compressed timeline body states its inflated size, which is refused
// before anything is allocated when zlib could not give it (about 1032 bytes
// out of one) or when the bodies of the file, the main timeline and every
// library timeline together, would pass kMaxFlatInflatedBytes: a packed
// body of 64 KiB can state 64 MiB. No real flat comes near it (a long one,
// 50 layers keyed on 3,000 frames, inflates to about 15 MiB).
inline constexpr int64_t kMaxFlatInflatedBytes = int64_t(64) << 20;
inline constexpr int64_t kMaxFlatBodyRatio = 1032;
// What the records of a file become in memory, counted from their counts
// before each list is made: an empty layer record of 20 bytes becomes a
// shared object of about 240, a script key of 8 bytes one of about 100.
// With the inflated bytes a file read holds at most about 192 MiB.
inline constexpr int64_t kMaxFlatObjectBytes = int64_t(128) << 20;
// The highest frame rate a header may state. Real flats play at 24 to 60
// frames a second; a rate past this one is refused, since every update then
// takes rate / 60 steps, each over every layer (a rate of 10^9 asked for
// the most steps an update at every frame). Rates of zero or below step
// nothing and are read as they stand.
inline constexpr int32_t kMaxFlatFps = 1000;

enum class EFlatReadFault {
    None,
    // Not a flat, or broken.
    Broken,
    // Its bodies would inflate past kMaxFlatInflatedBytes.
    InflatedSize,
    // Its records would take more than kMaxFlatObjectBytes.
    Records,
    // Its frame rate is above kMaxFlatFps.
    Rate,
    // A picture of its library or atlases would take the pictures of its
    // file past their budget.
    Pictures,
    // Its pictures would pass what its reader was allowed (what a GUI state
    // load has left): the flat is refused before that picture is decoded.
    Allowance,
};

// A flat decodes every picture of its library and atlases as it is read, and
// the densest picture the decoders take is about 16 KB stored for 64 MiB:
// a flat of 1 MB held 3.3 GiB, and an archive's names over one flat read it
// again for each. So each picture is charged from its header, before it is
// decoded, to the ledger of the file the flat came from, at what its surface
// will hold, and gives its bytes back when the picture goes with the flat.
struct SFlatPictureCharge {
    // The file's ledger; without one the read charges a ledger of its own,
    // for the bytes it is given as the file.
    std::shared_ptr<cgmanager::CArchivePictureLedger> ledger;
    // Lets go of the pictures of that file that only a cache keeps, once,
    // when a picture does not fit.
    std::function<void()> makeRoom;
    // Set by a read refused with EFlatReadFault::Pictures: the picture (its
    // library name, or TALT[n] for the atlas n), the total it would have
    // made and the budget.
    std::string refusedPicture;
    uint64_t refusedTotal = 0;
    uint64_t budget = 0;
    // What this flat's pictures may hold together, from their headers,
    // before each is decoded (EFlatReadFault::Allowance past it), and what
    // they were charged so far.
    uint64_t allowance = UINT64_MAX;
    uint64_t taken = 0;
};

// Resets the flat, then reads the whole file into it; false for a null or
// empty file and for any fault (the flat then holds a part and is to be
// discarded), which `fault`, when given, tells. The bytes are writable
// because a picture decoder may unmask an AJP picture in place; it puts
// every byte back before it returns. A picture refused for its file's
// budget refuses the flat, as a picture that does not decode does.
bool ReadFlatFile(CFlatData& flat, uint8_t* data, int64_t size, EFlatReadFault* fault = nullptr,
                  SFlatPictureCharge* pictures = nullptr);

}  // namespace partsengine
