/*
 * Holds the engine's message table and converts it as a whole on the first lookup.
 */
#include "parts/core/engine_texts.h"

#include <array>
#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// Rows follow the order of EEngineText; the assertion below compares only the counts, so two
// swapped rows would still compile.
constexpr const char* kEngineTextsUtf8[] = {
    "组件アクセスをブロックしました【%d】\n  この组件は系统でロックしています\n",
    "不明な事件",
    "[Fesk] レイヤルート组件",
    "[Fesk] レイヤ補助组件",
    "缺省エンジンの初始化に失敗しました",
    "アクティビティエンジンの初始化に失敗しました",
    "モーション数据の初始化に失敗しました",
    "组件【%d】の階層が深すぎるため、その子组件を更新しません（1000段まで）",
    "组件【%d】の入れ子が深すぎるため、尺寸を計算しません（1000段まで）",
    "Ｅ＿スワイプ开始幅",
    "【组件モーション】読み込みに失敗しました ",
    "【组件モーション】０フレーム以下の指定数据が有ます",
    "【组件モーション】フレーム指定が不正です。フレームは１ずつ増やしてください。",
};
constexpr size_t kEngineTextCount = static_cast<size_t>(EEngineText::Count);
static_assert(std::size(kEngineTextsUtf8) == kEngineTextCount);

}  // namespace

const std::string& EngineText(EEngineText id) {
    // Built once, so returned references stay valid until program exit.
    static const CGameTexts<kEngineTextCount> texts(kEngineTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
