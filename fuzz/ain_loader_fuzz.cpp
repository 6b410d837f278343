// Feeds arbitrary bytes to the code-file loader. An input that starts with
// the file tag is loaded as a whole file; any other input is taken as the
// body, which the harness compresses and puts behind a valid header, so that
// the mutations reach the chunk readers instead of dying in the zlib stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "fuzz_support.h"
#include "vm/ain_file.h"

namespace {

void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> WrapBody(const uint8_t* body, size_t size) {
    std::vector<uint8_t> file = {'A', 'I', '2', 0};
    PutLE32(file, 0);
    PutLE32(file, static_cast<uint32_t>(size));
    static const auto compressor = quibb::CreateZlibCompressor(1);
    IMemory* packed = compressor->Compress(body, static_cast<int>(size));
    if (!packed) return {};
    PutLE32(file, static_cast<uint32_t>(packed->GetSize()));
    if (const uint8_t* bytes = packed->GetBuffer()) file.insert(file.end(), bytes, bytes + packed->GetSize());
    packed->Release();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietDialogs();
    if (size > (1u << 20)) return 0;

    vant3vm::CAinFile ain;
    if (size >= 3 && std::memcmp(data, "AI2", 3) == 0) {
        ain.LoadFromMemory(data, size, "fuzz.ain");
        return 0;
    }
    const std::vector<uint8_t> file = WrapBody(data, size);
    if (file.empty() || !ain.LoadFromMemory(file.data(), file.size(), "fuzz.ain")) return 0;

    // A file that loads must answer every lookup without trouble.
    for (const vant3vm::SFunction& function : ain.functions) {
        const vant3vm::SFunction* byAddress = ain.FindFunctionByAddress(function.address);
        if (!byAddress || byAddress->address != function.address) __builtin_trap();
        int32_t number = -1;
        if (!ain.FindFunctionIndex(function.signature, number) || !ain.GetFunction(number)) __builtin_trap();
        for (const vant3vm::SVariable& variable : function.variables) {
            static_cast<void>(variable.type.GetTypeName());
            static_cast<void>(variable.type.GetSlotCount());
        }
    }
    for (int32_t i = 0; i < ain.GetStringCount(); ++i) static_cast<void>(ain.GetString(i));
    for (size_t i = 0; i < ain.messages.size(); ++i) static_cast<void>(ain.GetMessage(static_cast<int32_t>(i)));
    return 0;
}
