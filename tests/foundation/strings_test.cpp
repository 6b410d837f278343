/*
 * Checks path, replacement and number helpers on text where a character may take two bytes and the
 * second may look like a backslash or a dot. The path functions must find separators and dots only
 * at character boundaries, and the joins must not create a separator that the next scan would read
 * as half a character. The later tests cover string replacement, decimal parsing, number
 * formatting and a string holder used through its interface.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/format.h"

namespace {

// Two-byte characters whose second byte is a backslash or a dot.
#define DB_BACKSLASH "\x95\x5C"
// Macros keep the escapes in a literal of their own. Literals are joined only after escapes are
// read, so DB_BACKSLASH "c.txt" keeps its 'c', whereas one literal would take it as a further hex
// digit.
#define DB_DOT "\x81\x2E"
// A name kept in its UTF-8 bytes that ends in a lone lead byte ("한": ED 95
// pair, 9C stands alone), and the '/' joined after it.
#define LONE_END "\xED\x95\x9C"

TEST(Paths, TextFunctions) {
    using Fn = std::string (*)(const std::string&);
    // One signature fits these functions, so each row names the function, its input and the
    // result. In 81 5C 5C 78 the first backslash belongs to the character begun by 81 and the
    // second separates, so the parent folder is 81 5C. TrimExtensionlessName drops the last part
    // if it has no extension, but leaves "ab" alone, where there is no separator to cut at.
    const struct {
        const char* name;
        Fn fn;
        const char* path;
        const char* want;
    } cases[] = {
        {"GetFileName", common::GetFileName, "dir\\file.txt", "file.txt"},
        {"GetFileName", common::GetFileName, "file.txt", "file.txt"},
        {"GetFileName", common::GetFileName, "dir\\" DB_BACKSLASH "x", DB_BACKSLASH "x"},
        {"GetFileName", common::GetFileName, "a\\\x81", "\x81"},
        {"GetFolderPart", common::GetFolderPart, "a\\b\\c.txt", "a\\b\\"},
        {"GetFolderPart", common::GetFolderPart, DB_BACKSLASH "c.txt", ""},
        {"GetParentFolder", common::GetParentFolder, "a\\b\\c", "a\\b"},
        {"GetParentFolder", common::GetParentFolder, "abc", ""},
        {"GetParentFolder", common::GetParentFolder, "a\\" DB_BACKSLASH, "a"},
        {"GetParentFolder", common::GetParentFolder, "\x81\\\\x", "\x81\\"},
        {"RemoveExtension", common::RemoveExtension, "x.tar.gz", "x.tar"},
        {"RemoveExtension", common::RemoveExtension, "a.b\\c", "a.b\\c"},
        {"RemoveExtension", common::RemoveExtension, "a\\b" DB_DOT "c", "a\\b" DB_DOT "c"},
        {"GetLowerExtension", common::GetLowerExtension, "DIR.X\\FILE.PNG", "png"},
        {"GetLowerExtension", common::GetLowerExtension, "dir.x\\file", ""},
        {"GetLowerExtension", common::GetLowerExtension, "a" DB_DOT "b.TXT", "txt"},
        {"GetLowerExtension", common::GetLowerExtension, "a.x\\b" DB_DOT, ""},
        {"AddSeparator", common::AddSeparator, "", "\\"},
        {"AddSeparator", common::AddSeparator, "a\\", "a\\"},
        {"AddSeparator", common::AddSeparator, "a/", "a/\\"},
        {"AddSeparator", common::AddSeparator, "a" DB_BACKSLASH, "a" DB_BACKSLASH "\\"},
        {"AddSeparator", common::AddSeparator, "\\h\\" LONE_END, "\\h\\" LONE_END "/"},
        {"AddSeparator", common::AddSeparator, "a\\\x81", "a\\\x81/"},
        {"AddSeparator", common::AddSeparator, LONE_END "/", LONE_END "/"},
        {"RemoveSeparator", common::RemoveSeparator, "a\x81/", "a\x81"},
        {"RemoveSeparator", common::RemoveSeparator, "a\x81\x40/", "a\x81\x40/"},
        {"GetFileName", common::GetFileName, "\\h\\" LONE_END "/TovarStart.ini", "TovarStart.ini"},
        {"GetFolderPart", common::GetFolderPart, "\\h\\" LONE_END "/g\\x", "\\h\\" LONE_END "/g\\"},
        {"GetParentFolder", common::GetParentFolder, "\\h\\" LONE_END "/g", "\\h\\" LONE_END},
        {"GetLowerExtension", common::GetLowerExtension, "a.x\x81/b", ""},
        {"ToLowerAscii", common::ToLowerAscii, "\x81/A", "\x81/a"},
        {"RemoveSeparator", common::RemoveSeparator, "a\\", "a"},
        {"RemoveSeparator", common::RemoveSeparator, "a" DB_BACKSLASH, "a" DB_BACKSLASH},
        {"RemoveSeparator", common::RemoveSeparator, "", ""},
        {"ToLowerAscii", common::ToLowerAscii, "AbZ@[\x81\x41Q", "abz@[\x81\x41q"},
        {"TrimExtensionlessName", common::TrimExtensionlessName, "a\\b", "a"},
        {"TrimExtensionlessName", common::TrimExtensionlessName, "a\\b.txt", "a\\b.txt"},
        {"TrimExtensionlessName", common::TrimExtensionlessName, "a.x\\b", "a.x"},
        {"TrimExtensionlessName", common::TrimExtensionlessName, "ab", "ab"},
        {"TrimExtensionlessName", common::TrimExtensionlessName, "a\\b" DB_DOT, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.path), c.want) << c.name << "(" << c.path << ")";

    EXPECT_EQ(common::ChangeExtension("a\\b.txt", ".png"), "a\\b.png");
    // The dot belongs to the folder, so the name has no extension to replace and the new one is
    // appended.
    EXPECT_EQ(common::ChangeExtension("a.b\\c", ".png"), "a.b\\c.png");
}

TEST(Paths, IndexFunctions) {
    // Positions are byte offsets, and -1 means none. A dot counts only after the last separator:
    // "a.b\c" has its separator at 3 and no extension dot. In "\x81\x40/b.c" the first two bytes
    // are one character, so the '/' is ordinary and the dot is at 4.
    const struct {
        const char* path;
        int separator;
        int dot;
        bool endsWithSeparator;
    } cases[] = {
        {"", -1, -1, false},
        {"a\\b.c", 1, 3, false},
        {"a.b\\c", 3, -1, false},
        {"a\\", 1, -1, true},
        {"a\\" DB_BACKSLASH, 1, -1, false},
        {"\x81\\\\", 2, -1, true},
        {"x" DB_DOT, -1, -1, false},
        {"x." DB_DOT, -1, 1, false},
        {"a/b.c", -1, 3, false},
        {"\x81", -1, -1, false},
        // After a lone lead byte '/' separates; after a whole character it
        // is an ordinary one.
        {"\x81/b.c", 1, 3, false},
        {"\x81/", 1, -1, true},
        {"\x81\x40/b.c", -1, 4, false},
        {"a\\" LONE_END "/b", 5, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::FindLastSeparator(c.path), c.separator) << c.path;
        EXPECT_EQ(common::FindExtensionDot(c.path), c.dot) << c.path;
        EXPECT_EQ(common::EndsWithSeparator(c.path), c.endsWithSeparator) << c.path;
    }
    // Lead bytes run from 0x81 to 0xFE; both ends are checked from either side.
    EXPECT_FALSE(common::IsLeadByte(0x80));
    EXPECT_TRUE(common::IsLeadByte(0x81));
    EXPECT_TRUE(common::IsLeadByte(0xFE));
    EXPECT_FALSE(common::IsLeadByte(0xFF));
}

TEST(Paths, JoinsNeverPutASeparatorInsideACharacter) {
    const struct {
        const char* folder;
        const char* joined;  // the folder joined with "x"
    } cases[] = {
        {"a", "a\\x"},
        {"a" DB_BACKSLASH, "a" DB_BACKSLASH "\\x"},
        {"\\h\\" LONE_END, "\\h\\" LONE_END "/x"},
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE\\x"},  // an emoji's bytes pair up
        {"\xEA\xB0\x80\xEB\x82\x98", "\xEA\xB0\x80\xEB\x82\x98/x"},
    };
    for (const auto& c : cases) {
        const std::string joined = common::JoinPathName(c.folder, "x");
        EXPECT_EQ(joined, c.joined) << c.folder;
        EXPECT_EQ(common::GetFileName(joined), "x") << c.folder;
        // Taking the joined path apart must give back the same folder, which fails if the
        // separator was swallowed by the folder's last byte.
        EXPECT_EQ(common::GetParentFolder(joined), c.folder) << c.folder;
        EXPECT_EQ(common::AddSeparator(c.folder) + "x", joined) << c.folder;
    }
}

TEST(ReplaceStrings, StepsOverTwoByteCharacters) {
    const std::vector<std::pair<std::string, std::string>> doubleBackslash = {{"\\", "\\\\"}};
    EXPECT_EQ(common::ReplaceStrings("a\\b" DB_BACKSLASH "\\", doubleBackslash), "a\\\\b" DB_BACKSLASH "\\\\");
    // A key that would start on a second byte does not match there.
    EXPECT_EQ(common::ReplaceStrings("\x81\x5C\x81\x40", {{"\x5C\x81", "!"}}), "\x81\x5C\x81\x40");
    // Only the start of a match has to be on a character boundary. Here the key begins at a whole
    // backslash and takes 81 with it, leaving 40 behind as a character of its own.
    EXPECT_EQ(common::ReplaceStrings("x\x5C\x81\x40", {{"\x5C\x81", "!"}}), "x!\x40");
}

TEST(ReplaceStrings, PairsApplyInOrderWithoutRescanning) {
    // Each pair runs over the result of the one before: "ab" becomes "bb" and then "cc". Within
    // one pair the inserted text is not searched again, or replacing "a" with "aa" would never
    // end. An empty key changes nothing.
    EXPECT_EQ(common::ReplaceStrings("ab", {{"a", "b"}, {"b", "c"}}), "cc");
    EXPECT_EQ(common::ReplaceStrings("aa", {{"a", "aa"}}), "aaaa");
    EXPECT_EQ(common::ReplaceStrings("aaa", {{"aa", "b"}}), "ba");
    EXPECT_EQ(common::ReplaceStrings("ab", {{"abc", "x"}}), "ab");
    EXPECT_EQ(common::ReplaceStrings("ab", {{"", "x"}}), "ab");

    // The backslash pair has to come first. After the others it would double the backslashes they
    // had just inserted, turning a newline into two backslashes and an 'n'.
    const std::vector<std::pair<std::string, std::string>> escape = {{"\\", "\\\\"}, {"\n", "\\n"}, {"\"", "\\\""}};
    EXPECT_EQ(common::ReplaceStrings("say \"hi\"\n\\", escape), "say \\\"hi\\\"\\n\\\\");
    EXPECT_EQ(common::ReplaceStrings("a\r\nb\r\n", {{"\r\n", "\n"}}), "a\nb\n");
}

TEST(StringToInt, ReadsLeadingDecimal) {
    const struct {
        const char* text;
        bool ok;
        int want;
    } cases[] = {
        {"42", true, 42},
        {"  -17xyz", true, -17},
        {"+5", true, 5},
        {"\t\n\v\f\r 8", true, 8},
        {"007", true, 7},
        {"0x10", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"", false, 0},
        {" ", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"- 5", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The marker value shows that a failed call leaves the caller's variable as it was.
        int out = 12345;
        EXPECT_EQ(common::StringToInt(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.want : 12345) << c.text;
    }
}

TEST(NumberText, MatchesTheFormatter) {
    for (int v : {0, 7, -7, INT_MAX, INT_MIN}) EXPECT_EQ(common::IntToString(v), common::Format("%-d", v));
    for (float v : {0.0f, -0.0f, 1.5f, 0.1f, -2.5e-7f, 1e10f, 3.4028235e38f}) {
        EXPECT_EQ(common::FloatToString(v), common::Format("%-f", v)) << v;
    }
    // Fixed texts back up the comparison above, which would still pass if both functions went
    // wrong in the same way.
    EXPECT_EQ(common::FloatToString(0.1f), "0.100000");
    EXPECT_EQ(common::IntToString(INT_MIN), "-2147483648");
}

TEST(CStringWrapper, HoldsACopyThroughTheInterface) {
    common::CStringWrapper wrapper;
    IString* text = &wrapper;
    EXPECT_STREQ(text->GetString(), "");
    {
        std::string source = "abc";
        text->SetString(source.c_str());
        // Changing the source, which then goes out of scope, shows that the wrapper keeps its own
        // copy and not the pointer.
        source = "zzz";
    }
    EXPECT_STREQ(wrapper.GetString(), "abc");
    // A null pointer is accepted and clears the text, so GetString still returns an empty string
    // and not null.
    text->SetString(nullptr);
    EXPECT_STREQ(wrapper.GetString(), "");
}

}  // namespace
