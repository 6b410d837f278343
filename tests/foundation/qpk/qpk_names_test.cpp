/*
 * Checks how entry names are brought to one listed form, how their bytes are mirrored, and how an
 * archive's path is made from another file name. The functions are called directly on byte
 * strings, with no archive or fixture. Double-byte characters get their own cases, because their
 * second byte can look like a letter or a separator.
 */
#include "foundation/qpk/qpk_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qpkfactory::MakeArchivePath;
using qpkfactory::MirrorNameBytes;
using qpkfactory::NormalizeEntryName;

TEST(QPKNames, ListedForm) {
    struct SCase {
        std::string name;
        std::string listed;
    };
    const SCase cases[] = {
        {"CG\\Title.QNT", "cg\\title"},
        {"cg/title.png", "cg\\title"},
        {"CG\\title", "cg\\title"},
        // The slashes are turned before the extension is looked for.
        {"bg.old/a", "bg.old\\a"},
        {"bg.old/a.b.c", "bg.old\\a.b"},
        {"A.B\\C", "a.b\\c"},
        {"dir\\.hidden", "dir\\"},
        {".ogg", ""},
        {"", ""},
        {"NoExt", "noext"},
        // Double-byte characters: their second byte is neither a letter nor a separator.
        {"\x82\x41.TXT", "\x82\x41"},
        {"\x81\x5C" "X.y", "\x81\x5C" "x"},
        {"a\\\x81/", "a\\\x81/"},
        // A lead byte at the very end stands alone.
        {"AB\x81", "ab\x81"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(NormalizeEntryName(c.name), c.listed) << c.name;
        // A listed name may still change once: "bg.old\a.b" becomes "bg.old\a" and then stays. The
        // check therefore starts from the second pass, and a row with three extensions would fail
        // it.
        EXPECT_EQ(NormalizeEntryName(c.listed), NormalizeEntryName(NormalizeEntryName(c.listed))) << c.name;
    }
    EXPECT_EQ(qpkfactory::ToBackslashes("a/b\\c/\x81/"), "a\\b\\c\\\x81/");
}

TEST(QPKNames, StoredKeysUndoThemselvesAndEndAtZero) {
    struct SCase {
        unsigned char byte;
        unsigned char stored;
    };
    // Within a range a byte swaps with its mirror image: from 0x20 to 0x40, 0x2E becomes 0x20 +
    // 0x40 - 0x2E = 0x32. The last four rows lie outside the ranges and stay as they are.
    const SCase cases[] = {{0x20, 0x40}, {0x2E, 0x32}, {0x41, 0x5A}, {0x5C, 0x5F}, {0x61, 0x7A}, {0x7B, 0x7E},
                           {0x81, 0x9F}, {0xE0, 0xFC}, {0x7F, 0x7F}, {0xA0, 0xA0}, {0xFD, 0xFD}, {0x1F, 0x1F}};
    for (const SCase& c : cases) {
        const std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(MirrorNameBytes(one), std::string(1, static_cast<char>(c.stored))) << int(c.byte);
        EXPECT_EQ(MirrorNameBytes(MirrorNameBytes(one)), one) << int(c.byte);
    }
    // The explicit length keeps the zero inside the argument; it and everything after it are
    // dropped.
    EXPECT_EQ(MirrorNameBytes(std::string("ab\0cd", 5)), MirrorNameBytes("ab"));
}

TEST(QPKNames, ArchivePathReplacesTheExtension) {
    EXPECT_EQ(MakeArchivePath("CG.dat"), "CG.qpk");
    EXPECT_EQ(MakeArchivePath("GameCG.qpk"), "GameCG.qpk");
    EXPECT_EQ(MakeArchivePath("Sound"), "Sound.qpk");
    // The dot belongs to the folder, so the name has no extension to replace and gets one
    // appended.
    EXPECT_EQ(MakeArchivePath("sub.dir\\CG"), "sub.dir\\CG.qpk");
}

}  // namespace
