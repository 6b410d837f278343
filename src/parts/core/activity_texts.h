// The keys of activity templates and the activity log lines, in the game's
// code page.
#pragma once

#include <string>

namespace partsengine {

enum class EActivityText {
    // Template root.
    ComponentVersionKey,
    VersionKey,
    EndKeysKey,
    ActivityKey,
    ExtensionKey,
    BackgroundKey,
    // Component subtree.
    ShownInEditorKey,
    ClosedKey,
    LockedKey,
    ChildListKey,
    ChildrenKey,
    // Log lines.
    TemplateUnreadable,
    RegisterFailed,
    CreateFailed,
    LoadFailed,
    NameTaken,
    FileMissing,
    // The debug name of the root component of an activity built from text.
    FromTextName,
    Count,
};

const std::string& ActivityText(EActivityText id);

}  // namespace partsengine
