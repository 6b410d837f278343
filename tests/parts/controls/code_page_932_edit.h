// Editing a code page 932 text by keys in either text box: half-width
// katakana (0xA1-0xDF) are single bytes between two-byte characters, and a
// caret that took one for a lead byte would split or merge characters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "platform/text/codepage.h"
#include "support/temp_dir.h"

namespace spritestest {

// What the edits need of a box on its fixture.
struct SBoxUnderKeys {
    std::function<void(const std::string&)> setText;
    std::function<void()> focus;
    std::function<void()> update;
    // A key press of the virtual key.
    std::function<void(int32_t)> press;
    std::function<void(const std::string&)> type;
    std::function<std::string()> before;
    std::function<std::string()> text;
};

// A box view (Model().SetText, Model().text, Editor().before) typed into
// through the fake input string; the fixture gives focus, update and key
// presses.
template <class TView, class TInput>
SBoxUnderKeys BoxUnderKeys(TView& view, TInput& input, std::function<void()> focus, std::function<void()> update,
                           std::function<void(int32_t)> press) {
    return {[&view](const std::string& t) { view.Model().SetText(t); },
            std::move(focus),
            std::move(update),
            std::move(press),
            [&input](const std::string& t) { input.Type(t); },
            [&view] { return view.Editor().before; },
            [&view] { return view.Model().text; }};
}

// Empty when every step held, else the first step that did not.
inline std::string EditHalfWidthKatakana(const SBoxUnderKeys& box) {
    if (platform::text::ActiveCodePage() != 932) return "code page 932 not active";
    // a, half-width A, hiragana A (two bytes), half-width I, b.
    box.setText("a\xB1\x82\xA0\xB2" "b");
    box.focus();
    box.press(36);  // Home
    const struct {
        int32_t key;
        const char* before;
        const char* text;
    } steps[] = {{39, "a", nullptr},  // Right
                 {39, "a\xB1", nullptr},
                 {39, "a\xB1\x82\xA0", nullptr},
                 {39, "a\xB1\x82\xA0\xB2", nullptr},
                 {37, "a\xB1\x82\xA0", nullptr},  // Left
                 {37, "a\xB1", nullptr},
                 {46, "a\xB1", "a\xB1\xB2" "b"},  // Delete
                 {46, "a\xB1", "a\xB1" "b"},
                 {8, "a", "ab"}};  // Backspace
    int32_t n = 0;
    for (const auto& step : steps) {
        ++n;
        box.press(step.key);
        if (box.before() != step.before) return "caret after step " + std::to_string(n);
        if (step.text && box.text() != step.text) return "text after step " + std::to_string(n);
    }
    // A typed half-width character is one character and takes no
    // neighbour as its trail.
    box.type("\xB3");
    box.update();
    if (box.text() != "a\xB3" "b") return "typed half-width character";
    box.press(8);
    if (box.text() != "ab") return "backspace over the typed character";
    return std::string();
}

// The code page is read once per process: the edits run in a child started
// with 932 active, which exits 0 when they held and otherwise names the
// first step that did not. The child runs the test's fixture again and
// leaves at once, before the fixture's folders go: its temporary folder
// goes with it.
inline void ExpectEditsInCodePage932(const std::function<std::string()>& edit) {
    const char* previous = std::getenv("TOVAR_CODEPAGE");
    const std::string kept = previous ? previous : "";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("TOVAR_CODEPAGE", "932", 1);
    EXPECT_EXIT(
        {
            const std::string failed = edit();
            std::fprintf(stderr, "%s", failed.c_str());
            testsupport::ExitRemovingRunFolder(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (previous)
        setenv("TOVAR_CODEPAGE", kept.c_str(), 1);
    else
        unsetenv("TOVAR_CODEPAGE");
}

}  // namespace spritestest
