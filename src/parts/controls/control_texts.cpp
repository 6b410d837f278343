/*
 * Keeps the controls' texts in one table and hands them out by enum value, converted on first use.
 */
#include "parts/controls/control_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// Entries stand in the order of EControlText. The assertion below checks only their number, so two
// swapped lines would still compile.
constexpr const char* kControlTextsUtf8[] = {
    "／通常",
    "／オン",
    "／下降",
    "／无效",
    "尺寸",
    "生效",
    "按钮の色",
    "字体类型",
    "字体尺寸",
    "字体色",
    "字体粗细",
    "字体描边",
    "字体描边颜色",
    "ＣＧ名",
    "缺省名",
    "文本",
    "文本位置",
    "文字间距",
    "行间距",
    "激活",
    "非アクティブ時の乗算カラー",
    "キー等待マーク",
    "循环ＣＧ开始编号",
    "循环ＣＧ张数",
    "循环ＣＧ切り替え时间",
    "坐标",
    "文本区域",
    "字速度",
    "ルビ",
    "折り返し",
    "已读判定",
    "文本内容编号",
    "Ｅ＿文本内容窗口.明るさ乗算色",
    "▼",
};
constexpr size_t kControlTextCount = static_cast<size_t>(EControlText::Count);
static_assert(std::size(kControlTextsUtf8) == kControlTextCount);

}  // namespace

const std::string& ControlText(EControlText id) {
    // Being static, the table outlives the call, so callers may keep the returned reference.
    static const CGameTexts<kControlTextCount> texts(kControlTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
