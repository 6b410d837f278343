// RGBA8 pictures as PNG files, through libpng: captured frames, and the
// pictures tests keep of what they compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

// rgba: width x height pixels, rows from the top. Written to a temporary
// file and renamed, so a reader never sees half a picture.
bool WritePngRgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// False for a file that is not a PNG picture; any PNG is converted to RGBA8.
bool ReadPngRgba(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba);

}  // namespace platform::gpu
