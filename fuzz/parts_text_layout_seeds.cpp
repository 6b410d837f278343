// Writes the seed corpus of the text layout target: markup of every tag,
// quotes, ruby, wrap spaces, line feeds, dashes and a trailing lead byte,
// under several flag bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::vector<std::string> texts = {
        "abc${pos \xd3\xd2\xc9\xcf}def",
        "${font size=24 r=300 tracking=2}ab${/font}cd\nef",
        "${ruby text=\"}\"}base${/ruby} and ${ruby text=x size=8}y${/ruby}",
        "(Hello world, this wraps)\n\nnext",
        "${time 50}slow${/time}${time@x}fast",
        "\xa8\x44\xa8\x44\xa8\x44 dash \xa8\x44",
        "open ${pos x",
        std::string("lead\x82"),
    };
    bool ok = true;
    int n = 0;
    for (const uint8_t flags : {uint8_t(0), uint8_t(1), uint8_t(3), uint8_t(0x25), uint8_t(0x87)})
        for (const std::string& text : texts) {
            std::string bytes{char(flags), char(17), char(19)};
            bytes += text;
            ok &= fuzzsupport::WriteSeed(folder, "text-" + std::to_string(n++), bytes);
        }
    return ok ? 0 : 1;
}
