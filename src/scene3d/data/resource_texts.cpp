/*
 * Turns a table of UTF-8 format texts into code-page strings on the first lookup and hands out
 * references to them afterwards. An EResourceText value serves directly as the row number, so the
 * table and the enum must change together.
 */
#include "scene3d/data/resource_texts.h"

#include <array>
#include <iterator>

#include "platform/text/codepage.h"

namespace varrowengine {

namespace {

// Rows stand in the enum's order: CombinedSizeMismatch, the fifth name, has value 4 and picks row
// 4. A row's conversions must match, in order and width, the arguments its callers format with;
// %llu needs a 64-bit value.
constexpr const char* kResourceTextsUtf8[] = {
    "３Ｄ外部定義文件（%s）の解析に失敗しました。",
    "EX数据【 %s 】の获取に失敗しました",
    "QPK数据【 %s 】の获取に失敗しました",
    "アルファ地图文件【 %s 】が存在しませんでした",
    "統合されるテクスチャの尺寸が一致しません。%d x %d != %d x %d",
    "テクスチャ [%s]\nは２の累乗尺寸では有ません",
    "法線テクスチャ [%s]\nは２の累乗尺寸では有ません",
    "テクスチャ【 %s 】\n读取失败",
    "テクスチャ【 %s 】\n【 %s 】\n读取失败",
    "ボーンが存在するPOL数据において、ボーン関連づけが存在不頂点が含まれていました\n\nオブジェクト名 = [%s]",
    "ライト地图テクスチャ【 %s 】\n读取失败",
    "法線テクスチャ【 %s 】\n读取失败",
    "法線テクスチャ【 %s / %s 】\n读取失败",
    "頂点数 = %d\n",
    "法線数 = %d\n",
    "ボーン数 = %d\n",
    "オブジェクト数 = %d\n",
    " \"%s\" 統合(%d)\n    Mat(%2d, %2d), Alpha(%d), Sprite(%d), UVWrap(%d), 使用ボーン数 = %3d, ポリゴン数 = %4d\n",
    "フレーム编号の解析に失敗しました",
    "メッシュ【 %s 】にマテリアルが存在しません",
    "POL数据【 %s 】のマテリアルとテクスチャが多すぎるため（%d MB超）、読み込みません",
    "POL数据【 %s 】のボーンが多すぎるため（%d 個、上限 %d 個）、読み込みません",
    "POL数据【 %s 】の頂点とポリゴンが多すぎるため（頂点換算 %d 個、上限 %d 個、ポリゴン１個は頂点 %d 個分）、読み込みません",
    "POL数据【 %s 】の高さ判定が大きすぎるため（%llu 区画分、上限 %llu 区画分）、読み込みません",
    "POL数据【 %s 】のメッシュが多すぎるため（%d 個以上、上限 %d 個）、読み込みません",
    "POL数据【 %s 】のオブジェクトが多すぎるため（%d 個以上、上限 %d 個）、読み込みません",
    "POL数据【 %s 】の衝突判定が大きすぎるため（%llu、上限 %llu）、使用しません",
    "MOT数据【 %s 】のボーンが多すぎるため（%d 個、上限 %d 個）、読み込みません",
    "ZLB数据【 %s 】の展開後の尺寸が大きすぎるため（%lld バイト、上限 %lld バイト）、読み込みません",
    "BON数据【 %s 】のコリジョンが多すぎるため（%lld 個、上限 %lld 個）、読み込みません",
    "BON数据【 %s 】のコリジョンIDが多すぎるため（%lld 個以上、上限 %lld 個）、読み込みません",
    "BON数据【 %s 】で、シーンの動的ボーンの計算が１ステップの上限（%lld）を超えたため、そのステップの残りの計算を省きます",
    "EX数据【 %s 】で、３Ｄアーカイブの外部定義の合計がアーカイブの大きさ（%llu バイト）に見合う上限を超えるため、これ以降の外部定義を読み込みません",
    "POL数据【 %s 】のメッシュ添加数据の部分指定が多すぎるため（%llu、上限 %llu）、それ以降の部分指定を使用しません",
    "画像【 %s 】は読み込むと３Ｄアーカイブ【 %s 】の画像が合わせて%lluKBになり上限%lluKBを超えるため、読み込みません",
    "データ【 %s 】は読み込むと３Ｄアーカイブ【 %s 】から読み込んだデータが合わせて%lluKBになり上限%lluKBを超えるため、読み込みません",
};
constexpr size_t kResourceTextCount = static_cast<size_t>(EResourceText::Count);
// Stops the build when a row or a name is added alone. Two swapped rows still pass, since only the
// number is compared.
static_assert(std::size(kResourceTextsUtf8) == kResourceTextCount);

}  // namespace

const std::string& ResourceText(EResourceText id) {
    // Initialised once even when several threads make the first call together, and constant
    // afterwards, so the references need no lock.
    static const std::array<std::string, kResourceTextCount> texts = [] {
        std::array<std::string, kResourceTextCount> out;
        for (size_t i = 0; i < kResourceTextCount; ++i)
            out[i] = platform::text::Utf8ToCodePageLossy(kResourceTextsUtf8[i]);
        return out;
    }();
    // The id must name a message: Count would index one past the last string.
    return texts[static_cast<size_t>(id)];
}

}  // namespace varrowengine
