/*
 * Builds the text object from the UTF-8 table on the first call and from then on looks texts up by
 * enum value.
 */
#include "parts/controls/bar_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// The enum value is the index, so the order must follow EBarText. The static_assert below catches
// a differing count, not two swapped entries.
constexpr const char* kBarTextsUtf8[] = {
    "長さ",
    "幅",
    "全局スライダー量",
    "显示量",
    "滚动位置",
    "スライダーレート",
    "覆盖条ＣＧ名",
    "覆盖背景ＣＧ名",
    "覆盖条缺省名",
    "覆盖背景缺省名",
    "全局スライダー量尺寸連動",
    "显示量尺寸連動",
    "前尺寸",
    "次尺寸",
    "全局滚动量",
    "滚动レート",
    "按钮点击移动量",
    "覆盖前ＣＧ名",
    "覆盖次ＣＧ名",
    "覆盖前缺省名",
    "覆盖次缺省名",
    "全局滚动量尺寸連動",
    "／",
    "／条",
    "／背景",
    "上按钮",
    "下按钮",
    "左按钮",
    "右按钮",
};
constexpr size_t kBarTextCount = static_cast<size_t>(EBarText::Count);
static_assert(std::size(kBarTextsUtf8) == kBarTextCount);

}  // namespace

const std::string& BarText(EBarText id) {
    static const CGameTexts<kBarTextCount> texts(kBarTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
