// The ways every module makes an EX source. Each returns a holder of a new
// source into which one load was made, or an empty holder when the load
// failed (its parse log has then gone to the log line; callers report the
// failure in their own words). Text loads take script constants from the
// debug-information file when the running main system offers it.
#pragma once

#include <cstddef>
#include <string>

#include "exdata/ex_interfaces.h"

namespace exfile {

// A missing file gives a working empty source.
common::CInterfacePtr<IEXReader> CreateBinaryEXReaderFromFile(const std::string& path);
common::CInterfacePtr<IEXReader> CreateBinaryEXReader(const void* data, size_t length);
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
