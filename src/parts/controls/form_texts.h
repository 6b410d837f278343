// The form's and the form group's fixed texts (keys of their dumps and EX
// definitions) in the game's code page; the size key comes from the
// controls' table.
#pragma once

#include <string>

namespace partsengine {

enum class EFormText {
    CloseStepKey,
    MinSizeKey,
    MaxSizeKey,
    ResizableKey,
    TitleBarIncreaseKey,
    IconKey,
    TitleKey,
    CaptionColorKey,
    ClientColorKey,
    FoldedKey,
    FoldHeightKey,
    CloseButtonEnabledKey,
    // The form group's: the table count and a table's sub-tree (with its
    // index after it), the snap flags, the column count and a column's
    // sub-tree, the form numbers.
    TableCountKey,
    TableKey,
    SnapKey,
    ColumnCountKey,
    ColumnKey,
    FormNumbersKey,
    // The development-mode log line of an EX count beyond what is read:
    // the key and the count.
    CountCappedLog,
    // The form's close button caption.
    CloseCaption,
    Count,
};

const std::string& FormText(EFormText id);

}  // namespace partsengine
