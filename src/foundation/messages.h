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
    // Script machine: object, execution and the stack instructions
    VMInterfaceMissing,
    VMCompressionInitFailed,
    VMAinParseFailed,
    VMInitFailed,
    VMFunctionMissing,
    VMFuncPageCreateFailed,
    VMMainHasParameters,
    VMRequiredInfoFailed,
    VMRequiredInfoFailedNumber,
    VMRequiredReturnMismatch,
    VMRequiredOptionalRefused,
    VMRequiredArgCountMismatch,
    VMRequiredArgTypeMismatch,
    VMUndefinedOpcode,
    VMInstructionError,
    VMInstructionNotImplemented,
    VMCodeOutOfRange,
    VMJumpOutOfRange,
    VMStackUnderflow,
    VMCallDepthLimit,
    VMLocalPageGetFailedNumber,
    VMStructPageGetFailed,
    VMReturnStateExhausted,
    VMReturnLeaveLocalFailed,
    VMReturnNoLocalPage,
    VMReturnNoReturnOffset,
    VMEndOfMain,
    VMFunctionInfoFailed,
    VMFunctionIdInfoFailed,
    VMRunFuncPageFailed,
    VMRunMethodPageFailed,
    VMRunParentPageFailed,
    VMRunPushLocalFailed,
    VMRunPushStructFailed,
    VMRunArgumentsFailed,
    VMRunResultFailed,
    VMStringPageReleaseFailed,
    VMStringPageGetFailed,
    VMPageDecFailed,
    VMArrayRangeError,
    VMRangeError,
    VMDumpMemoryName,
    VMDumpFileName,
    VMDumpNotice,
    VMParentPageGetFailed,
    VMPageGetFailed,
    VMArrayPageGetFailed,
    VMUnsupportedType,
    VMPageCopyFailed,
    VMPageAddRefFailed,
    VMUnsupportedTrait,
    VMInvalidOperand,
    // Resource archives
    QPKOpenFailed,
    QPKVersionCheckFailed,
    QPKHeaderParseFailed,
    QPKEntryInfoParseFailed,
    // Script machine: control flow, switches, assertions, markers
    VMSwitchTableInvalid,
    VMAssertLocation,
    VMAssertContinue,
    VMFunctionEntryReached,
    VMFunctionEntryReachedName,
    VMFunctionEndReached,
    VMFunctionEndReachedName,
    VMEndOfFile,
    // Script machine: struct, array and delegate instructions
    VMStructCreateFailed,
    VMStructCreateFailedFunction,
    VMConstructorCallFailed,
    VMStructTargetPageGetFailed,
    VMStructCopyFailed,
    VMStructInfoGetFailed,
    VMArrayNotArrayType,
    VMArrayCreateFailed,
    VMArrayGetFailedNamed,
    VMArrayAllocFailed,
    VMArrayCopyFailed,
    VMDelegateCreateFailed,
    VMDelegateSetMethodFailed,
    VMDelegatePageGetFailed,
    VMDelegateCopyFailed,
    VMDelegateAddFailed,
    VMDelegateSubtractFailed,
    VMDelegateReleaseFailed,
    VMDelegateTypeInfoFailed,
    VMDummyValuePushFailed,
    VMReturnValuePopFailed,
    VMReturnValueReleaseFailed,
    VMReturnValuePushFailed,
    VMDelegateArgumentsCopyFailed,
    VMDelegateArgumentsReleaseFailed,
    VMDelegateFunctionCallFailed,
    VMDelegateMethodCallFailed,
    VMStringDataMissing,
    VMStringPageCreateFailed,
    VMStringPageGrowFailed,
    VMStringCopyFailed,
    VMTempStringCreateFailed,
    VMCharAssignFailed,
    // Script machine: call instructions
    VMCallFuncFailed,
    VMCallMethodNullObject,
    VMCallMethodFailed,
    VMHLLInfoFailed,
    VMHLLFunctionInfoFailed,
    VMHLLCallFailed,
    VMHLLFunctionPointerFailed,
    // Script machine: library binding and shared-object calls
    HLLAddressLookupFailed,
    DllCallResultTypeUnsupported,
    DllCallTooManyArguments,

    // Script machine: call instructions (shared-object arguments)
    VMHLLArgumentTypeUnsupported,

    // Persistence: script-given file names
    StoreNameOutsideRoot,

    // Script machine: resume saves
    ResumeIPConvertFailed,
    ResumeCrcDetail,
    ResumeCrcDebugDetail,
    ResumeCrcMismatch,
    ResumeLoadFailed,
    ResumeCommentStringFailed,
    ResumeCommentArrayFreeFailed,
    ResumeCommentArrayAllocFailed,

    // Serialize files
    SerializeKeyMismatch,
    SerializeVersionUnsupported,
    SerializeRecordEmpty,
    SerializeReadFailed,
    SerializeRecordVersionUnsupported,
    SerializeCopyFailed,
    SerializeOverwriteFailed,
    SerializeWriteArrayError,
    SerializeWriteArrayPageError,
    SerializeTooManyArrayLevels,

    // Value libraries
    IntCalledOnNull,
    FloatCalledOnNull,
    DelegateCalledOnNull,

    // Start-up ini file
    IniReadFailed,
    IniParseFailed,
    IniSyntaxError,
    IniUnknownSymbol,
    IniMissingComma,
    IniNotFound,

    // EX files named by scripts and save data
    EXPathOutsideFolders,
    // Paths named by scripts and data files
    NamedPathOutsideFolders,

    // Array library
    ArrayCalledOnNull,
    ArrayAllocFailed,
    ArrayElementInsertFailed,
    ArrayElementGetFailedAt,
    ArrayElementGetFailed,
    ArrayCannotCopyType,
    ArrayEmplaceBackOnGenericRef,
    ArrayCannotReferenceType,
    ArrayStructPageGetFailed,
    ArrayBadGenericRefSize,
    ArrayValueGetFailed,
    ArrayCannotSortType,
    ArrayCannotSearchType,
    ArrayCannotCompareType,

    // String library
    StringCalledOnNull,
    StringInvalidRegex,

    // Main system and components
    DllDuplicate,
    ComponentInitFailed,
    AlreadyRunning,
    CommandLineHUnknown,
    VMCreateFailed,
    MainEXFileLoadFailed,
    SaveFolderCreateFailed,
    DebugInfoReadFailed,
    DebugInfoOfAnotherCodeFile,
    // Main window
    MainWindowConfirmExit,
    MenuSystem,
    MenuSaveImage,
    MenuReturnToTitle,
    MenuExit,
    MenuHelp,
    MenuManual,
    MenuVersion,
    MenuResetPlacement,

    Count
};

// The text in the runtime's code page. A text that the code page cannot hold
// is kept as its UTF-8 bytes.
const std::string& Text(Id id);

// The same text as written in the source (UTF-8).
const char* Utf8Text(Id id);

}  // namespace messages
