// PNG to QNT or AJP, for game folders made by hand: the PNG is read as the
// runtime reads it, so a grey or palette PNG becomes an alpha-only picture
// and an RGB PNG one without alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"

namespace cgtools {

// The decoder front for a program that does not boot the runtime (tools,
// benchmarks, fuzz targets): the surface factory and the front are made the
// first time they are missing. A counted holder.
common::CInterfacePtr<IDecodeCG2> StandaloneDecoder();

enum class ConvertTarget { QNT, AJP };

// False with the reason in `error` when the input is not a PNG the runtime
// decodes or the output cannot be made.
bool ConvertPNG(const std::vector<uint8_t>& png, ConvertTarget target, std::vector<uint8_t>& out, std::string& error);

}  // namespace cgtools
