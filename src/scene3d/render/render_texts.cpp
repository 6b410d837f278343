/*
 * Keeps the 3D renderer's messages as UTF-8 literals and hands them out in the game's code page.
 * The fixed messages are converted together on the first request and then served by reference from
 * a static table, while the limit message is a format converted once and filled in on each call.
 */
#include "scene3d/render/render_texts.h"

#include <array>
#include <iterator>

#include "foundation/format.h"
#include "platform/text/codepage.h"

namespace varrowengine {

namespace {

// The enum value is the index, so entries stand in the order of ERenderText; the assertion below
// catches a missing entry but not two swapped ones.
constexpr const char* kRenderTextsUtf8[] = {
    "レンダーターゲットの作成に失敗しました\nビデオカードが対応していない可能性が有ます",
    ("CBlurBuffer::Create()\nレンダーターゲットテクスチャの作成に失敗しました\nビデオカードがこのテクスチャフォーマットに対応して"
     "いない可能性が有ます"),
    "シャドウ地图用バッファの作成に失敗しました",
    "シャドウ地图デバッグ用スプライト等の作成に失敗しました",
    "シャドウ地图の作成に失敗しました",
    "シャドウ地图のビルドに失敗しました",
    "レンダラの初始化に失敗しました",
    "インスタンスビュー列表の生成に失敗しました",
    "インスタンスビュー列表のカメラビルドに失敗しました",
    "インスタンスビュー列表の早期ビルドに失敗しました",
    "インスタンスビュー列表のビルドに失敗しました",
    "サーフェステクスチャの作成に失敗しました",
    "インスタンスビューのＺ地图描画に失敗しました",
    "エッジ描画に失敗しました",
    "ビューポートの切り替えに失敗しました",
    "ビューポートの復帰に失敗しました",
};
constexpr size_t kRenderTextCount = static_cast<size_t>(ERenderText::Count);
static_assert(std::size(kRenderTextsUtf8) == kRenderTextCount);

}  // namespace

const std::string& RenderText(ERenderText id) {
    static const std::array<std::string, kRenderTextCount> texts = [] {
        std::array<std::string, kRenderTextCount> out;
        for (size_t i = 0; i < kRenderTextCount; ++i)
            out[i] = platform::text::Utf8ToCodePageLossy(kRenderTextsUtf8[i]);
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

std::string RenderTargetLimitReached(int32_t limitMb, int32_t width, int32_t height, int32_t askedMb) {
    static const std::string text =
        platform::text::Utf8ToCodePageLossy("レンダーターゲットが上限( %d MB )を超えました\n【 %d x %d : %d MB 】");
    return common::Format(text.c_str(), limitMb, width, height, askedMb);
}

}  // namespace varrowengine
