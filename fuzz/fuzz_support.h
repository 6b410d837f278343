// What the fuzz programs and their seed writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// Refusals and range reports come by the thousand while fuzzing: answer every
// message box and script error dialog at once and show nothing.
void InstallQuietDialogs();

// A seed writer takes the corpus folder as its one argument; false, with the
// usage told, when it is not given.
bool SeedFolderGiven(int argc, char** argv);

// Writes one seed file into the corpus folder; false when it cannot.
bool WriteSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size);
bool WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);
bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes);
// A seed of the byte that picks the kind of record, then the record.
bool WriteKindSeed(const std::string& folder, const std::string& name, uint8_t kind,
                   const std::vector<uint8_t>& record);

// The members of an archive a target packs itself: the input cut at each
// `marker`, at most `most` of them (the last holds the rest). The seed
// writers join members the same way.
inline constexpr std::string_view kMemberMarker{"\xFF" "MBR" "\xFF", 5};
std::vector<std::string_view> CutIntoMembers(const uint8_t* data, size_t size, size_t most);
std::string JoinMembers(const std::vector<std::string>& members);

}  // namespace fuzzsupport
