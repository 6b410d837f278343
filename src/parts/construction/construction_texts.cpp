/*
 * Keeps the message texts of the construction steps and hands them out by number. The literals are
 * UTF-8; each getter builds its table of strings on first use and keeps it in a function static.
 * Notes are found by enum value, failure texts by command code, and a code in range that has no
 * row here is passed on to ShapeFailureFormat. The texts are printf formats, so a caller's
 * arguments must match the placeholders in number, type and order.
 */
#include "parts/construction/construction_texts.h"

#include <array>
#include <iterator>

#include "parts/core/game_texts.h"
#include "parts/sprites/construction_process.h"

namespace partsengine {

namespace {

// Indexed by the value of EConstructionText, so the order here must follow the enum.
constexpr const char* kConstructionTextsUtf8[] = {
    "【構築手順】サーフェイスにアルファ地图が含まれていません。\n手順を跳过します。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ａ：%d\n",
    "【構築手順】サーフェイスにアルファ地图が含まれていません。\nＡ要素を无視してアルファ込み塗りつぶしを执行します。"
    "Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n",
};
// Catches a text added or dropped on one side only; two swapped texts would still compile.
static_assert(std::size(kConstructionTextsUtf8) == static_cast<size_t>(EConstructionText::Count));

// The code is stored in the row because the numbering has gaps: 10, 18 and 30 to 127 have no row.
struct SFailureRow {
    // Used unchecked as an array index, so it must stay below kConstructionCommandCount.
    int32_t code;
    // The placeholders differ by command: code 2 takes one string, code 7 two integers and then a
    // string.
    const char* format;
};

// clang-format off
constexpr SFailureRow kFailureRows[] = {
    {0, "【構築手順】サーフェイスの作成に失敗しました。幅：%d 高さ：%d\n"},
    {1, "【構築手順】ピクセルのみサーフェイスの作成に失敗しました。幅：%d 高さ：%d\n"},
    {2, "【構築手順】ＣＧサーフェイスの作成に失敗しました。ＣＧ名：%s\n"},
    {3, "【構築手順】塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n"},
    {4, "【構築手順】ブレンド塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n"},
    {5, "【構築手順】アルファのみ塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ａ：%d\n"},
    {6, "【構築手順】アルファ込み塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n"},
    {7, "【構築手順】文本書き込みに失敗しました。Ｘ：%d Ｙ：%d 文本：%s\n"},
    {8, "【構築手順】文本書き込みに失敗しました。Ｘ：%d Ｙ：%d 文本：%s\n"},
    {9, "【構築手順】グラデーションの書き込みに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n"},
    {11, "【構築手順】ＣＧ部分ブレンドに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {12, "【構築手順】ＣＧ部分复制に失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {13, "【構築手順】ＣＧ部分放大縮小ブレンドに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {14, "【構築手順】ＣＧ部分放大縮小复制に失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {15, "【構築手順】グレイスケールフィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n"},
    {16, "【構築手順】加算フィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n"},
    {17, "【構築手順】乗算フィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n"},
    {19, "【構築手順】ＣＧ部分アルファブレンドに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {20, "【構築手順】ＣＧ部分放大縮小アルファブレンドに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {21, "【構築手順】ＣＧ部分アルファ塗りに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {22, "【構築手順】ＣＧ部分放大縮小アルファ塗りに失敗しました。剪切Ｘ：%d 剪切Ｙ：%d 剪切幅：%d 剪切高さ：%d 粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {23, "【構築手順】文本書き込みに失敗しました。Ｘ：%d Ｙ：%d 文本：%s\n"},
    {24, "【構築手順】文本書き込みに失敗しました。Ｘ：%d Ｙ：%d 文本：%s\n"},
    {25, "【構築手順】アルファ地图グラデーションの書き込みに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n"},
    {26, "【構築手順】アルファ地图グラデーションの書き込みに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n"},
    {27, "【構築手順】横ブラーに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d ブラー值：%d\n"},
    {28, "【構築手順】縦ブラーに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d ブラー值：%d\n"},
    {29, "【構築手順】ＣＧブレンドに失敗しました。粘贴Ｘ：%d 粘贴Ｙ：%d\n"},
    {128, "【構築手順】ＣＧ並べてブレンドに失敗しました。粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {129, "【構築手順】ＣＧ並べて复制に失敗しました。粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {130, "【構築手順】ＣＧ並べてアルファブレンドに失敗しました。粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {131, "【構築手順】ＣＧ並べてアルファ塗りに失敗しました。粘贴Ｘ：%d 粘贴Ｙ：%d 粘贴幅：%d 粘贴高さ：%d\n"},
    {132, "【構築手順】色反转フィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n"},
};
// clang-format on

}  // namespace

// Count is not a valid id: it lies one past the last text.
const std::string& ConstructionText(EConstructionText id) {
    static const CGameTexts<std::size(kConstructionTextsUtf8)> texts(kConstructionTextsUtf8);
    return texts[static_cast<size_t>(id)];
}

// An out-of-range code such as -1 gives the empty string, while 10 is in range but has no row and
// goes to ShapeFailureFormat.
const std::string& ConstructionFailureFormat(int32_t code) {
    // Spreads the rows into an array indexed directly by code. Slots without a row stay empty,
    // which the lookup below takes as the sign to fall back.
    static const auto formats = [] {
        std::array<std::string, kConstructionCommandCount> converted;
        for (const SFailureRow& row : kFailureRows) converted[static_cast<size_t>(row.code)] = ToGameText(row.format);
        return converted;
    }();
    // Static because it is returned by reference and must outlive the call.
    static const std::string none;
    if (code < 0 || code > kLastConstructionCommand) return none;
    const std::string& format = formats[static_cast<size_t>(code)];
    return format.empty() ? ShapeFailureFormat(code) : format;
}

}  // namespace partsengine
