// Feeds arbitrary bytes to the EX binary reader. An input that starts with
// the image tag is read as a whole image; any other input is taken as the
// record count (its first byte) and the unpacked body (the rest), which the
// harness packs and scrambles behind a valid header, so that mutations reach
// the record readers instead of dying in the zlib stream. A source that
// loads is then walked through every reading face.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "exdata/define_table.h"
#include "exdata/ex_interfaces.h"
#include "exdata/ex_reader.h"
#include "foundation/strings.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

void WalkArray(IEXArrayReader* array) {
    common::CStringWrapper text;
    for (int i = -1; i <= array->GetSize(); ++i) {
        static_cast<void>(array->GetType(i));
        static_cast<void>(array->GetInt(i, 0));
        static_cast<void>(array->GetFloat(i, 0.0f));
        array->GetString(&text, i, "");
    }
}

void WalkTable(IEXTableReader* table) {
    common::CStringWrapper text;
    for (int r = 0; r < table->GetRowCount() && r < 64; ++r) {
        for (int c = -1; c <= table->GetColumnCount(); ++c) {
            static_cast<void>(table->GetType(r, c));
            static_cast<void>(table->GetInt(r, c, 0));
            table->GetString(&text, r, c, "");
        }
    }
    for (int c = 0; c < table->GetColumnCount(); ++c) {
        if (table->GetColumnName(&text, c)) static_cast<void>(table->FindColumn(text.GetString()));
    }
    static_cast<void>(table->FindRowByIntKey(0));
    static_cast<void>(table->FindRowByStringKey(""));
}

void WalkTree(IEXTreeReader* tree, int depth) {
    if (!tree || depth > 80) return;
    common::CStringWrapper name;
    for (int n = 0; tree->GetValueName(&name, n); ++n) {
        const std::string value = name.GetString();
        static_cast<void>(tree->GetType(value.c_str()));
        static_cast<void>(tree->GetInt(value.c_str(), 0));
        if (IEXTableReader* table = tree->GetTable(value.c_str())) WalkTable(table);
        if (IEXArrayReader* array = tree->GetArray(value.c_str())) WalkArray(array);
        WalkTree(tree->Find(value.c_str()), depth + 1);
    }
    for (int n = 0; tree->GetTreeName(&name, n); ++n) {
        const std::string sub = name.GetString();
        static_cast<void>(tree->Exists(sub.c_str()));
        WalkTree(tree->Find(sub.c_str()), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string image;
    if (size >= 4 && std::memcmp(data, "HEAD", 4) == 0) {
        image.assign(reinterpret_cast<const char*>(data), size);
    } else if (size >= 1) {
        extools::CEXBinaryWriter writer;
        writer.Options().recordCountOverride = data[0];
        writer.Options().bodyOverride = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
        writer.Options().compressorKind = 1;
        image = writer.Build();
    }
    if (image.empty()) return 0;

    auto* reader = new exfile::CEXReader();
    if (reader->GetAnalyser().LoadBinaryMemory(image.data(), image.size(), reader->GetDefinitions()))
        WalkTree(reader, 0);
    reader->Release();
    return 0;
}
