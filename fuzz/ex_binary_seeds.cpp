// Writes the seed corpus of the EX binary reader's fuzz target into the
// folder named by its argument: whole images with every kind of value, and
// the same contents as bare bodies (record count byte, then the records).
#include <string>

#include "fuzz_support.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

using extools::SEXColumn;
using extools::SEXNode;
using extools::SEXValue;

bool WriteBoth(const std::string& folder, const std::string& name, const extools::CEXBinaryWriter& writer) {
    const std::string body = std::string(1, static_cast<char>(writer.Records().size())) + writer.BuildBody();
    return fuzzsupport::WriteSeed(folder, name + "_image", writer.Build()) && fuzzsupport::WriteSeed(folder, name + "_body", body);
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];

    extools::CEXBinaryWriter values;
    values.Add("i", SEXValue::Int(5));
    values.Add("f", SEXValue::Float(1.5f));
    values.Add("s", SEXValue::String("text"));
    values.Add("a", SEXValue::Array({SEXValue::Int(1), SEXValue::String("x"), SEXValue::Array({SEXValue::Int(2)})}));

    extools::CEXBinaryWriter tables;
    tables.Add("t", SEXValue::Table({SEXColumn::Key(1, "id"), SEXColumn::WithDefault("name", SEXValue::String("-"))},
                                    {{SEXValue::Int(1), SEXValue::String("one")},
                                     {SEXValue::Int(2), SEXValue::String("two")}}));
    tables.Add("k", SEXValue::Table({SEXColumn::Key(3, "key")}, {{SEXValue::String("a")}, {SEXValue::String("b")}}));

    extools::CEXBinaryWriter trees;
    SEXNode leaf;
    leaf.AddValue("x", SEXValue::Float(2.5f));
    SEXNode root = SEXNode::WithValue(SEXValue::Int(7));
    root.AddValue("v", SEXValue::Int(1)).Add("sub", leaf).AddValue("arr", SEXValue::Array({SEXValue::Int(3)}));
    trees.Add("T", SEXValue::Tree(root));

    const bool ok = WriteBoth(folder, "values", values) && WriteBoth(folder, "tables", tables) &&
                    WriteBoth(folder, "trees", trees);
    return ok ? 0 : 1;
}
