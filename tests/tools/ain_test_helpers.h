// Helpers shared by the code-file tool tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/compression.h"
#include "tools/ain/assembler.h"
#include "vm/library_binding.h"
#include "vm/ain_file.h"

namespace aintest {

inline int32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// The uncompressed body of a whole file; empty when it does not inflate to
// exactly the size the header states.
inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& file) {
    if (file.size() < 16) return {};
    std::vector<uint8_t> body(static_cast<size_t>(static_cast<uint32_t>(WordAt(file, 8))));
    auto decompressor = quibb::CreateZlibDecompressor();
    if (!quibb::DecompressExact(decompressor.Get(), body.data(), static_cast<int>(body.size()), file.data() + 16,
                                static_cast<int>(file.size() - 16)))
        return {};
    return body;
}

inline std::vector<uint8_t> AssembleOrFail(const std::string& source, int codePage = 0) {
    std::vector<uint8_t> file;
    aintools::SAssembleError error;
    aintools::SAssembleOptions options;
    options.codePage = codePage;
    EXPECT_TRUE(aintools::Assemble(source, file, error, options)) << error.ToString();
    return file;
}

inline bool Load(vant3vm::CAinFile& ain, const std::vector<uint8_t>& file) {
    // Reading a file needs none of the libraries it names.
    const hllbinder::CSkipLibraryBinding skipBinding;
    return ain.LoadFromMemory(file.data(), file.size(), "test.ain");
}

}  // namespace aintest
