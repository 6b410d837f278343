// Writes the seed corpus of the loader's fuzz target into the folder named by
// its argument: the tests' sample body that uses every chunk, the same as a
// whole file, and two small bodies.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vm/ain_fixture.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    const std::vector<uint8_t> body = ainfixture::SampleBody();
    bool ok = fuzzsupport::WriteSeed(folder, "sample_body", body) && fuzzsupport::WriteSeed(folder, "sample_file", ainfixture::MakeFile(body));

    ainfixture::CBodyWriter small;
    small.Tag("VERS").Int(14).Tag("CODE").Int(8).Raw(std::string(8, '\0'));
    small.Tag("FUNC").Int(1).Function({2, "0", ainfixture::Type(0)}).Tag("MAIN").Int(0);
    ok = ok && fuzzsupport::WriteSeed(folder, "small_body", small.Bytes());

    ainfixture::CBodyWriter types;
    types.Tag("GLOB").Int(1).Str("g").Str("k");
    types.Type(ainfixture::Sub(82, ainfixture::Sub(86, ainfixture::Sub(79, ainfixture::Type(10))))).Int(-1);
    ok = ok && fuzzsupport::WriteSeed(folder, "types_body", types.Bytes());
    return ok ? 0 : 1;
}
