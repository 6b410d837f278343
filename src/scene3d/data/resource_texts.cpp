#include "scene3d/data/resource_texts.h"

#include <array>
#include <iterator>

#include "platform/text/codepage.h"

namespace varrowengine {

namespace {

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
};
constexpr size_t kResourceTextCount = static_cast<size_t>(EResourceText::Count);
static_assert(std::size(kResourceTextsUtf8) == kResourceTextCount);

}  // namespace

const std::string& ResourceText(EResourceText id) {
    static const std::array<std::string, kResourceTextCount> texts = [] {
        std::array<std::string, kResourceTextCount> out;
        for (size_t i = 0; i < kResourceTextCount; ++i)
            out[i] = platform::text::Utf8ToCodePageLossy(kResourceTextsUtf8[i]);
        return out;
    }();
    return texts[static_cast<size_t>(id)];
}

}  // namespace varrowengine
