/*
 * Turns component specs into template text in the game's code page. The numeral, loop CG and
 * picture writers each fill an SActivityTemplateSpec with low-level parts and pass it to
 * WriteActivityTemplate. That writes the root keys and hands the top components to WriteComponent,
 * which calls itself for their children. Depth is the number of stars a line starts with, so a
 * level is added by lengthening the star prefix. Type names, kind lines and property lines go
 * through Cp, while names, kindText, the extension and the background do not.
 */
#include "tools/parts/activity_template_writer.h"

#include "parts/core/game_texts.h"
#include "tools/ex/ex_text_quote.h"

namespace partstools {

namespace {

// Goes through c_str(), so text after an embedded NUL is dropped.
std::string Cp(const std::string& utf8) { return partsengine::ToGameText(utf8.c_str()); }

std::string QuotedTemplateText(const std::string& text) { return extools::QuotedEXText(text); }

// Appends to out. With stars "*" the name stands at one star, the component's own keys at "**",
// the type keys at "***", and a child's name also at "***", below the child section's heading.
void WriteComponent(const SActivityComponentSpec& spec, const std::string& stars, std::string& out) {
    const std::string inner = stars + "*";
    out += stars + " " + QuotedTemplateText(spec.name) + "\n";
    if (!spec.typeName.empty()) {
        out += inner + " " + Cp("种类別信息") + "\n";
        out += inner + "* " + Cp("组件类型") + " = " + QuotedTemplateText(Cp(spec.typeName)) + "\n";
        if (spec.value >= 0) out += inner + "* value = " + std::to_string(spec.value) + "\n";
        // A line with its own stars is joined straight on, so that they add to the prefix: under a
        // top component "* 数值 = 1" comes out as "**** 数值 = 1", while "通常状态" becomes "*** 通常状态".
        for (const std::string& line : spec.kindLines)
            out += inner + "*" + (!line.empty() && line[0] == '*' ? "" : " ") + Cp(line) + "\n";
        // Goes in as it stands, so it must end with a newline or the next key would join its last
        // line.
        out += spec.kindText;
    }
    for (const std::string& line : spec.lines) out += inner + " " + Cp(line) + "\n";
    if (spec.hiddenInEditor) out += inner + " " + Cp("エディタ上显示") + " = 0\n";
    if (spec.closed) out += inner + " " + Cp("閉じている") + " = 1\n";
    if (spec.locked) out += inner + " " + Cp("ロックしている") + " = 1\n";
    if (spec.children.empty()) return;
    out += inner + " " + Cp("子组件列表") + " = [";
    // The names form an array here, and the child section below follows the same order.
    for (size_t i = 0; i < spec.children.size(); ++i)
        out += (i ? ", " : "") + QuotedTemplateText(spec.children[i].name);
    out += "]\n" + inner + " " + Cp("子组件") + "\n";
    for (const SActivityComponentSpec& child : spec.children) WriteComponent(child, inner + "*", out);
}

}  // namespace

std::string WriteActivityTemplate(const SActivityTemplateSpec& spec) {
    std::string out = Cp("组件バージョン") + " = " + std::to_string(spec.componentVersion) + "\n";
    out += Cp("バージョン") + " = " + std::to_string(spec.version) + "\n";
    if (!spec.endKeys.empty()) {
        out += Cp("结束キー") + " = [";
        for (size_t i = 0; i < spec.endKeys.size(); ++i) out += (i ? ", " : "") + std::to_string(spec.endKeys[i]);
        out += "]\n";
    }
    // Without the tree, components are ignored; the extension and background keys are written in
    // either case, even when empty.
    if (spec.withActivityTree) {
        out += Cp("アクティビティ") + "\n";
        for (const SActivityComponentSpec& component : spec.components) WriteComponent(component, "*", out);
    }
    out += Cp("拡張") + " = " + QuotedTemplateText(spec.extension) + "\n";
    out += Cp("背景图像") + " = " + QuotedTemplateText(spec.background) + "\n";
    return out;
}

std::string WriteNumeralTemplate(const std::vector<SNumeralPartSpec>& numerals) {
    SActivityTemplateSpec spec;
    for (const SNumeralPartSpec& n : numerals) {
        // The number comes from the parts already pushed, so the name has to be made before
        // push_back.
        SActivityComponentSpec part{"N" + std::to_string(spec.components.size()), "低等级组件"};
        // A reference into part, so the lines must be complete before push_back copies it.
        std::vector<std::string>& lines = part.kindLines;
        lines = {"通常状态", "* 组件类型 = \"数字组件\""};
        if (n.strip.empty()) {
            lines.insert(lines.end(), {"* 显示类型 = 2", "* 字体尺寸 = " + std::to_string(n.size),
                                       "* 字体粗细 = " + std::to_string(n.bold),
                                       "* 字体描边 = " + std::to_string(n.edge)});
        } else {
            // Widths 10 and 12 give "10, 12"; no widths give an empty array.
            std::string list;
            for (const int32_t w : n.widths) list += (list.empty() ? "" : ", ") + std::to_string(w);
            lines.insert(lines.end(),
                         {"* 显示类型 = 1", "* ＣＧ名 = \"" + n.strip + "\"", "* 幅列表 = [" + list + "]"});
        }
        lines.insert(lines.end(), {"* 数值 = " + std::to_string(n.value),
                                   "* コンマ显示 = " + std::string(n.comma ? "1" : "0"),
                                   "* 桁数 = " + std::to_string(n.digitCount), "* ゼロパディング = 1"});
        spec.components.push_back(part);
    }
    return WriteActivityTemplate(spec);
}

std::string WriteLoopCGTemplate(const std::vector<int32_t>& pictures, const std::string& cg) {
    SActivityTemplateSpec spec;
    // Counts of 3 and 5 give L0 with 3 pictures and L1 with 5, both starting at number 0.
    for (const int32_t count : pictures) {
        SActivityComponentSpec part{"L" + std::to_string(spec.components.size()), "低等级组件"};
        part.kindLines = {"通常状态",     "* 组件类型 = \"循环ＣＧ组件\"",       "* ＣＧ名 = \"" + cg + "\"",
                          "* 开始编号 = 0", "* 张数 = " + std::to_string(count), "* 显示ミリ秒 = 16"};
        spec.components.push_back(part);
    }
    return WriteActivityTemplate(spec);
}

std::string WritePictureTemplate(int32_t count, const std::string& cg, int32_t mode) {
    SActivityTemplateSpec spec;
    // A count of 0 or less makes no parts, but the tree's heading is still written.
    for (int32_t made = 0; made < count; ++made) {
        SActivityComponentSpec part{"P" + std::to_string(made), "低等级组件"};
        part.kindLines = {"通常状态", "* 组件类型 = \"ＣＧ组件\"", "* ＣＧ名 = \"" + cg + "\"",
                          "* 変形 = " + std::to_string(mode)};
        spec.components.push_back(part);
    }
    return WriteActivityTemplate(spec);
}

}  // namespace partstools
