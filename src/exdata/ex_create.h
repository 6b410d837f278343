// The ways every module makes an EX source. Each returns a holder of a new
// source into which one load was made, or an empty holder when the load
// failed (its parse log has then gone to the log line; callers report the
// failure in their own words). Text loads take script constants from the
// debug-information file when the running main system offers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "exdata/ex_interfaces.h"

namespace exfile {

// A missing file gives a working empty source.
common::CInterfacePtr<IEXReader> CreateBinaryEXReaderFromFile(const std::string& path);
common::CInterfacePtr<IEXReader> CreateBinaryEXReader(const void* data, size_t length);

// What the binary images a reader reads together from one file (the members
// of an archive) may cost: the bytes their bodies unpack to and the objects
// they make. Each image alone is held to its own bounds, but a file of many
// small ones could make each make its most.
struct SEXLoadBudget {
    int64_t bodyBytes = 0;
    int64_t objects = 0;
    // The last load failed for passing what was left.
    bool passed = false;
};
// For a file of that stored size: one image at its most, and beyond that 64
// bytes of body and one object a stored byte (about 180 bytes of memory,
// within what a hostile file may cost).
SEXLoadBudget EXLoadBudgetFor(uint64_t storedBytes);
// As above, the image also held to what is left of the budget: a body or
// objects past it fail the load before they are made. What the load unpacked
// and made, whether it failed or not, is taken off.
common::CInterfacePtr<IEXReader> CreateBinaryEXReader(const void* data, size_t length, SEXLoadBudget& budget);
// Every text file of the folder and below; a missing folder gives an empty
// source.
common::CInterfacePtr<IEXReader> CreateEXReaderFromFolder(const std::string& folder);
// A file whose extension is not txtex or txt gives an empty source.
common::CInterfacePtr<IEXReader> CreateEXReaderFromFile(const std::string& path);
common::CInterfacePtr<IEXReader> CreateTextEXReader(const void* data, size_t length);
// By content: 11 bytes or fewer are refused with a log line; "HEAD" at 0 and
// "EXTF" at 8 make a binary image; anything else is text.
common::CInterfacePtr<IEXReader> CreateEXReader(const void* data, size_t length);
common::CInterfacePtr<IEXReaderList> CreateEXReaderList();

}  // namespace exfile
