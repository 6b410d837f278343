/*
 * Supplies the component type names and two fixed names from literal tables, and writes and
 * escapes the text of dumps. The lookups by code and by name share one table, built on first use,
 * so they agree on the numbering.
 */
#include "parts/core/parts_names.h"

#include <utility>

#include "foundation/strings.h"
#include "parts/core/game_texts.h"

namespace partsengine {

namespace {

// The position is the type code, so inserting an entry shifts the codes after it. Too many entries
// fail to compile, but too few leave null pointers at the end.
constexpr const char* kPartsTypeNamesUtf8[kPartsTypeCount] = {
    "按钮",          "检查ボックス",   "縦滚动条",     "横滚动条",
    "文本ボックス",  "列表ボックス",   "コンボボックス", "マルチライン文本ボックス",
    "レイアウトボックス", "ラジオ按钮ボックス", "文本内容窗口", "スピンボックス",
    "縦スライダー条", "横スライダー条", "パネル",        "フォーム",
    "フォームグループ", "ユーザコンポーネント", "低等级组件", "ＣＧ组件",
    "循环ＣＧ组件",  "文本组件",       "横进度槽组件",   "縦进度槽组件",
    "数字组件",      "矩形组件",       "構築组件",       "ＣＧ判定组件",
    "缺省组件",      "３Ｄレイヤ组件", "影片组件",
};

const CGameTexts<kPartsTypeCount>& PartsTypeNames() {
    static const CGameTexts<kPartsTypeCount> names(kPartsTypeNamesUtf8);
    return names;
}

// The two accessors below read these by index, so the order must match them.
constexpr const char* kPartsConstantNamesUtf8[] = {"ルート组件", "Ｅ＿组件モーション"};

const CGameTexts<2>& PartsConstantNames() {
    static const CGameTexts<2> names(kPartsConstantNamesUtf8);
    return names;
}

}  // namespace

std::vector<std::string> GetPartsTypeNames() {
    std::vector<std::string> names;
    names.reserve(kPartsTypeCount);
    for (int32_t i = 0; i < kPartsTypeCount; ++i) names.push_back(PartsTypeNames()[size_t(i)]);
    return names;
}

std::string GetPartsTypeName(int32_t code) {
    if (code < 0 || code >= kPartsTypeCount) return std::string();
    return PartsTypeNames()[size_t(code)];
}

// A linear search in which the lowest code wins. The result for an unknown name is no valid index,
// though GetPartsTypeName accepts it and returns an empty string.
int32_t FindPartsTypeByName(const std::string& name) {
    for (int32_t i = 0; i < kPartsTypeCount; ++i)
        if (PartsTypeNames()[size_t(i)] == name) return i;
    return kPartsTypeCount;
}

const std::string& RootComponentName() { return PartsConstantNames()[0]; }

const std::string& PartsMotionDefinitionName() { return PartsConstantNames()[1]; }

// Both pointers must be set first, as they are dereferenced untested. The indent is read anew for
// each line, so changing that string indents later lines.
void SDumpWriter::WriteLine(const std::string& line) const {
    output->append(*indent);
    output->append(line);
    output->append("\r\n");
}

std::string EscapeDumpText(const std::string& text) {
    // Backslashes first, so that the ones the later passes insert stay single.
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"\\", "\\\\"}, {"\n", "\\n"}, {"\"", "\\\""}};
    return common::ReplaceStrings(text, pairs);
}

}  // namespace partsengine
