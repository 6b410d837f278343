#include "foundation/messages.h"

#include <gtest/gtest.h>

#include "platform/text/codepage.h"

namespace {

// Every text must survive the trip to the code page and back unchanged;
// otherwise the runtime would show or compare a different text.
TEST(Messages, EveryTextConvertsToTheCodePageAndBack) {
    for (int i = 0; i < static_cast<int>(messages::Id::Count); ++i) {
        auto id = static_cast<messages::Id>(i);
        std::string back;
        ASSERT_TRUE(platform::text::CodePageToUtf8(messages::Text(id), back)) << i;
        EXPECT_EQ(back, messages::Utf8Text(id)) << i;
    }
}

}  // namespace
