// slkpack: writes a shader archive from files, one blob each.
//
//   slkpack [-z] <archive> <id>=<file> ...
//
// With -z every blob is stored zlib-packed. Ids are decimal or 0x-hex.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/slk/slk_writer.h"

// Separates the -z switch, accepted in any position, from the other arguments, turns each id=file
// pair into an entry holding the file's bytes, and writes the archive only after every input has
// been opened and read in, so a bad pair or a file that won't open leaves an existing archive
// untouched. Exit code 2 marks a bad command line, 1 a file that can't be opened or written.
int main(int argc, char** argv) {
    bool pack = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-z")
            pack = true;
        else
            args.push_back(arg);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s [-z] <archive> <id>=<file> ...\n", argv[0]);
        return 2;
    }
    std::vector<slktools::SSLKEntrySpec> entries;
    for (size_t i = 1; i < args.size(); ++i) {
        // Splits at the first '=', so the path may hold more of them: 5=a=b gives id 5 and path
        // a=b. An empty id is refused here, as strtoul would turn it into 0.
        const size_t equals = args[i].find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "slkpack: '%s' is not <id>=<file>\n", args[i].c_str());
            return 2;
        }
        char* end = nullptr;
        const std::string idText = args[i].substr(0, equals);
        const unsigned long id = std::strtoul(idText.c_str(), &end, 0);
        // Text left after the number, as in 12x, is refused.
        if (*end != '\0' || id > 0xFFFFFFFFul) {
            std::fprintf(stderr, "slkpack: '%s' is not an id\n", idText.c_str());
            return 2;
        }
        const std::string path = args[i].substr(equals + 1);
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "slkpack: cannot read %s\n", path.c_str());
            return 1;
        }
        slktools::SSLKEntrySpec entry;
        entry.id = static_cast<uint32_t>(id);
        entry.blob.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        entry.pack = pack;
        entries.push_back(std::move(entry));
    }
    if (!slktools::WriteSLKFile(args[0], entries)) {
        std::fprintf(stderr, "slkpack: cannot write %s\n", args[0].c_str());
        return 1;
    }
    std::printf("slkpack: %zu blobs in %s\n", entries.size(), args[0].c_str());
    return 0;
}
