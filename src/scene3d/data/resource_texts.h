// The 3D resource store's messages, in the game's code page: converted once
// from the UTF-8 sources. Each is a format text for common::Format.
#pragma once

#include <string>

namespace varrowengine {

enum class EResourceText {
    // %s: a definition file's key.
    DefinitionReloadFailed,
    // %s: the archive member of a compiled definition.
    DefinitionMemberReadFailed,
    // %s: an archive entry that exists but could not be read.
    ArchiveEntryReadFailed,
    // %s: the alpha map missing beside a loose colour picture.
    AlphaMapMissing,
    // Colour width, colour height, map width, map height.
    CombinedSizeMismatch,
    // %s: a texture name.
    TextureNotPowerOfTwo,
    NormalTextureNotPowerOfTwo,
    TextureReadFailed,
    // %s, %s: the texture and its alpha map.
    TextureWithAlphaReadFailed,
    Count,
};

const std::string& ResourceText(EResourceText id);

}  // namespace varrowengine
