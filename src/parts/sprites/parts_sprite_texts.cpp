/*
 * Looks up the sprite module's fixed texts, using the ESpriteText value as the index into one
 * table.
 */
#include "parts/sprites/parts_sprite_texts.h"

#include <array>
#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// Entries follow the order of ESpriteText. The open bound lets the assertion below catch a missing
// or extra entry, but not two swapped ones.
constexpr const char* kSpriteTextsUtf8[] = {
    "ＣＧ读取失败【",
    "】",
    "ＣＧ文件が存在しませんでした。【%s】\n\n",
    "グラフィックライブラリの初始化に失敗しました",
    "サムネイル【%s】の保存に失敗しました",
    "クリップ许可",
    "通常状态",
    "オン光标状态",
    "キー下降状态",
    "组件类型",
    "変形",
    "ＣＧ名",
    "サーフェイス区域",
};
constexpr size_t kSpriteTextCount = static_cast<size_t>(ESpriteText::Count);
static_assert(std::size(kSpriteTextsUtf8) == kSpriteTextCount);

}  // namespace

// Count is no valid id: the 13 texts have indexes 0 to 12.
const std::string& SpriteText(ESpriteText id) {
    // Built on the first call, so it does not depend on the order of static initialisation across
    // source files.
    static const CGameTexts<kSpriteTextCount> texts(kSpriteTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
