/*
 * Drives string pages through the heap fixture's page table: a page is made with CreateStringPage,
 * fetched by its number, edited, then compared by text and size. Two sizes matter throughout:
 * GetDataSize counts the text with its 0 byte, while GetByteSize counts the whole buffer, which
 * does not shrink when the text does. Character indexes count double-byte characters as one, so an
 * edit at an index may move the bytes behind it.
 */
#include "vm/heap/string_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fileimage.h"
#include "vm/heap/heap_fixture.h"

namespace {

using namespace vant3vm;
using heaptest::CHeapFixture;

// Two double-byte characters: あ い in the double-byte code page.
const std::string kTwoWide = "\x82\xA0\x82\xA2";

// A shorter text leaves the longer one's tail behind its 0 byte: the page's
// size counts the text, its byte size and its record keep every byte.
TEST(StringPage, AShorterTextKeepsTheStaleBytesInSizeAndRecord) {
    CHeapFixture f;
    const int32_t number = f.table.CreateStringPage("");
    CStringPage* page = f.table.GetStringPage(number);
    ASSERT_TRUE(page->SetText("abcde"));
    ASSERT_TRUE(page->SetText("xy"));
    EXPECT_STREQ(page->Get(), "xy");
    EXPECT_EQ(page->GetDataSize(), 3);
    EXPECT_EQ(page->GetByteSize(), 6);

    fileimage::CFileImageMaker record;
    ASSERT_TRUE(page->Save(record));
    fileimage::CFileImageMaker expected;
    expected.WriteInt32(kPageString);
    expected.WriteInt32(1);
    expected.WriteInt32(6);
    // "abcde" and its 0 byte take 6 bytes; "xy" and its 0 overwrite the first three, so d, e and
    // the old 0 remain. The length is passed because the literal holds a 0 byte inside.
    expected.WriteBytes("xy\0de\0", 6);
    EXPECT_EQ(record.GetVector(), expected.GetVector());
}

TEST(StringPage, GetCharAtStepsOverDoubleByteCharacters) {
    struct SCase {
        const char* name;
        std::string text;
        int32_t n;
        int32_t code;
    };
    // Literals are split where a hex digit follows an escape, since "\xA0b" would be read as one
    // escape. In 81 5C 'c' the 5C belongs to the first character, so index 1 is 'c'.
    const SCase cases[] = {
        {"first wide", kTwoWide, 0, 0x82A0},
        {"second wide", kTwoWide, 1, 0x82A2},
        {"past the end", kTwoWide, 2, 0},
        {"negative gives the first", kTwoWide, -1, 0x82A0},
        {"narrow after wide", "\x82\xA0" "b", 1, 'b'},
        {"wide after narrow", "a\x82\xA0", 1, 0x82A0},
        {"trail byte that is a backslash", "\x81\x5C" "c", 1, 'c'},
        {"lead byte before the 0 ends the text", "a\x82", 1, 0},
        {"empty text", "", 0, 0},
    };
    CHeapFixture f;
    for (const SCase& c : cases) {
        const CStringPage* page = f.table.GetStringPage(f.table.CreateStringPage(c.text));
        EXPECT_EQ(page->GetCharAt(c.n), c.code) << c.name;
    }
}

TEST(StringPage, SetCharAtReplacesOneCharacterAndMovesTheRest) {
    struct SCase {
        const char* name;
        std::string text;
        int32_t code;
        int32_t n;
        std::string expected;
        int32_t byteSize;
    };
    // byteSize is the larger of the old buffer and what the new text needs. Narrowing in kTwoWide
    // needs 4 bytes but stays at 5; widening in "abc" grows 4 to 5.
    const SCase cases[] = {
        {"narrow over wide shortens by one byte", kTwoWide, 0x41, 0, "A\x82\xA2", 5},
        {"wide over narrow lengthens by one byte", "abc", 0x82A0, 1, "a\x82\xA0" "c", 5},
        {"wide over wide", kTwoWide, 0x8140, 1, "\x82\xA0\x81\x40", 5},
        {"narrow over narrow", "abc", 'x', 2, "abx", 4},
        {"wide over the last narrow", "ab", 0x82A2, 1, "a\x82\xA2", 4},
        {"only the low 16 bits count", "abc", 0x10041, 0, "Abc", 4},
        {"negative n is the first", "abc", 'z', -3, "zbc", 4},
        {"n at the character count changes nothing", kTwoWide, 0x41, 2, kTwoWide, 5},
        {"n past the end changes nothing", "abc", 0x82A0, 7, "abc", 4},
        {"a half character is the end", "a\x82", 0x8140, 1, "a\x82", 3},
    };
    CHeapFixture f;
    for (const SCase& c : cases) {
        CStringPage* page = f.table.GetStringPage(f.table.CreateStringPage(c.text));
        // True is also the answer where n lies past the text and nothing changes, so it does not
        // tell that a character was replaced.
        EXPECT_TRUE(page->SetCharAt(c.code, c.n)) << c.name;
        EXPECT_EQ(std::string(page->Get()), c.expected) << c.name;
        EXPECT_EQ(page->GetByteSize(), c.byteSize) << c.name;
    }
}

// The text after a narrowed character keeps its 0 byte, and a widened one
// still fits when the page carries stale bytes.
TEST(StringPage, CharacterEditsKeepTheTerminatorInsideTheBuffer) {
    CHeapFixture f;
    CStringPage* page = f.table.GetStringPage(f.table.CreateStringPage("abcdefgh"));
    ASSERT_TRUE(page->SetText("ab"));
    ASSERT_TRUE(page->SetCharAt(0x82A0, 1));
    EXPECT_EQ(std::string(page->Get()), "a\x82\xA0");
    EXPECT_EQ(page->GetDataSize(), 4);
    // The buffer was 9 bytes for "abcdefgh". Widening adds one to the whole of it, although the
    // text itself now needs 4.
    EXPECT_EQ(page->GetByteSize(), 10);
    ASSERT_TRUE(page->SetCharAt('q', 1));
    EXPECT_EQ(std::string(page->Get()), "aq");
    EXPECT_EQ(page->GetCharAt(2), 0);
}

}  // namespace
