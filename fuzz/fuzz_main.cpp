// The entry points libFuzzer calls, passed on to the target the program was
// started as (<topic>_fuzz, a link to this program).
#include <cstdio>
#include <cstdlib>

#include "fuzz_programs.h"

namespace {

int (*chosen)(const uint8_t*, size_t) = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string_view topic = fuzzprograms::TopicOf((*argv)[0], "_fuzz");
    for (const fuzzprograms::SFuzzTarget& target : fuzzprograms::FuzzTargets()) {
        if (target.topic == topic) {
            chosen = target.run;
            return target.init ? target.init(argc, argv) : 0;
        }
    }
    std::fprintf(stderr, "%s: start this program as <topic>_fuzz, one of:\n", (*argv)[0]);
    for (const fuzzprograms::SFuzzTarget& target : fuzzprograms::FuzzTargets()) {
        std::fprintf(stderr, "  %.*s_fuzz\n", static_cast<int>(target.topic.size()), target.topic.data());
    }
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return chosen(data, size); }
