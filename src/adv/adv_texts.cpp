/*
 * Holds the texts as a table indexed by EAdvText and converts the whole table at the first call of
 * AdvText. Later calls return references to the same strings, which stay valid while the program
 * runs.
 */
#include "adv/adv_texts.h"

#include <array>
#include <iterator>

#include "platform/text/codepage.h"

namespace advengine {

namespace {

constexpr const char* kAdvTextsUtf8[] = {
    "【ADVEngine】IMainSystemの获取に失敗しました",
    "【ADVEngine】「",
    "」读取失败。",
    "」未找到",
    "【ADVEngine】指定された文本の解析に失敗しました",
    "【ＡＤＶエンジン】\n%s\n",
    "函数[%s]の解析に失敗しました。\n",
    "----------\n%s\n----------\n",
    "对话框を閉じると解析失敗箇所を開きます。",
    "ifの后に(が存在しませんでした。",
    "if条件に函数名が存在しませんでした。",
    "if条件の函数の后に(が存在しませんでした。",
    "if条件の函数の后に)が存在しませんでした。",
    "if条件は==のみ生效です。",
    "if条件は函数の戻り值と数值の比較のみ生效です。",
    "if条件の后に)が存在しませんでした。",
    "函数名の后に(が存在しませんでした。",
    "函数呼び出しの末尾にセミコロンが存在しませんでした。",
    "值に使える書式は「数值／実数值／変数名／字符串／true／false」です。「数值／実数值／変数名」の先頭にマイナスが使用できます。",
    "函数呼び出しの引数の后がカンマでも)でも有ませんでした。",
    "非対応の書式です。対応している書式は「文本内容【'～～'】／ブロック【{}】／if【if(函数()){}】／函数呼び出し【函数();】」です。",
    "文と引数が多すぎます。一つの函数に書けるのは合わせて1000000個までです。",
    "Ｅ＿剧情文件",
    "Ｅ＿EmEditorPath",
    "记录ビューワ",
    "文件(&F)",
    "另存为(A)...",
    "关闭(&C)\tAlt+f4",
    "窗口(&W)",
    "自动滚动(&S)",
    "Log%04d年%02d月%02d日%02d時%02d分.txt",
    "テキストファイル (*.txt)",
    "すべてのファイル (*.*)",
    "【 %s 】\n已成功保存",
    "【 %s 】\n保存失败",
};
constexpr size_t kAdvTextCount = static_cast<size_t>(EAdvText::Count);
// Catches a text added on one side only. Two swapped texts pass, so the order has to be kept equal
// to EAdvText by hand.
static_assert(std::size(kAdvTextsUtf8) == kAdvTextCount);

}  // namespace

const std::string& AdvText(EAdvText id) {
    // A text that does not convert stays in UTF-8. Count itself is not a valid id, as it would
    // index one past the array.
    static const std::array<std::string, kAdvTextCount> texts = [] {
        std::array<std::string, kAdvTextCount> out;
        for (size_t i = 0; i < kAdvTextCount; ++i)
            if (!platform::text::Utf8ToCodePage(kAdvTextsUtf8[i], out[i])) out[i] = kAdvTextsUtf8[i];
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace advengine
