// What the picture decoders' fuzz targets and their seed writers share. Each
// target forces its own format's signature onto the input, so that mutations
// reach that decoder's body instead of falling between formats, and decodes
// through the front as the CG manager does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace picturefuzz {

// One input for one format code (see CGFormat).
int FuzzPicture(int32_t format, const uint8_t* data, size_t size);

// Writes the format's seed corpus (files our writers make) into the folder;
// the process's exit status.
int WritePictureSeeds(int32_t format, int argc, char** argv);

}  // namespace picturefuzz
