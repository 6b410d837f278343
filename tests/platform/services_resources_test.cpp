#include "platform/services/resources.h"

#include <gtest/gtest.h>

namespace {

namespace ps = platform::services;

const uint8_t kShaders[] = {1, 2, 3};

TEST(ServicesResources, NamesAndTypesCompareAsWindowsComparesThem) {
    // Registered resources are the process's for good: a repeat of the test
    // finds them there and registering again is refused.
    static const bool registered = ps::RegisterResource("SLK", ps::ResourceNumber(131), kShaders, sizeof kShaders);
    ASSERT_TRUE(registered);
    EXPECT_FALSE(ps::RegisterResource("slk", "#0131", kShaders, 1));
    EXPECT_FALSE(ps::RegisterResource("", "x", kShaders, 1));

    const uint8_t* data = nullptr;
    size_t size = 0;
    for (const char* type : {"SLK", "slk", "Slk"}) {
        ASSERT_TRUE(ps::FindResource(type, "#131", data, size)) << type;
        EXPECT_EQ(data, kShaders);
        EXPECT_EQ(size, sizeof kShaders);
    }
    EXPECT_TRUE(ps::FindResource("SLK", "#00131", data, size));
    EXPECT_FALSE(ps::FindResource("SLK", "#132", data, size));
    EXPECT_FALSE(ps::FindResource("SLK", "131", data, size));
    EXPECT_FALSE(ps::FindResource("VSO", "#131", data, size));
}

}  // namespace
