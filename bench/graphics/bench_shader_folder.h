// The game folder the 3D benchmarks run in: Data\Shader.slk naming the keys
// their programs are looked up under (our GLSL programs do the work). Made in
// the system's temporary folder, made the game folder while it lives, and
// removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/main_system.h"
#include "platform/fs/path_map.h"
#include "tools/slk/slk_writer.h"

namespace benchshaders {

class CBenchShaderFolder {
public:
    explicit CBenchShaderFolder(const std::vector<uint32_t>& keys) {
        std::error_code error;
        m_root = std::filesystem::temp_directory_path(error) / ("tovar-shader-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "Data", error);
        std::vector<slktools::SSLKEntrySpec> entries;
        for (uint32_t key : keys) {
            slktools::SSLKEntrySpec entry;
            entry.id = key;
            entry.blob = {'k', 'e', 'y'};
            entries.push_back(entry);
        }
        m_ready = slktools::WriteSLKFile((m_root / "Data" / "Shader.slk").string(), entries);
        m_oldGameFolder = mainsystem::GetGameFolder();
        mainsystem::SetGameFolder(platform::fs::NativeToInternal(m_root.string()));
    }
    ~CBenchShaderFolder() {
        mainsystem::SetGameFolder(m_oldGameFolder);
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    CBenchShaderFolder(const CBenchShaderFolder&) = delete;
    CBenchShaderFolder& operator=(const CBenchShaderFolder&) = delete;

    bool Ready() const { return m_ready; }

private:
    std::filesystem::path m_root;
    std::string m_oldGameFolder;
    bool m_ready = false;
};

}  // namespace benchshaders
