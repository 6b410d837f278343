// What the persistent script libraries share about their files in the save
// folder: the zlib image ("TAG\0", version 0, raw size, stored size, stream),
// the check of a name a script chose, and the rule that a file which failed
// to load is never written over: the next save first moves it aside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISaveData;

namespace persistfile {

// Raw sizes above this, or above kMaxInflateRatio times the stored size, are
// refused before anything is allocated for them.
inline constexpr uint32_t kMaxRawSize = 64u << 20;
inline constexpr uint64_t kMaxInflateRatio = 1032;

// tag (three letters), version 0, raw size, stored size and the body
// compressed at the best level. False when compression fails.
bool PackZlibImage(const char* tag, const std::vector<uint8_t>& body, std::vector<uint8_t>& image);

enum class EUnpackResult {
    Body,   // body holds the inflated bytes
    Empty,  // a raw or stored size of 0: nothing to decode
    Damaged,
};

// Checks tag, version and sizes and inflates the body to exactly the raw size.
EUnpackResult UnpackZlibImage(const char* tag, const std::vector<uint8_t>& image, std::vector<uint8_t>& body);

// A name chosen by a script for a file of the save folder: it must keep to
// the save folder's own naming rule and lie, links followed, inside the
// folders scripts may reach.
bool IsAllowedSaveName(const std::string& name);

// Writes a settings file through the store. When `damaged` is set the file in
// its place failed to load: it is moved aside first, and cleared once the new
// file is written. A failed write is reported with the file's name.
bool WriteOverDamaged(ISaveData* store, const std::string& name, const std::vector<uint8_t>& bytes, bool& damaged);

}  // namespace persistfile
