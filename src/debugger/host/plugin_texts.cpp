/*
 * Holds the plug-ins' messages and menu labels as UTF-8 literals and converts them to the game's
 * code page once, on the first request; later calls return references into the same table.
 */
#include "debugger/host/plugin_texts.h"

#include <array>

#include "platform/text/codepage.h"

namespace debugplugin {

const std::string& Text(EText id) {
    static const std::array<std::string, 10> texts = [] {
        // The order must follow EText, whose values index the table.
        const char* const utf8[] = {
            "%d個以上のデバッグプラグインＤＬＬは読み込めません",
            "【 %s 】のGetPlugin函数が失敗しました",
            "【 %s 】不明なデバッグプラグインです",
            "【 %s 】の初始化に失敗しました",
            "存档文件【 %s 】\nの保存失败",
            "存档文件【 %s 】\n读取失败",
            "デバッガ(&D)",
            "组件(&P)",
            "记录ビューア(&L)",
            "声音(&S)",
        };
        std::array<std::string, 10> out;
        for (size_t i = 0; i < out.size(); ++i) out[i] = platform::text::Utf8ToCodePageLossy(utf8[i]);
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace debugplugin
