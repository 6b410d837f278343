// The debugger plug-ins' own texts, in the game's code page.
#pragma once

#include <string>

namespace debugplugin {

enum class EText {
    TooManyPlugins,
    GetPluginFailed,
    UnknownPlugin,
    InitializeFailed,
    SettingSaveFailed,
    SettingReadFailed,
    MenuAnalysis,
    MenuParts,
    MenuLogViewer,
    MenuSound,
};

const std::string& Text(EText id);

}  // namespace debugplugin
