// What the fuzz programs and their seed writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// Refusals and range reports come by the thousand while fuzzing: answer every
// message box and script error dialog at once and show nothing.
void InstallQuietDialogs();

// Writes one seed file into the corpus folder; false when it cannot.
bool WriteSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size);
bool WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);
bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes);
// A seed of the byte that picks the kind of record, then the record.
bool WriteKindSeed(const std::string& folder, const std::string& name, uint8_t kind,
                   const std::vector<uint8_t>& record);

}  // namespace fuzzsupport
