// The engine's shared names and the dump writer with its escaping.
#include <gtest/gtest.h>

#include <string>

#include "parts/core/parts_names.h"
#include "support/fake_main_system.h"

namespace partstest {
namespace {

using testsupport::Cp;

// Checks the shared name tables in both directions, code to name and name to code, then the text
// dump: the escaping of strings and the writer that appends lines. Type codes run from 0 to 30,
// and the codes tried outside that range give an empty name instead of failing. The cases share no
// state and need no host record.
TEST(PartsNames, TypeNamesByCode) {
    EXPECT_EQ(partsengine::GetPartsTypeName(0), Cp("按钮"));
    EXPECT_EQ(partsengine::GetPartsTypeName(18), Cp("低等级组件"));
    EXPECT_EQ(partsengine::GetPartsTypeName(30), Cp("影片组件"));
    EXPECT_EQ(partsengine::GetPartsTypeName(31), "");
    EXPECT_EQ(partsengine::GetPartsTypeName(-1), "");
    const auto names = partsengine::GetPartsTypeNames();
    ASSERT_EQ(names.size(), 31u);
    EXPECT_EQ(names[14], Cp("パネル"));
    EXPECT_EQ(names[29], Cp("３Ｄレイヤ组件"));
    EXPECT_EQ(partsengine::FindPartsTypeByName(Cp("パネル")), 14);
    EXPECT_EQ(partsengine::FindPartsTypeByName(Cp("ＣＧ组件")), 19);
    // A failed search answers 31, the table size and so one past the last valid code; a caller has
    // to test for it before indexing. The empty name fails too, although it is what a bad code
    // yields.
    EXPECT_EQ(partsengine::FindPartsTypeByName("nothing"), 31);
    EXPECT_EQ(partsengine::FindPartsTypeByName(""), 31);
}

TEST(PartsNames, EventAndConstantNames) {
    // The table holds C strings, so the contents are compared; EXPECT_EQ would compare addresses.
    EXPECT_STREQ(partsengine::GUIEventNames[0], "MouseEnter");
    EXPECT_STREQ(partsengine::GUIEventNames[5], "MouseDoubleClick");
    EXPECT_STREQ(partsengine::GUIEventNames[24], "Created");
    EXPECT_STREQ(partsengine::GUIEventNames[30], "Closing");
    EXPECT_EQ(partsengine::RootComponentName(), Cp("ルート组件"));
    EXPECT_EQ(partsengine::PartsMotionDefinitionName(), Cp("Ｅ＿组件モーション"));
}

TEST(PartsNames, EscapeDumpText) {
    struct SCase {
        std::string in;
        std::string out;
    };
    const SCase cases[] = {
        {"plain", "plain"},
        {"a\\b\nc\"d", "a\\\\b\\nc\\\"d"},
        // The backslashes that the later passes insert are not doubled again.
        {"\n\"", "\\n\\\""},
        {"\\n", "\\\\n"},
        // A two-byte character whose second byte is a backslash stays whole.
        {"\x95\x5C", "\x95\x5C"},
        {"\x95\x5C\\", "\x95\x5C\\\\"},
        // Carriage returns and tabs stay.
        {"a\r\tb", "a\r\tb"},
        {"", ""},
    };
    for (const SCase& c : cases) EXPECT_EQ(partsengine::EscapeDumpText(c.in), c.out) << c.in;
}

TEST(PartsNames, DumpWriterLines) {
    std::string out;
    const std::string none;
    const std::string tab = "\t";
    // The writer works through pointers to a prefix and an output string, so both have to outlive
    // it. Each line is appended as prefix, text and CR LF.
    partsengine::SDumpWriter{&none, &out}.WriteLine("a = 1");
    partsengine::SDumpWriter{&tab, &out}.WriteLine("b = 2");
    EXPECT_EQ(out, "a = 1\r\n\tb = 2\r\n");
}

}  // namespace
}  // namespace partstest
