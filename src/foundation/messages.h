// The runtime's own message texts. The source keeps them as UTF-8; Text()
// hands them out in the runtime's code page, converted once in one place, so
// that they compare and print like every other text of the runtime.
#pragma once

#include <string>

namespace messages {

enum class Id {
    // Error notices
    ErrorHeading,
    ErrorBegin,
    ErrorEnd,
    ErrorOkCancelBegin,
    ErrorOkCancelEnd,
    ErrorOkCancelForcedOk,
    ShowMessageBegin,
    ShowMessageEnd,
    // The script machine's error dialog
    VMErrorHeading,
    VMErrorLogBegin,
    VMErrorLogEnd,
    CallStackHeading,
    VMErrorDialogCaption,
    VMErrorDialogCallStackLabel,
    VMErrorDialogIgnore,
    VMErrorDialogCopy,
    VMErrorDialogContinue,
    VMErrorDialogStop,
    VMErrorDialogFont,
    // Start-up
    DllLoadFailed,
    // Code file loader
    AinReadFailed,
    AinOldVersion,
    AinInflateFailed,
    AinChunkParseFailed,
    AinVersionUnsupported,
    AinUnknownChunk,
    AinSwitchTableFailed,
    // Profiler
    ProfileUnnamedFunction,
    ProfileUnnamedLibrary,
    ProfileTitle,
    ProfileTotalTime,
    ProfileHeader,
    ProfileRow,
    // Script heap
    HeapFreeListMismatch,
    GlobalPageOutOfRange,
    GlobalPageCannotSet,
    StringPageSetFailed,
    ArrayPageOutOfRange,
    ArrayInsertAllocFailed,
    ArrayInsertResizeFailed,
    ArrayEraseReleaseFailed,
    ArrayEraseResizeFailed,
    StructPageOutOfRange,
    // EX data
    ExDuplicateKeyWithSource,
    ExDuplicateKey,
    ExTokenLine,
    ExLine,
    ExLoadFailureReport,
    ExBinaryHeaderReadFailed,
    ExBinaryDataReadFailed,
    ExBinaryValueReadFailed,
    ExDuplicateDefinition,
    ExFileReadFailed,
    ExBinaryParseFailed,
    ExTextParseFailed,
    ExTextFileMarker,
    ExMemoryParseFailed,
    ExEmptyBinary,
    // Display modes
    DisplayDeviceCreateFailed,
    DisplayDeviceInitializeFailed,
    DisplayModeEnumerationFailed,
    DisplayModeNotFound,
    DisplayCooperativeLevelFailed,
    DisplayModeSetFailed,
    DisplayModeRestoreFailed,
    // System information
    OSNameUnknown,
    OSServicePackSixOrLater,
    OSNameSeparator,

    Count
};

// The text in the runtime's code page. A text that the code page cannot hold
// is kept as its UTF-8 bytes.
const std::string& Text(Id id);

// The same text as written in the source (UTF-8).
const char* Utf8Text(Id id);

}  // namespace messages
