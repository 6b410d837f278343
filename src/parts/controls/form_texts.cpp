/*
 * Keeps the fixed texts in one UTF-8 table, indexed by EFormText and turned into game texts on the
 * first look-up.
 */
#include "parts/controls/form_texts.h"

#include <iterator>

#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

constexpr const char* kFormTextsUtf8[] = {
    "閉じるステップ", "最小尺寸",   "最大尺寸",         "リサイズ许可", "标题条増加量", "图标",
    "标题",           "キャプション色", "クライアント色", "折りたたみ",   "折りたたみ時高さ", "閉じる按钮生效",
    "テーブル列表数", "テーブル列表", "画面スナップ",   "縦列表数",     "縦列表",       "フォーム编号",
    "%s = %d: only the first 65536 are read", "×",
};
constexpr size_t kFormTextCount = static_cast<size_t>(EFormText::Count);
// Only the count is checked: the entries must also stand in the order of EFormText.
static_assert(std::size(kFormTextsUtf8) == kFormTextCount);

}  // namespace

const std::string& FormText(EFormText id) {
    static const CGameTexts<kFormTextCount> texts(kFormTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

}  // namespace partsengine
