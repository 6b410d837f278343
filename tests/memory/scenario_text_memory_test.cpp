// What a scenario text costs to build at the objects its compiled image may
// hold: a byte of text makes a block statement or an empty argument, so a
// text of a megabyte made a million of them and more (1,048,576 empty
// arguments 274 MiB). At the bound a text builds within what a hostile file
// may cost; one object more is refused before it is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "adv/adv_texts.h"
#include "adv/function_syntax.h"
#include "alloc_meter.h"

namespace {

using allocmeter::kMiB;

TEST(ScenarioTextMemory, ATextMakesNoMoreObjectsThanAnImageMayHold) {
    constexpr auto kObjectBound = static_cast<size_t>(advengine::kMaxScenarioImageObjects);
    // Blocks are a statement each, the text's closing brace one too when
    // they are left open; a call of n commas has n + 1 arguments and is a
    // statement itself.
    const struct {
        const char* what;
        std::string body;
        bool builds;
    } cases[] = {
        {"blocks at the bound", std::string(kObjectBound - 1, '{'), true},
        {"one block more", std::string(kObjectBound, '{'), false},
        {"arguments at the bound", "f(" + std::string(kObjectBound - 2, ',') + ");", true},
        {"one argument more", "f(" + std::string(kObjectBound - 1, ',') + ");", false},
    };
    for (const auto& c : cases) {
        bool built = false;
        std::string error;
        size_t peak = 0;
        {
            allocmeter::CPeakMeter meter;
            {
                advengine::CFunctionSyntax syntax;
                advengine::CToken failing;
                built = syntax.ParseText(c.body) && syntax.Build(failing, error);
            }
            peak = meter.PeakBytes();
        }
        EXPECT_EQ(built, c.builds) << c.what;
        EXPECT_EQ(error, c.builds ? std::string() : advengine::AdvText(advengine::EAdvText::TooManyObjects)) << c.what;
        EXPECT_LE(peak, size_t(256'000'000)) << c.what << ": " << peak / kMiB << " MiB";
        std::printf("%s (%zu bytes): %s, %zu MiB\n", c.what, c.body.size(), built ? "built" : "refused", peak / kMiB);
    }
}

}  // namespace
