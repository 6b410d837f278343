// Parsing about 1 MB of EX text, in bytes a second, beside reading the same
// data from its binary form: scalars, a keyed table and a tree, as a game's
// configuration holds them.
#include <benchmark/benchmark.h>

#include <string>

#include "exdata/define_factory.h"
#include "exdata/ex_analyser.h"
#include "exdata/ex_text_analyser.h"
#include "exdata/ex_text_writer.h"
#include "exdata/parse_log.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;

struct SEXTextBenchData {
    std::string image;
    std::string text;
};

const SEXTextBenchData& TextBenchData() {
    static const SEXTextBenchData data = [] {
        extools::CEXBinaryWriter writer;
        for (int i = 0; i < 5400; ++i) {
            writer.Add("Value" + std::to_string(i), SEXValue::Int(i * 7));
            writer.Add("Ratio" + std::to_string(i), SEXValue::Float(static_cast<float>(i) * 0.25f));
            writer.Add("Name" + std::to_string(i), SEXValue::String("text number " + std::to_string(i)));
        }
        std::vector<std::vector<SEXValue>> rows;
        for (int i = 0; i < 16000; ++i)
            rows.push_back({SEXValue::Int(i), SEXValue::String("item" + std::to_string(i)), SEXValue::Float(0.5f)});
        writer.Add("Items", SEXValue::Table({SEXColumn::Key(1, "id"), SEXColumn::Plain(3, "name"),
                                             SEXColumn::Plain(2, "weight")},
                                            rows));
        SEXNode root;
        for (int i = 0; i < 2700; ++i) {
            SEXNode node;
            node.AddValue("x", SEXValue::Int(i)).AddValue("label", SEXValue::String("node"));
            root.Add("Node" + std::to_string(i), node);
        }
        writer.Add("Map", SEXValue::Tree(root));
        SEXTextBenchData out;
        out.image = writer.Build();
        exfile::CEXAnalyser analyser;
        exfile::CDefineDataFactory set;
        if (analyser.LoadBinaryMemory(out.image.data(), out.image.size(), set)) exfile::WriteEXText(set, out.text);
        return out;
    }();
    return data;
}

void BM_EXParseText(benchmark::State& state) {
    const SEXTextBenchData& data = TextBenchData();
    for (auto _ : state) {
        exfile::CParseLog log;
        exfile::CEXTextAnalyser analyser(&log);
        exfile::CDefineDataFactory set;
        if (!analyser.ParseText(data.text.data(), data.text.size(), set, nullptr))
            state.SkipWithError("the text did not parse");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.text.size()));
    state.counters["text_bytes"] = static_cast<double>(data.text.size());
}
BENCHMARK(BM_EXParseText)->Unit(benchmark::kMillisecond);

// Bytes a second counted in text bytes, so that the two rates compare the
// same data.
void BM_EXReadSameDataFromBinary(benchmark::State& state) {
    const SEXTextBenchData& data = TextBenchData();
    for (auto _ : state) {
        exfile::CEXAnalyser analyser;
        exfile::CDefineDataFactory set;
        if (!analyser.LoadBinaryMemory(data.image.data(), data.image.size(), set))
            state.SkipWithError("the image did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.text.size()));
    state.counters["image_bytes"] = static_cast<double>(data.image.size());
}
BENCHMARK(BM_EXReadSameDataFromBinary)->Unit(benchmark::kMillisecond);

// Parses the text at each turn; the rows below differ in their texts.
void ParseTextTurns(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        exfile::CParseLog log;
        exfile::CEXTextAnalyser analyser(&log);
        exfile::CDefineDataFactory set;
        if (!analyser.ParseText(text.data(), text.size(), set, nullptr)) state.SkipWithError("the text did not parse");
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

// A table's format of n int columns of distinct names and no rows: each
// column looks its name up among those before it.
void BM_EXTextTableColumnsGrowth(benchmark::State& state) {
    const auto columns = static_cast<int>(state.range(0));
    std::string text = "t(";
    for (int i = 0; i < columns; ++i) text += (i > 0 ? ",int c" : "int c") + std::to_string(i);
    text += ")\nv = 1\n";
    ParseTextTurns(state, text);
}
BENCHMARK(BM_EXTextTableColumnsGrowth)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// n partial pieces of one keyed table, a row each: every piece adds its rows
// and indexes the table's keys.
void BM_EXTextPartialKeyedTablePiecesGrowth(benchmark::State& state) {
    const auto pieces = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < pieces; ++i) text += "@t(key int k){" + std::to_string(i) + ";}\n";
    for (auto _ : state) {
        exfile::CParseLog log;
        exfile::CEXTextAnalyser analyser(&log);
        exfile::CDefineDataFactory set;
        if (!analyser.ParseText(text.data(), text.size(), set, nullptr)) state.SkipWithError(log.GetText().c_str());
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EXTextPartialKeyedTablePiecesGrowth)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(49152)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A table of a key and n int columns with defaults, of r rows giving only
// their key: every other cell of a row is taken from its column's default.
void BM_EXTextDefaultCells(benchmark::State& state) {
    const auto columns = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    std::string text = "t(key int k";
    for (int c = 0; c < columns; ++c) text += ", int c" + std::to_string(c) + " = 7";
    text += ") {\n";
    for (int r = 0; r < rows; ++r) text += std::to_string(r) + "\n";
    text += "}\n";
    bool parsed = false;
    for (auto _ : state) {
        exfile::CParseLog log;
        exfile::CEXTextAnalyser analyser(&log);
        exfile::CDefineDataFactory set;
        parsed = analyser.ParseText(text.data(), text.size(), set, nullptr);
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["parsed"] = parsed ? 1 : 0;
}
// 25 x 13,981 cells fill the defaults' budget; 1,000 x 4,000 (19 KB) made
// 734 MB before it.
BENCHMARK(BM_EXTextDefaultCells)
    ->Args({25, 4096})
    ->Args({25, 13981})
    ->Args({1000, 4000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// About 1 MB of the smallest items a text can hold, the most objects a file
// of that size makes: list items of one digit ("1,") and table rows of one
// ("1" and a line feed). Every token is taken into the token list as it is
// read (through a copy of them all first, 1.0-1.5 s in a fresh process for
// the list items, 0.85-1.1 s now; both about 196 MB).
std::string OneByteItemsText(int64_t kind) {
    constexpr size_t kBytes = 1000000;
    std::string text = kind == 0 ? "L = [" : "T(int v) {\n";
    const char* item = kind == 0 ? "1," : "1\n";
    while (text.size() < kBytes) text += item;
    text += kind == 0 ? "1]\n" : "}\n";
    return text;
}

void BM_EXTextOfOneByteItems(benchmark::State& state) {
    ParseTextTurns(state, OneByteItemsText(state.range(0)));
}
BENCHMARK(BM_EXTextOfOneByteItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
