/*
 * Converts the UTF-8 notices to the active code page once, on the first SpriteText call, and from
 * then on hands out references to the stored strings by id.
 */
#include "cg/sprites/sprite_texts.h"

#include <array>

#include "platform/text/codepage.h"

namespace dalvet {

namespace {

constexpr const char* kSpriteTextsUtf8[] = {
    "テクスチャが存在しませんでした。",
    "テクスチャを作成しません。正しい数据を使用してください。【Ｚ值：%d】",
    "テクスチャの幅または高さが2048pxを超えています。",
    "テクスチャの作成に失敗しました",
    "Direct3Dプラグインのビルドに失敗しました",
    "スプライトレンダラのシェーダ设置に失敗しました",
    "ビューの構築に失敗しました",
    "ビューの描画に失敗しました",
    "スプライトエンジンの初始化に失敗しました。",
};
constexpr size_t kSpriteTextCount = static_cast<size_t>(ESpriteText::Count);
// This catches a missing or extra notice but not a swapped one, so the order must follow
// ESpriteText by hand.
static_assert(std::size(kSpriteTextsUtf8) == kSpriteTextCount);

}  // namespace

const std::string& SpriteText(ESpriteText id) {
    static const std::array<std::string, kSpriteTextCount> texts = [] {
        std::array<std::string, kSpriteTextCount> out;
        // A notice that fails to convert stays as its UTF-8 bytes.
        for (size_t i = 0; i < kSpriteTextCount; ++i)
            if (!platform::text::Utf8ToCodePage(kSpriteTextsUtf8[i], out[i])) out[i] = kSpriteTextsUtf8[i];
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace dalvet
