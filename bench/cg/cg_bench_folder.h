// What the CG manager's benchmarks share: the picture modules, made once for
// the whole run, game folders of archives written by our writers, and the
// densest picture the readers take.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace cgbench {

namespace stdfs = std::filesystem;

inline constexpr int32_t kBombWidth = 16384;
inline constexpr int32_t kBombHeight = 1024;

// The largest picture the readers accept, every sample `fill`: grey of 8
// bits is the fewest bytes a pixel the PNG reader takes (a QNT holds four
// planes, a flat JPEG a few bits a block).
inline std::string Bomb(uint8_t fill, int32_t height = kBombHeight) {
    cgtools::SPNGOptions options;
    options.colourType = 0;
    const std::vector<uint8_t> png = cgtools::WritePNG(
        std::vector<uint8_t>(size_t(kBombWidth) * size_t(height), fill), kBombWidth, height, options);
    return std::string(png.begin(), png.end());
}

inline std::string Name(int i) { return "cg\\ev\\bomb" + std::to_string(1000 + i) + ".png"; }

// The surface factory, the graph and the decoder front, made once for the
// whole run, whichever folder asks first.
struct SDecoders {
    SDecoders() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraph();
        decodecg::CreateDecodeCG();
    }
    ~SDecoders() {
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }
};

inline void Decoders() { static const SDecoders decoders; }

// A game folder of the run, made the game's folder (Enter makes it so again)
// and removed at the end.
class CBenchFolder {
public:
    explicit CBenchFolder(const std::string& prefix) {
        std::random_device rd;
        m_folder = stdfs::temp_directory_path() / (prefix + std::to_string(rd()));
        stdfs::create_directories(m_folder);
        Enter();
        Decoders();
    }
    ~CBenchFolder() {
        std::error_code ec;
        stdfs::remove_all(m_folder, ec);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    void Enter() const { mainsystem::SetGameFolder(filesystem::NativeToInternalPath(m_folder.string())); }

protected:
    // An archive of one entry under `names` names, all over its one stored
    // range; the file's size.
    uintmax_t WriteUnderManyNames(const char* archive, const std::string& bytes, int names) const {
        qpktools::CQPKWriter writer;
        writer.Add(Name(0), bytes);
        for (int i = 1; i < names; ++i) {
            qpktools::SQPKEntrySpec& entry = writer.Add(Name(i), "");
            entry.offsetOverride = 0;
            entry.sizeOverride = uint32_t(bytes.size());
        }
        writer.WriteFile((m_folder / archive).string());
        return stdfs::file_size(m_folder / archive);
    }

    stdfs::path m_folder;
};

// The folder of that kind, made at its first use for the whole run, as the
// game's folder.
template <class Folder>
const Folder& Entered() {
    static const Folder folder;
    folder.Enter();
    return folder;
}

}  // namespace cgbench
