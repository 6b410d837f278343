/*
 * Looks up the text boxes' words by id; the id is the index, so the table must follow the order of
 * ETextBoxText.
 */
#include "parts/controls/text_box_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

constexpr const char* kTextBoxTextsUtf8[] = {
    "读取专用", "最大文字数", "背景色", "读取专用背景色", "框色", "选择色", "输入状态", "滚动位置", "滚动条显示",
    "パディング", "／横滚动", "／縦滚动", "／背景", "／背景小", "@黑体", "黑体",
};
constexpr size_t kTextBoxTextCount = static_cast<size_t>(ETextBoxText::Count);
// Catches a missing or extra entry, but not two swapped ones.
static_assert(std::size(kTextBoxTextsUtf8) == kTextBoxTextCount);

}  // namespace

const std::string& TextBoxText(ETextBoxText id) {
    static const CGameTexts<kTextBoxTextCount> texts(kTextBoxTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
