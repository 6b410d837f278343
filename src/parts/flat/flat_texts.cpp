/*
 * Holds the module's labels and printf-style formats as UTF-8 and serves them by EFlatText index
 * as code-page strings, all of which the first FlatText call converts in one go.
 */
#include "parts/flat/flat_texts.h"

#include <array>
#include <iterator>

#include "platform/text/codepage.h"

namespace partsengine {

namespace {

// Matched to EFlatText by position alone, so a new text goes at the same place in both lists. The
// count check below catches a missing entry but not two in swapped order, and the placeholders
// must fit the arguments passed with them.
constexpr const char* kFlatTextsUtf8[] = {
    "ルート声音レイヤ",
    "／效果音",
    "FLAT文件【 %s 】读取失败",
    "FLAT文件【 %s 】は展開後のサイズが上限%dMBを超えるため、読み込みません",
    "FLAT文件【 %s 】はレコードが多すぎる（上限%dMB）ため、読み込みません",
    "FPS\n > %d\n\n",
    "ビュー尺寸 (px)\n > [%d, %d]\n\n",
    "カメラからの距離 (m)\n > %f\n\n",
    "１ｍのピクセル数\n > %f\n\n",
    "组件としての尺寸 (px)\n > [%d, %d]\n\n",
    "结束フレーム\n > %d\n\n",
    "声音数\n > %d\n\n",
    "テクスチャ数\n > %d张 %f kb\n\n",
    " >> %s [%d x %d]\n >> α地图%s ミップ地图%s\n >> %f kb\n\n",
    "有",
    "なし",
    "【%s】缺省文件が読み込めませんでした",
    "FLAT【%s】の入れ子タイムラインが多すぎるため、一部を表示しません",
    "FLAT【%s】のパーティクルが多すぎるため、一部を表示しません",
    "FLAT【%s】のパーティクルが上限%d個を超えるため、エミッタ【%s】（%d個）を表示しません",
    "FLAT【%s】のレイヤーが上限%d個を超える（%d個）ため、表示しません",
    "缺省名",
    "サーフェイス区域",
    "开始時シーク量",
    "ＣＧ名ペア列表",
    "声音名ペア列表",
    "FPS",
    "*\tペア%d = [\"%s\", \"%s\"]",
    "FLAT文件【 %s 】はフレームレート%dが上限%dを超えるため、読み込みません",
    "FLAT【%s】のパーツは１フレームのレイヤー更新が上限%d回を超えるため、このフレームは進めません",
};
constexpr size_t kFlatTextCount = static_cast<size_t>(EFlatText::Count);
static_assert(std::size(kFlatTextsUtf8) == kFlatTextCount);

}  // namespace

const std::string& FlatText(EFlatText id) {
    static const std::array<std::string, kFlatTextCount> texts = [] {
        std::array<std::string, kFlatTextCount> out;
        for (size_t i = 0; i < kFlatTextCount; ++i) out[i] = platform::text::Utf8ToCodePageLossy(kFlatTextsUtf8[i]);
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
