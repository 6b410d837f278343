// The sprite engine's notices, kept in the source as UTF-8 and handed out in
// the runtime's code page.
#pragma once

#include <string>

namespace dalvet {

enum class ESpriteText {
    TextureMissing,
    TextureNotMade,
    TextureOver2048,
    TextureCreateFailed,
    PluginBuildFailed,
    ShaderSetupFailed,
    ViewBuildFailed,
    ViewDrawFailed,
    EngineInitFailed,
    Count,
};

const std::string& SpriteText(ESpriteText id);

}  // namespace dalvet
