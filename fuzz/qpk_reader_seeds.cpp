// Writes the seed corpus of the archive reader's fuzz target into the folder
// named by its argument: whole archives of both versions, and their entry
// tables as bare bodies (version and count byte, then the unpacked table).
#include <string>

#include "fuzz_support.h"
#include "tools/qpk/qpk_writer.h"

namespace {

qpktools::CQPKWriter Sample(int version) {
    qpktools::CQPKWriter writer;
    writer.Options().version = version;
    writer.Add("CG\\Title.QNT", "title");
    writer.Add("cg/bg01.png", std::string(40, 'b'));
    writer.Add("bg.old/a.png", "a");
    writer.Add("CG\\title.png", "replaced");
    writer.Add("\x82\x41\x81\x5C.ogg", "");
    return writer;
}

bool WriteBoth(const std::string& folder, const std::string& name, const qpktools::CQPKWriter& writer) {
    const int version = writer.Options().version;
    const auto head = static_cast<char>((version == 3 ? 1 : 0) | int(writer.Entries().size()) << 1);
    return fuzzsupport::WriteSeed(folder, name + "_file", writer.Build()) &&
           fuzzsupport::WriteSeed(folder, name + "_table", std::string(1, head) + writer.BuildTable());
}

}  // namespace

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    qpktools::CQPKWriter flagOff = Sample(2);
    flagOff.Options().archiveFlag = false;
    const bool ok = WriteBoth(folder, "v2", Sample(2)) && WriteBoth(folder, "v3", Sample(3)) &&
                    WriteBoth(folder, "v2_flag_off", flagOff) && WriteBoth(folder, "v3_empty", qpktools::CQPKWriter());
    return ok ? 0 : 1;
}
