// Text of the runtime: 8-bit multibyte strings (code page 936 or 932) whose
// two-byte characters start with a lead byte. Everything here that scans text
// steps over a two-byte character as a whole, so its second byte (which can
// be 0x5C, the backslash, or 0x2E, the dot) never counts on its own.
//
// Paths keep the runtime's own form: the backslash is the separator, the
// slash an ordinary character but after a lone lead byte (see SeparatorAfter);
// the platform layer converts at the boundary.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A text out-parameter of interface operations. Not reference counted; the
// caller owns the object (usually a CStringWrapper on its stack).
class IString {
public:
    virtual const char* GetString() = 0;
    // A null text empties the string.
    virtual void SetString(const char* text) = 0;

protected:
    ~IString() = default;
};

namespace common {

class CStringWrapper : public IString {
public:
    CStringWrapper() = default;
    const char* GetString() override;
    void SetString(const char* text) override;
    virtual ~CStringWrapper() = default;

private:
    std::string m_text;
};

// 0x81 to 0xFE start a two-byte character.
bool IsLeadByte(unsigned char b);

// Paths join with '\', except after a lead byte that lacks its second byte
// (a name kept in the system's bytes because the code page cannot hold it may
// end so): a '\' there would be read as that second byte, so '/' is written
// instead, and a '/' that follows a lone lead byte counts as a separator.
char SeparatorAfter(const std::string& path);
// The folder, the separator that may follow it, and the name.
std::string JoinPathName(const std::string& folder, const std::string& name);

// Index of the last separator; -1 when there is none.
int FindLastSeparator(const std::string& path);
// Index of the last '.' after the last separator; -1 when there is none.
int FindExtensionDot(const std::string& path);
// False for empty text and when the last character is a two-byte one.
bool EndsWithSeparator(const std::string& path);

// Up to and including the last separator; empty when there is none.
std::string GetFolderPart(const std::string& path);
// The folder part without its final separator; empty when there is none.
std::string GetParentFolder(const std::string& path);
// After the last separator; the whole text when there is none.
std::string GetFileName(const std::string& path);
// Before the extension dot; the whole text when there is none.
std::string RemoveExtension(const std::string& path);
// After the extension dot, lowered; empty when there is none.
std::string GetLowerExtension(const std::string& path);
// The extension carries its own dot.
std::string ChangeExtension(const std::string& path, const std::string& ext);
// An empty path gives a single separator.
std::string AddSeparator(const std::string& path);
std::string RemoveSeparator(const std::string& path);
// Lowers the single-byte letters 'A' to 'Z' only.
std::string ToLowerAscii(const std::string& text);
// When the name after the last separator has no extension, the text before
// that separator; otherwise (and without a separator) the whole text.
std::string TrimExtensionlessName(const std::string& path);

// A decimal int at the start of text (after white space, with an optional
// sign); what follows it is ignored. False, with out untouched, when there is
// no number or it does not fit an int.
bool StringToInt(const std::string& text, int* out);
// "%d".
std::string IntToString(int value);
// "%f": six decimals, '.' as the decimal point.
std::string FloatToString(float value);

// Applies the pairs in order, each as one left-to-right pass over the result
// of the pass before: every occurrence of the key that starts on a character
// boundary becomes the value, and replaced text is not searched again within
// that pass. Pairs with an empty key are skipped.
std::string ReplaceStrings(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace common
