// Writes the seed corpus of the GUI message list record: an empty list and a
// list with every kind of parameter, at each data version 34 to 48, behind
// the byte that picks the version.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/message_list_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    using partsengine::CGUIMessageVariable;
    std::vector<partsengine::CGUIMessage> busy(2);
    busy[0].Number = 12, busy[0].UserValue1 = 7, busy[0].UserValue2 = 8, busy[0].Code = 4;
    CGUIMessageVariable i, f, b, s, other;
    i.IntValue = 3;
    f.Kind = CGUIMessageVariable::kFloat, f.FloatValue = 0.5f;
    b.Kind = CGUIMessageVariable::kBool, b.BoolValue = true;
    s.Kind = CGUIMessageVariable::kString, s.StringValue = "name";
    other.Kind = 9;
    busy[0].Variables = {i, f, b, s, other};
    busy[1].Code = 19;
    bool ok = true;
    for (int32_t version = 34; version <= 48; ++version) {
        const auto seed = [&](const char* name, const std::vector<partsengine::CGUIMessage>& messages) {
            std::vector<uint8_t> bytes{uint8_t(version - 34)};
            const std::vector<uint8_t> record = partstools::MessageListRecord(messages, version);
            bytes.insert(bytes.end(), record.begin(), record.end());
            ok &= fuzzsupport::WriteSeed(folder, name + std::to_string(version), bytes);
        };
        seed("empty-", {});
        seed("busy-", busy);
    }
    return ok ? 0 : 1;
}
