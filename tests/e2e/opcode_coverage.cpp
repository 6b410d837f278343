// opcode_coverage FILE.ain...: decodes the code of each assembled program and
// fails (exit 1, naming them) when a defined opcode occurs in none of them, so
// that the end-to-end programs keep exercising the whole instruction set.
#include <cstdio>
#include <set>

#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/library_binding.h"
#include "vm/opcodes.h"

namespace opcodecoverage {

// Adds the opcodes of one file; false when it does not load or decode.
bool Scan(const char* fileName, std::set<int>& seen) {
    // The scan needs the instructions only, not the libraries they call.
    hllbinder::CSkipLibraryBinding skipBinding;
    vant3vm::CAinFile file;
    if (!file.Load(fileName)) {
        std::fprintf(stderr, "opcode_coverage: cannot load %s\n", fileName);
        return false;
    }
    const uint8_t* code = file.code.GetData();
    const uint32_t size = file.code.GetSize();
    uint32_t offset = 0;
    while (offset < size) {
        if (size - offset < 2) break;
        const int opcode = code[offset] | (code[offset + 1] << 8);
        const vant3vm::SOpcodeInfo* info = vant3vm::GetOpcodeInfo(opcode);
        if (!info) {
            std::fprintf(stderr, "opcode_coverage: %s: undefined opcode %d at offset %u\n", fileName, opcode, offset);
            return false;
        }
        seen.insert(opcode);
        offset += static_cast<uint32_t>(vant3vm::InstructionSize(*info));
    }
    if (offset != size) {
        std::fprintf(stderr, "opcode_coverage: %s: the code ends inside an instruction\n", fileName);
        return false;
    }
    return true;
}

}  // namespace opcodecoverage

int main(int argc, char** argv) {
    using namespace opcodecoverage;
    if (argc < 2) {
        std::fprintf(stderr, "usage: opcode_coverage FILE.ain...\n");
        return 2;
    }
    usernotice::SetLogMode(true);
    std::set<int> seen;
    for (int i = 1; i < argc; ++i)
        if (!Scan(argv[i], seen)) return 1;
    int missing = 0;
    for (const vant3vm::SOpcodeInfo& info : vant3vm::GetOpcodeTable()) {
        if (seen.count(info.number) != 0) continue;
        std::fprintf(stderr, "opcode_coverage: no program uses %s (%d)\n", info.mnemonic, info.number);
        ++missing;
    }
    if (missing != 0) return 1;
    std::printf("opcode_coverage: %zu opcodes used\n", seen.size());
    return 0;
}
