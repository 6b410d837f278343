/*
 * Keeps the drawables' message formats as UTF-8 and hands them out by id; the first call converts
 * the whole table, and later calls return references into it that stay valid.
 */
#include "scene3d/draw/draw_texts.h"

#include <array>
#include <iterator>

#include "platform/text/codepage.h"

namespace varrowengine {

namespace {

constexpr const char* kDrawTextsUtf8[] = {
    "ポリゴンオブジェクト【 %s 】\nの作成に失敗しました",
    "モーションオブジェクト【 %s 】\n读取失败",
    "ビルボード【 %s 】\n读取失败",
    "パーティクルエフェクトビューのビルドに失敗しました",
    ("テクスチャの生成に失敗しました\nピクセル尺寸 = (%d x %d)\nビデオカードメモリが足りないか、ビデオカードがこの尺寸のテクスチャに\n"
     "対応していない可能性が有ます"),
    "モーションオブジェクトのビルドに失敗しました",
    "パーティクルエフェクト【 %s 】\n读取失败",
    "パーティクルエフェクトビューのカメラビルドに失敗しました",
    ("インスタンス【 %s 】から後は、シーンの描画が１フレームの上限を超えるため（%lld、上限 %lld）、"
     "そのフレームでは描画しません"),
};
constexpr size_t kDrawTextCount = static_cast<size_t>(EDrawText::Count);
// Catches a missing or surplus text, but not two in the wrong place: the table must follow the
// order of EDrawText.
static_assert(std::size(kDrawTextsUtf8) == kDrawTextCount);

}  // namespace

const std::string& DrawText(EDrawText id) {
    static const std::array<std::string, kDrawTextCount> texts = [] {
        std::array<std::string, kDrawTextCount> out;
        for (size_t i = 0; i < kDrawTextCount; ++i)
            out[i] = platform::text::Utf8ToCodePageLossy(kDrawTextsUtf8[i]);
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace varrowengine
