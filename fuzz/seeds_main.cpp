// Runs the seed writer the program was started as (<topic>_seeds, a link to
// this program).
#include <cstdio>

#include "fuzz_programs.h"

int main(int argc, char** argv) {
    const std::string_view topic = fuzzprograms::TopicOf(argv[0], "_seeds");
    for (const fuzzprograms::SSeedWriter& writer : fuzzprograms::SeedWriters()) {
        if (writer.topic == topic) {
            return writer.main(argc, argv);
        }
    }
    std::fprintf(stderr, "%s: start this program as <topic>_seeds, one of:\n", argv[0]);
    for (const fuzzprograms::SSeedWriter& writer : fuzzprograms::SeedWriters()) {
        std::fprintf(stderr, "  %.*s_seeds\n", static_cast<int>(writer.topic.size()), writer.topic.data());
    }
    return 2;
}
