// Writes the seed corpus of the particle definition target into the folder
// named by its argument: compiled definition members (binary EX, as the 3D
// archive holds them) of an effect with a looping emitter, key tables and a
// goal, of references that come back on themselves, of huge counts, and of an
// empty effect.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/text/codepage.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;

// Keys and string values both go through this conversion, because the source text is UTF-8 and the
// member holds code page bytes. A key added without it would be stored under other bytes.
std::string DefinitionCp(const std::string& utf8) { return platform::text::Utf8ToCodePageLossy(utf8); }

// One emitter's node, its keys given in UTF-8.
class CEmitterNode {
public:
    // The typed setters return the node itself, so one emitter can be written as a single chain.
    // Each wraps its value and leaves the key's conversion to Add.
    CEmitterNode& Int(const std::string& key, int32_t value) { return Add(key, SEXValue::Int(value)); }
    CEmitterNode& Float(const std::string& key, float value) { return Add(key, SEXValue::Float(value)); }
    CEmitterNode& String(const std::string& key, const std::string& utf8) {
        // Add converts only the key, so the text of the value has to be converted here.
        return Add(key, SEXValue::String(DefinitionCp(utf8)));
    }
    CEmitterNode& Floats(const std::string& key, const std::vector<float>& values) {
        std::vector<SEXValue> elements;
        for (const float v : values) elements.push_back(SEXValue::Float(v));
        return Add(key, SEXValue::Array(std::move(elements)));
    }
    CEmitterNode& Ints(const std::string& key, const std::vector<int32_t>& values) {
        std::vector<SEXValue> elements;
        for (const int32_t v : values) elements.push_back(SEXValue::Int(v));
        return Add(key, SEXValue::Array(std::move(elements)));
    }
    // Rows of a frame, an interpolation and float cells.
    CEmitterNode& Keys(const std::string& key, const std::vector<std::vector<float>>& rows) {
        // The first row alone fixes the columns, so rows must not be empty and each row needs the
        // width of the first. The row {0, 1, 1} gives columns c0 and c1 of type 1 and c2 of type
        // 2, with the cells Int 0, Int 1 and Float 1.0.
        std::vector<SEXColumn> columns;
        for (size_t c = 0; c < rows.front().size(); ++c)
            columns.push_back(SEXColumn::Plain(c < 2 ? 1 : 2, "c" + std::to_string(c)));
        std::vector<std::vector<SEXValue>> cells;
        for (const auto& row : rows) {
            cells.emplace_back();
            // The int cells arrive as floats and lose any fraction here. The column types above
            // split at the same index, 2, and the two tests must change together.
            for (size_t c = 0; c < row.size(); ++c)
                cells.back().push_back(c < 2 ? SEXValue::Int(int32_t(row[c])) : SEXValue::Float(row[c]));
        }
        return Add(key, SEXValue::Table(std::move(columns), std::move(cells)));
    }
    // Public so that DefinitionMember can move the finished node into the emitter list.
    SEXNode node;

private:
    CEmitterNode& Add(const std::string& key, SEXValue value) {
        node.AddValue(DefinitionCp(key), std::move(value));
        return *this;
    }
};

// The effect's member: loop frames when given, and the emitter list.
std::string DefinitionMember(std::vector<std::pair<std::string, CEmitterNode>> emitters, int32_t loopStart = -1,
                             int32_t loopEnd = -1) {
    extools::CEXBinaryWriter writer;
    // A negative value leaves the entry out, which is what the default of -1 relies on. Zero is a
    // real loop start and is written.
    if (loopStart >= 0) writer.Add(DefinitionCp("循环开始フレーム"), SEXValue::Int(loopStart));
    if (loopEnd >= 0) writer.Add(DefinitionCp("循环结束フレーム"), SEXValue::Int(loopEnd));
    // Without emitters the list entry itself is left out, not written as an empty tree, so the
    // "empty" seed is a writer's output with nothing added.
    if (!emitters.empty()) {
        SEXNode list;
        // The emitters were passed by value, so moving their nodes out does not touch the ones
        // main built.
        for (auto& [id, emitter] : emitters) list.Add(id, std::move(emitter.node));
        writer.Add(DefinitionCp("エミッタ列表"), SEXValue::Tree(std::move(list)));
    }
    return writer.Build();
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    CEmitterNode spark;
    // The goal is named by text: "goal" here has to match the name given to the second emitter
    // below, or the seed would point at nothing.
    spark.String("エミッタ名", "spark")
        .Int("個数", 40)
        .Int("循环复制数", 2)
        .Ints("寿命", {30, 10})
        .Int("生成位置类型", 4)
        .Floats("生成範囲", {1.0f, 2.0f, 0.0f})
        .Int("方向类型", 4)
        .Floats("方向", {0.0f, 1.0f, 0.0f})
        .Float("方向角度", 20.0f)
        .Floats("速度", {10.0f, 2.0f})
        .Int("自由落下", 1)
        .Int("ゴール类型", 1)
        .String("ゴールエミッタ名", "goal")
        .Keys("位置列表", {{0, 1, 0, 0, 0, 1, 45}, {10, 1, 5, 0, 0, 1, 90}, {30, 0, 0, 5, 0, 0, 0}})
        .Keys("回転列表", {{0, 2, 0, 0, 0}, {30, 0, 90, 180, 0}})
        .Keys("アルファ列表", {{0, 1, 1}, {30, 0, 0}});
    CEmitterNode goal;
    // These position rows have five cells where those of spark have seven. That works because each
    // table takes its width from its own first row.
    goal.Int("种类", 5).String("エミッタ名", "goal").Int("移动类型", 1).Keys("位置列表", {{0, 1, 0, 8, 0}, {20, 1, 0, 8, 3}});

    // The three emitters form a ring. a refers to b by name, b is listed under id 2, c gives 2 as
    // its ParentFolderUID, and c refers back to a. The ids in the DefinitionMember call below are
    // therefore part of the ring and cannot be renumbered alone.
    CEmitterNode a, b, c;
    a.Int("种类", 2).String("エミッタ名", "a").String("参照エミッタ", "b").Int("個数", 3);
    b.Int("种类", 6).String("エミッタ名", "b");
    c.Int("种类", 2).String("エミッタ名", "c").String("参照エミッタ", "a").Int("ParentFolderUID", 2);

    CEmitterNode huge;
    // Each count fits an int32, but their product, 2,000,000,000,000, does not. The first lifetime
    // value is the int32 maximum, so adding even 1 to it in that type overflows.
    huge.Int("個数", 2000000).Int("循环复制数", 1000000).Ints("寿命", {2147483647, 7});

    // The chain stops at the first seed that cannot be written, and the exit code is then 1. A
    // missing folder argument gives 2.
    const bool ok =
        fuzzsupport::WriteSeed(folder, "full", DefinitionMember({{"1", spark}, {"2", goal}}, 0, 60)) &&
        fuzzsupport::WriteSeed(folder, "references", DefinitionMember({{"1", a}, {"2", b}, {"3", c}})) &&
        fuzzsupport::WriteSeed(folder, "huge", DefinitionMember({{"1", huge}})) &&
        fuzzsupport::WriteSeed(folder, "empty", DefinitionMember({}));
    return ok ? 0 : 1;
}
