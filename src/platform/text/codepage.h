// Conversion between the runtime's 8-bit code page and UTF-8.
//
// The runtime keeps all text in one Windows ANSI code page. On Windows that
// comes from the system locale; here the setting TOVAR_CODEPAGE stands in for
// it (default 936, GBK). Text leaving the process (terminal, file names,
// window titles) is converted to UTF-8 at the boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// The active code page number, read once from TOVAR_CODEPAGE (default 936).
// A value that is no code page the system converts is reported on standard
// error when it is read, and 936 is used.
int ActiveCodePage();

// The code page a TOVAR_CODEPAGE value names (null or empty: 936). A value
// that is not the number of a code page the system converts gives 936, and
// `problem` says so (it is emptied otherwise).
int CodePageFromSetting(const char* value, std::string& problem);

// Strict conversions: false (out untouched) when some byte sequence has no
// counterpart in the other encoding.
bool CodePageToUtf8(std::string_view text, std::string& out);
bool Utf8ToCodePage(std::string_view text, std::string& out);

// For text shown to a person: bytes that do not convert become '?'. A
// stretch that MarkUtf8 wrapped comes out as the UTF-8 it holds.
std::string CodePageToUtf8Lossy(std::string_view text);

// Whether the text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
// Whether every byte of the text is ASCII (the same in every code page and in
// UTF-8).
bool IsAscii(std::string_view text);

// A file name the code page cannot spell is kept as its UTF-8 bytes, which
// read as code-page text would show as other characters. Put into text that
// is shown, such a name goes between two 0xFF bytes, which neither UTF-8 nor
// a double-byte code page uses, so that CodePageToUtf8Lossy shows it as the
// system spells it. ASCII needs no marks, and where the code page has a
// character for 0xFF the text is returned as it is.
std::string MarkUtf8(std::string_view utf8);
// For text coming in from the system (typed text, the clipboard): each
// character the code page lacks, and each broken UTF-8 sequence, becomes
// '?', as the system gives 8-bit text to a program that asks for it.
std::string Utf8ToCodePageLossy(std::string_view text);

// The same conversions for an explicit code page (932, 936, ...).
bool ConvertCodePageToUtf8(int codePage, std::string_view text, std::string& out);
bool ConvertUtf8ToCodePage(int codePage, std::string_view text, std::string& out);

// The Unicode code point of the first character of a code-page text (one
// byte, or a lead byte and its trail); false for an empty text or bytes the
// code page has no character for.
bool CodePageCharToCodePoint(int codePage, std::string_view character, uint32_t& codePoint);

}  // namespace platform::text
