// The scenario engine's messages and fixed names, kept in the source as UTF-8
// and handed out in the runtime's code page.
#pragma once

#include <string>

namespace advengine {

enum class EAdvText {
    // Log lines of the engine.
    NoMainSystem,
    NameOpen,
    ReadFailedEnd,
    NotFoundEnd,
    TextParseFailed,
    // The parse failure box: source file, function, error text, closing line.
    ParseBoxFile,
    ParseBoxFunction,
    ParseBoxError,
    ParseBoxClosing,
    // Statement errors.
    IfNoOpenParen,
    IfNoFunctionName,
    IfNoFunctionOpenParen,
    IfNoFunctionCloseParen,
    IfOnlyEquality,
    IfOnlyNumber,
    IfNoCloseParen,
    CallNoOpenParen,
    CallNoSemicolon,
    ValueForm,
    CallArgumentSeparator,
    UnsupportedForm,
    TooManyObjects,
    // Main EX names.
    ScenarioFolders,
    EditorPath,
    // The log viewer.
    ViewerCaption,
    ViewerMenuFile,
    ViewerMenuSaveAs,
    ViewerMenuClose,
    ViewerMenuWindow,
    ViewerMenuAutoScroll,
    ViewerSaveFileName,
    ViewerFilterText,
    ViewerFilterAll,
    ViewerSaved,
    ViewerSaveFailed,
    Count,
};

const std::string& AdvText(EAdvText id);

}  // namespace advengine
