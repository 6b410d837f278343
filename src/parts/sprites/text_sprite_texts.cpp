/*
 * Looks up fixed strings by enum value: an enumerator's number is its index in one UTF-8 table,
 * which the first lookup converts whole for later ones to share.
 */
#include "parts/sprites/text_sprite_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// Entries must keep the enum's order. The ten digits need an entry each, though only two are
// named: FullWidthDigit0 is 42, FullWidthDigit9 is 51.
constexpr const char* kTextSpriteTextsUtf8[] = {
    "字体类型",
    "字体尺寸",
    "字体色",
    "字体粗细",
    "字体描边",
    "字体描边颜色",
    "字间距",
    "行间距",
    "改行を显示する",
    "一文字辺りの显示时间",
    "文本位置",
    "サーフェイス区域",
    "文本",
    "タグ処理生效",
    "ダッシュ結合生效",
    "英文自动折り返し尺寸",
    "ハイライト",
    "要素%d",
    "开始位置",
    "文字数",
    "色",
    "文本装飾",
    "ルビ装飾",
    "${ に対応する } が有ません\n",
    "\u2015",
    "左上",
    "中上",
    "右上",
    "左中",
    "中中",
    "右中",
    "左下",
    "中下",
    "右下",
    "ＣＧ名",
    "显示类型",
    "幅列表",
    "数值",
    "コンマ显示",
    "全角",
    "桁数",
    "ゼロパディング",
    "０", "１", "２", "３", "４", "５", "６", "７", "８", "９",
    "－",
    "，",
};
constexpr size_t kTextSpriteTextCount = static_cast<size_t>(ETextSpriteText::Count);
// Catches a missing or extra entry, but not two swapped ones.
static_assert(std::size(kTextSpriteTextsUtf8) == kTextSpriteTextCount);

}  // namespace

const std::string& TextSpriteText(ETextSpriteText id) {
    // Built on the first call; concurrent first callers wait for it.
    static const CGameTexts<kTextSpriteTextCount> texts(kTextSpriteTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
