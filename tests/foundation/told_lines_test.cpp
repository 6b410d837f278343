#include "foundation/told_lines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "foundation/qpk/qpk_failures.h"

namespace {

using common::CToldLines;

std::string Name(int i) { return "cg\\missing" + std::to_string(i); }

// Names past the bound push the oldest out, which is then told again; the
// newest stay told once. Held by a count of names, or by their bytes when
// the names are long, or by the lines one name gathers.
TEST(ToldLines, HeldToTheirBoundTheOldestToldAgain) {
    struct SCase {
        const char* what;
        size_t mostNames, mostBytes;
        int names;             // distinct names told, in turn
        size_t nameLength;     // padded to this many bytes
        size_t keptAtMost;     // names kept at most after
    };
    const SCase cases[] = {
        {"by count", 16, 1 << 20, 64, 0, 16},
        {"by bytes", 4096, 8 * 1024, 64, 1000, 8},
    };
    for (const SCase& c : cases) {
        CToldLines told(c.mostNames, c.mostBytes);
        const auto padded = [&](int i) {
            std::string name = Name(i);
            if (name.size() < c.nameLength) name.resize(c.nameLength, 'x');
            return name;
        };
        for (int i = 0; i < c.names; ++i) {
            ASSERT_TRUE(told.First(padded(i), "line")) << c.what << " " << i;
            EXPECT_LE(told.Names(), c.keptAtMost) << c.what;
            EXPECT_LE(told.Bytes(), c.mostBytes + c.nameLength + 256) << c.what;
        }
        // The latest are still told: asked again, they are quiet.
        EXPECT_FALSE(told.First(padded(c.names - 1), "line")) << c.what;
        // The first was forgotten: it is told again, once.
        EXPECT_TRUE(told.First(padded(0), "line")) << c.what;
        EXPECT_FALSE(told.First(padded(0), "line")) << c.what;
    }
}

// One name whose lines change from ask to ask (a figure in each) is held by
// the bytes too; the name just told is never the one dropped, so it is not
// told at every ask.
TEST(ToldLines, OneNamesLinesAreHeldAndTheNewestStays) {
    CToldLines told(16, 4 * 1024);
    ASSERT_TRUE(told.First("old", "line"));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(told.First("busy", "refused at " + std::to_string(i)));
    EXPECT_LE(told.Bytes(), 4u * 1024 + 1024);
    EXPECT_TRUE(told.First("old", "line"));
    // A record larger than the whole bound stays until the next name.
    const std::string huge(8 * 1024, 'h');
    ASSERT_TRUE(told.First(huge, "line"));
    EXPECT_FALSE(told.First(huge, "line"));
    EXPECT_EQ(told.Names(), 1u);
    ASSERT_TRUE(told.First("next", "line"));
    EXPECT_TRUE(told.First(huge, "line"));
}

TEST(ToldLines, ForgottenAndClearedNamesGiveBackTheirBytes) {
    CToldLines told;
    ASSERT_TRUE(told.First("a", "x"));
    ASSERT_TRUE(told.First("a", "y"));
    ASSERT_TRUE(told.First("b", "x"));
    told.Forget("a");
    EXPECT_EQ(told.Names(), 1u);
    EXPECT_TRUE(told.First("a", "x"));
    told.Clear();
    EXPECT_EQ(told.Names(), 0u);
    EXPECT_EQ(told.Bytes(), 0u);
    EXPECT_TRUE(told.First("b", "x"));
}

// The names remembered over failed archive entries are held the same way: a
// save spelling one broken entry in a million ways keeps the latest, the
// older read once more.
TEST(FailedEntries, NamesHeldToTheirBound) {
    qpkfactory::CFailedEntries failed(32, 1 << 20);
    const std::string bytes = qpkfactory::CFailedEntries::BytesKey("a.qpk", 10, 0x1234);
    failed.Remember(Name(0), "a.qpk", bytes);
    for (int i = 1; i < 1000; ++i) ASSERT_TRUE(failed.BytesFailed(Name(i), "a.qpk", bytes));
    EXPECT_LE(failed.Names(), 32u);
    EXPECT_TRUE(failed.NameFailed(Name(999), "a.qpk"));
    EXPECT_FALSE(failed.NameFailed(Name(0), "a.qpk"));
    // Its bytes still fail at once.
    EXPECT_TRUE(failed.BytesFailed(Name(0), "a.qpk", bytes));
    EXPECT_TRUE(failed.NameFailed(Name(0), "a.qpk"));
}

}  // namespace
