/*
 * Hands out the control's fixed strings from a table built on the first call.
 */
#include "parts/controls/spin_box_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// Paired with ESpinBoxText by position; the assert catches a wrong count, not swapped entries.
constexpr const char* kSpinBoxTextsUtf8[] = {
    "值", "默认值", "最大值", "最小值", "増分值", "小数点以下の显示桁数", "／上按钮", "／下按钮", "▲", "▼",
};
constexpr size_t kSpinBoxTextCount = static_cast<size_t>(ESpinBoxText::Count);
static_assert(std::size(kSpinBoxTextsUtf8) == kSpinBoxTextCount);

}  // namespace

const std::string& SpinBoxText(ESpinBoxText id) {
    static const CGameTexts<kSpinBoxTextCount> texts(kSpinBoxTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
