// The 3D resource store against its goals, one core, each beside its
// reference in the same run: inflating a 16 MiB ZLB container (goal at least
// 200 MB/s of output and 0.9 of zlib's uncompress of the same stream),
// combining two 2048 x 2048 surfaces with an alpha map (goal at most 4 x a
// memcpy of the same 16 MiB), the level-1 reduced copy of a 2048 x 2048
// surface (goal at most 10 % above the graph's scaled copy of the same
// rectangle into a surface made beforehand), and a surface cache hit (goal
// 200 ns).
//
// The inflating and combining rows make a 16 MiB block every iteration, and
// their references write into one made beforehand. Whether the allocator
// hands a freed block back warm or maps fresh pages for it depends on what
// ran before in the program (its threshold moves with earlier frees), and
// fresh pages cost more than the work itself here; so for these rows blocks
// of that size are kept by the allocator and one untimed round warms them:
// each row, like its reference, reuses its output pages alone and in the
// full run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_peak.h"
#include "bench/bench_spelling.h"
#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "foundation/compression.h"
#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "foundation/imemory.h"
#include "graphics/surface_factory.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/motion_data.h"
#include "scene3d/data/pol_reader.h"
#include "scene3d/data/poly_data.h"
#include "scene3d/data/resource_manager.h"
#include "scene3d/data/zlb_container.h"
#include "scene3d/scene/light_param_list.h"
#include "scene3d/scene/plugin_scene.h"
#include "foundation/fileimage.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"
#include "tools/qpk/qpk_limit_tables.h"
#include "tools/qpk/qpk_writer.h"
#include "tools/scene3d/litp_writer.h"
#include "tools/scene3d/mot_writer.h"
#include "tools/scene3d/pol_writer.h"
#include "tools/scene3d/zlb_writer.h"

namespace {

constexpr size_t kContainerBytes = size_t{16} << 20;
constexpr int32_t kSurfaceSide = 2048;

// 16 MiB that pack like model data: runs of vertex-like floats with noise.
const std::string& ResourcePayload() {
    static const std::string payload = [] {
        std::mt19937 random(11);
        std::string out(kContainerBytes, '\0');
        for (size_t i = 0; i < out.size(); i += 4) {
            const uint32_t word = (random() % 5 == 0) ? random() : uint32_t(0x3F800000u + ((i / 4) % 97) * 1024u);
            std::memcpy(&out[i], &word, 4);
        }
        return out;
    }();
    return payload;
}

// glibc's defaults, which a row's own settings are put back to.
constexpr int kDefaultMmapThreshold = 128 * 1024;
constexpr int kDefaultTrimThreshold = 128 * 1024;

// While alive, blocks up to 64 MiB come from the allocator's heap and freed
// ones stay there.
class CReusedBlocks {
public:
    CReusedBlocks() {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    ~CReusedBlocks() {
        mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    }
    CReusedBlocks(const CReusedBlocks&) = delete;
    CReusedBlocks& operator=(const CReusedBlocks&) = delete;
};

const std::string& ResourceContainer() {
    static const std::string container = scene3dtools::WrapZlb(ResourcePayload());
    return container;
}

void BM_InflateZlbContainer(benchmark::State& state) {
    const std::string& container = ResourceContainer();
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    const CReusedBlocks reused;
    const auto inflate = [&] {
        common::CInterfacePtr<IMemory> block;
        return varrowengine::ReadZlbContainer(decompressor.Get(), reinterpret_cast<const uint8_t*>(container.data()),
                                              int64_t(container.size()), block);
    };
    (void)inflate();
    for (auto _ : state) {
        common::CInterfacePtr<IMemory> block;
        if (!varrowengine::ReadZlbContainer(decompressor.Get(), reinterpret_cast<const uint8_t*>(container.data()),
                                            int64_t(container.size()), block))
            state.SkipWithError("the container does not unpack");
        benchmark::DoNotOptimize(block.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kContainerBytes));
    state.counters["goal_MBps"] = 200.0;
}
BENCHMARK(BM_InflateZlbContainer)->Unit(benchmark::kMillisecond);

// The reference: zlib alone, the same stream into a buffer made beforehand.
void BM_ZlibUncompressSameStream(benchmark::State& state) {
    const std::string& container = ResourceContainer();
    const auto* stream = reinterpret_cast<const Bytef*>(container.data() + varrowengine::kZlbHeaderSize);
    const uLong streamSize = uLong(container.size() - size_t(varrowengine::kZlbHeaderSize));
    const CReusedBlocks reused;
    std::vector<Bytef> out(kContainerBytes);
    for (auto _ : state) {
        uLongf outSize = uLongf(out.size());
        if (uncompress(out.data(), &outSize, stream, streamSize) != Z_OK) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kContainerBytes));
}
BENCHMARK(BM_ZlibUncompressSameStream)->Unit(benchmark::kMillisecond);

// A manager with the picture services and nothing to read.
struct SBenchStore {
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    std::unique_ptr<varrowengine::CResourceManager> manager;
    common::CInterfacePtr<ISurface> colour;
    common::CInterfacePtr<ISurface> map;

    SBenchStore() {
        surfacefactory::CreateSurfaceFactory();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        manager = std::make_unique<varrowengine::CResourceManager>(nullptr, factory.Get(), graph.Get(), nullptr, false);
        manager->Open("bench");
        // As decoded: the colour picture with alpha, the map a grey picture.
        colour.Attach(factory->CreateSurface(kSurfaceSide, kSurfaceSide, 32));
        map.Attach(factory->CreatePixelSurface(kSurfaceSide, kSurfaceSide, 32));
        for (int32_t y = 0; y < kSurfaceSide; ++y) {
            uint8_t* c = colour->GetPixelAddress(0, y);
            uint8_t* m = map->GetPixelAddress(0, y);
            for (int32_t x = 0; x < kSurfaceSide * 4; ++x) {
                c[x] = uint8_t(x * 7 + y);
                m[x] = uint8_t(x + y * 3);
            }
        }
    }
};

SBenchStore& BenchStore() {
    static SBenchStore store;
    return store;
}

void BM_CombineWithAlphaMap(benchmark::State& state) {
    SBenchStore& store = BenchStore();
    const CReusedBlocks reused;
    (void)store.manager->CombineWithAlphaMap(store.colour.Get(), store.map.Get());
    for (auto _ : state) {
        common::CInterfacePtr<ISurface> combined = store.manager->CombineWithAlphaMap(store.colour.Get(), store.map.Get());
        if (!combined.IsValid()) state.SkipWithError("no combination");
        benchmark::DoNotOptimize(combined.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSurfaceSide * kSurfaceSide * 4);
    state.counters["goal_x_memcpy"] = 4.0;
}
BENCHMARK(BM_CombineWithAlphaMap)->Unit(benchmark::kMillisecond);

// The reference: one memcpy of the same 16 MiB between buffers made beforehand.
void BM_MemcpySixteenMiB(benchmark::State& state) {
    const CReusedBlocks reused;
    std::vector<uint8_t> from(size_t(kSurfaceSide) * kSurfaceSide * 4, 1);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpySixteenMiB)->Unit(benchmark::kMillisecond);

void BM_CreateReducedSurfaceLevel1(benchmark::State& state) {
    SBenchStore& store = BenchStore();
    for (auto _ : state) {
        common::CInterfacePtr<ISurface> reduced = store.manager->CreateReducedSurface(store.colour.Get(), 1);
        benchmark::DoNotOptimize(reduced.Get());
    }
    state.counters["goal_x_scaled_copy"] = 1.1;
}
BENCHMARK(BM_CreateReducedSurfaceLevel1)->Unit(benchmark::kMillisecond);

// The reference: the graph's scaled copy of the same rectangle into a
// surface made beforehand.
void BM_GraphScaledCopyHalf(benchmark::State& state) {
    SBenchStore& store = BenchStore();
    const common::CInterfacePtr<ISurface> target(store.factory->CreateSurface(kSurfaceSide / 2, kSurfaceSide / 2, 32));
    for (auto _ : state) {
        store.graph->ShrinkCopyPixel(target.Get(), 0, 0, kSurfaceSide / 2, kSurfaceSide / 2, store.colour.Get(), 0, 0, kSurfaceSide, kSurfaceSide);
        benchmark::DoNotOptimize(target.Get());
    }
}
BENCHMARK(BM_GraphScaledCopyHalf)->Unit(benchmark::kMillisecond);

// A surface already cached, as every material after the first asks for it.
void BM_SurfaceCacheHit(benchmark::State& state) {
    SBenchStore& store = BenchStore();
    varrowengine::CResourceCache<varrowengine::CResourceSurface>& cache = store.manager->GetSurfaceCache();
    const auto held = cache.GetOrLoad("chara\\hero\\skin.png", [&] {
        return common::CInterfacePtr<varrowengine::CResourceSurface>(
            new varrowengine::CResourceSurface(store.colour, "chara\\hero\\skin.png", &cache));
    });
    for (auto _ : state) {
        const auto hit = store.manager->GetSurface("chara\\hero\\skin.png");
        benchmark::DoNotOptimize(hit.Get());
    }
    state.counters["goal_ns"] = 200.0;
}
BENCHMARK(BM_SurfaceCacheHit);

// The densest picture the decoders take: a flat grey PNG of 16384 x 1024,
// about 16 KB stored and 64 MiB decoded.
std::vector<uint8_t> DenseGreyPNG() {
    cgtools::SPNGOptions grey;
    grey.colourType = 0;
    return cgtools::WritePNG(std::vector<uint8_t>(size_t(16384) * 1024, 0x80), 16384, 1024, grey);
}

// The surface factory and decoder front made for a row, with a graph.
struct SPictureModules {
    SPictureModules() {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        factory = surfacefactory::GetSurfaceFactory();
        graph.Attach(graph::MakeGraph());
        decoder = decodecg::GetDecodeCG();
    }
    common::CInterfacePtr<ISurfaceFactory> factory;
    common::CInterfacePtr<IGraph> graph;
    common::CInterfacePtr<IDecodeCG2> decoder;
};

// Textures a model names from the 3D archive, k names each decoded on its
// own and held as a shown model's materials hold them: every name the
// densest picture the decoders take, a flat grey PNG of 16384 x 1024 (about
// 16 KB stored, 64 MiB decoded), which an archive's table may point any
// number of names at for about 10 bytes each. What the archive's pictures
// hold while they live is at most 256 bytes a byte of the archive file and
// 256 MiB (four of these): names past it are refused before they are
// decoded. peak_MB is the resident peak above the row's start.
void BM_TexturesOfDensePicturesByName(benchmark::State& state) {
    const int k = int(state.range(0));
    const std::vector<uint8_t> png = DenseGreyPNG();
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (int i = 0; i < k; ++i) archive->Add("tex\\dense" + std::to_string(i) + ".qnt", png);
    const SPictureModules modules;
    const common::CInterfacePtr<ISurfaceFactory>& factory = modules.factory;
    const common::CInterfacePtr<IGraph>& graph = modules.graph;
    const common::CInterfacePtr<IDecodeCG2>& decoder = modules.decoder;
    double peak = 0;
    int loaded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        varrowengine::CResourceManager manager(archive.Get(), factory.Get(), graph.Get(), decoder.Get(), false);
        manager.Open("bench");
        std::vector<common::CInterfacePtr<varrowengine::CResourceSurface>> held;
        for (int i = 0; i < k; ++i) held.push_back(manager.GetSurface("tex\\dense" + std::to_string(i)));
        loaded = 0;
        for (const auto& h : held) loaded += h.IsValid() ? 1 : 0;
        peak = meter.MegabytesAbove();
    }
    state.counters["names"] = double(k);
    state.counters["loaded"] = double(loaded);
    state.counters["entry_KB"] = double(png.size()) / 1000.0;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_TexturesOfDensePicturesByName)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// Asks `asks` times through ask(manager, textures, i), which tells whether
// it got something, a manager of a row over the archive; prints the asks,
// those failed (all of them, or the row is an error) and the entry's size.
template <class Ask>
void AskFailing(benchmark::State& state, IQPKFile* archive, int asks, size_t entryBytes, const Ask& ask) {
    const SPictureModules modules;
    int failed = 0;
    for (auto _ : state) {
        varrowengine::CResourceManager manager(archive, modules.factory.Get(), modules.graph.Get(),
                                               modules.decoder.Get(), false);
        manager.Open("bench");
        varrowengine::CGameTextureCache textures(manager);
        failed = 0;
        for (int i = 0; i < asks; ++i) failed += ask(manager, textures, i) ? 0 : 1;
    }
    if (failed != asks) state.SkipWithError("a failing entry loaded");
    state.counters["asks"] = double(asks);
    state.counters["failed"] = double(failed);
    state.counters["entry_KB"] = double(entryBytes) / 1000.0;
}

// A texture that decodes whole and then fails, asked for again as every
// material, billboard frame or emitter naming it asks: the flat grey PNG of
// 16384 x 1024 above with its end chunk cut off, so every row is decoded
// before the read finds the file short (17 KB). Rows ask `asks` times, of
// one name or of as many names each holding those bytes; failed counts the
// asks that gave nothing (all of them).
void BM_TexturesFailingAskedAgain(benchmark::State& state) {
    const int asks = int(state.range(0));
    const bool byName = state.range(1) != 0;
    std::vector<uint8_t> png = DenseGreyPNG();
    png.resize(png.size() - 12);  // the IEND chunk
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (int i = 0; i < (byName ? asks : 1); ++i) archive->Add("tex\\cut" + std::to_string(i) + ".qnt", png);
    AskFailing(state, archive.Get(), asks, png.size(),
               [byName](varrowengine::CResourceManager&, varrowengine::CGameTextureCache& textures, int i) {
                   return textures.GetOrLoad("tex\\cut" + std::to_string(byName ? i : 0), {}) != nullptr;
               });
}
BENCHMARK(BM_TexturesFailingAskedAgain)
    ->ArgNames({"asks", "names"})
    ->ArgsProduct({{1, 16, 256}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Gets k names of the archive (stored in archiveBytes) through get, holding
// each as a scene holds what it shows, and prints the names, those loaded,
// the entry's size and the resident peak above the row's start.
template <class Get>
void HoldByName(benchmark::State& state, qpktools::CMemoryArchive* archive, size_t archiveBytes, size_t entryBytes,
                int k, const Get& get) {
    surfacefactory::CreateSurfaceFactory();
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<IGraph> graph;
    graph.Attach(graph::MakeGraph());
    double peak = 0;
    int loaded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        varrowengine::CResourceManager manager(archive, factory.Get(), graph.Get(), nullptr, false, archiveBytes);
        manager.Open("bench");
        varrowengine::CGameTextureCache textures(manager);
        std::vector<decltype(get(manager, textures, 0))> held;
        for (int i = 0; i < k; ++i) held.push_back(get(manager, textures, i));
        loaded = 0;
        for (const auto& h : held) loaded += h.IsValid() ? 1 : 0;
        peak = meter.MegabytesAbove();
    }
    state.counters["names"] = double(k);
    state.counters["loaded"] = double(loaded);
    state.counters["entry_KB"] = double(entryBytes) / 1000.0;
    state.counters["peak_MB"] = peak;
}

// Models the game's script loads from the 3D archive, k names each built on
// its own and held as a scene holds its models: every name a model of
// vertices alone at the weight limit (1,200,000), about 16 KB packed, which
// an archive's table may point any number of names at; the second argument
// picks others: 1 triangles with corners of their own at the limit, which
// pack to 2.2 MB; 2 a material tree at its budget (139,000 empty materials,
// 730 bytes); 3 the most objects, empty; 4 the most bones. peak_MB is the
// resident peak above the row's start. The archive's models are charged,
// with its pictures and sounds, 192 bytes a unit of weight and two a byte of
// the material tree against 256 bytes a byte of the archive file and at
// least 256 MiB: the dense vertices made 119, 192, 339 and 648 MB for 1, 2,
// 4 and 8 names in 0.5 to 4.2 s, and now one is held and the rest refused
// from their container's bytes (119 MB, about 0.6 s for any k); the
// material trees hold 22 MB each, eight
// within the budget; the real-shaped triangles load as before, their
// archive's size allowing them; objects and bones hold little.
void BM_ModelsOfDenseVerticesByName(benchmark::State& state) {
    const int k = int(state.range(0));
    const int kind = int(state.range(1));
    std::string container;
    {
        using varrowengine::CPOLReader;
        scene3dtools::SPolModel model;
        model.objects.resize(1);
        scene3dtools::SPolObject& object = model.objects[0];
        if (kind == 1) {
            const size_t most = (CPOLReader::kMaxVertexWeight - 3) / CPOLReader::kTriangleWeight;
            object.vertices.resize(3);
            object.uv1.resize(1);
            object.triangles.resize(most);
            for (size_t i = 0; i < most; ++i)
                for (size_t c = 0; c < 9; ++c) object.triangles[i].normals[c] = static_cast<float>(9 * i + c) * 1e-6f;
        } else if (kind == 2) {
            model.version = 0;
            model.materials.resize(1);
            model.materials[0].children.resize(139000);
        } else if (kind == 3) {
            model.objects.resize(CPOLReader::kMaxObjects);
        } else if (kind == 4) {
            model.bones.resize(CPOLReader::kMaxBones);
            for (size_t b = 0; b < model.bones.size(); ++b) model.bones[b].id = int32_t(b);
        } else {
            object.vertices.resize(CPOLReader::kMaxVertexWeight);
        }
        container = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
    }
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (int i = 0; i < k; ++i) {
        const std::string name = "m" + std::to_string(i);
        archive->Add(name + "\\" + name + ".pol.zlb", std::vector<uint8_t>(container.begin(), container.end()));
    }
    // Each name an entry of its own.
    HoldByName(state, archive.Get(), container.size() * size_t(k), container.size(), k,
               [](varrowengine::CResourceManager& manager, varrowengine::CGameTextureCache& textures, int i) {
                   return manager.GetPolyData("m" + std::to_string(i), textures);
               });
}
BENCHMARK(BM_ModelsOfDenseVerticesByName)->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2, 3, 4}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A model that is read whole and then fails, asked for again as every
// instance of a saved scene naming it asks: vertices alone at the weight
// limit (about 16 KB packed) and a material whose colour texture the archive
// does not hold, which fails the model once its lists are read. Rows ask
// `asks` times by one name; failed counts the asks that gave nothing (all).
void BM_ModelsFailingAskedAgain(benchmark::State& state) {
    const int asks = int(state.range(0));
    scene3dtools::SPolModel model;
    model.objects.resize(1);
    model.objects[0].vertices.resize(varrowengine::CPOLReader::kMaxVertexWeight);
    model.materials.resize(1);
    model.materials[0].name = "skin";
    model.materials[0].textures.push_back({"missing.png", 1});
    const std::string container = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("m\\m.pol.zlb", std::vector<uint8_t>(container.begin(), container.end()));
    AskFailing(state, archive.Get(), asks, container.size(),
               [](varrowengine::CResourceManager& manager, varrowengine::CGameTextureCache& textures, int) {
                   return manager.GetPolyData("m", textures).IsValid();
               });
}
BENCHMARK(BM_ModelsFailingAskedAgain)->ArgName("asks")->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Motions the game's script (or a saved scene's instances) asks of the 3D
// archive, k names each read on its own and held: every name a motion of the
// most tracks (16,384) and every frame the unpacked cap holds (46), a ZLB of
// 142 KB, which an archive's table may point any number of names at. What
// the archive's motions hold is charged to it with its pictures and models:
// 1, 4, 16 and 64 names made 34, 98, 358 and 1,397 MB in 0.2 to 8.7 s, and
// now eleven are held, the rest refused from their header before they are
// unpacked (251 and 257 MB for 16 and 64, in 1.5 and 1.6 s).
void BM_MotionsOfOneDenseEntryByName(benchmark::State& state) {
    const int k = int(state.range(0));
    std::string container;
    {
        scene3dtools::SMotMotion motion;
        motion.frames = 46;
        motion.tracks.resize(varrowengine::CMotionData::kMaxTracks);
        for (size_t t = 0; t < motion.tracks.size(); ++t) {
            motion.tracks[t].id = int32_t(t);
            motion.tracks[t].keys.resize(motion.frames);
        }
        container = scene3dtools::WrapZlb(scene3dtools::WriteMot(motion));
    }
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (int i = 0; i < k; ++i)
        archive->Add("m\\k" + std::to_string(i) + ".mot.zlb", std::vector<uint8_t>(container.begin(), container.end()));
    // The names share one stored entry.
    HoldByName(state, archive.Get(), container.size(), container.size(), k,
               [](varrowengine::CResourceManager& manager, varrowengine::CGameTextureCache&, int i) {
                   return manager.GetMotion("m", "k" + std::to_string(i));
               });
}
BENCHMARK(BM_MotionsOfOneDenseEntryByName)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// A saved scene's records naming one light file, each in a spelling of its
// own: the real archive finds its one entry under every case of its 12
// letters and either separator, which this archive stands in for by
// listing each spelling with the entry's bytes. The light block is padded
// to 4 MiB in a container of a few KB; each spelling unpacked it again.
void BM_LightFileSpelledManyWays(benchmark::State& state) {
    const int spellings = int(state.range(0));
    scene3dtools::SLitpBlock block;
    const std::vector<uint8_t> litp = scene3dtools::WriteLitpBlock(block);
    std::string padded(litp.begin(), litp.end());
    padded.resize(size_t(4) << 20, '\0');
    const std::string container = scene3dtools::WrapZlb(padded);
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    std::vector<std::string> names;
    for (int i = 0; i < spellings; ++i) {
        const std::string name = benchspelling::CaseSpelling("light\\sunset.litp", i);
        names.push_back(name);
        archive->Add(name + ".zlb", std::vector<uint8_t>(container.begin(), container.end()));
    }
    for (auto _ : state) {
        varrowengine::CResourceManager manager(archive.Get(), nullptr, nullptr, nullptr, false);
        manager.Open("bench");
        for (const std::string& name : names)
            if (!manager.ReadLightParams(name)) state.SkipWithError("a spelling did not read");
    }
    state.counters["container_KB"] = double(container.size()) / 1000.0;
}
BENCHMARK(BM_LightFileSpelledManyWays)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// A saved scene's records naming distinct light files, bone files and
// billboards the archive does not hold, `names` of each (n and 2n side by
// side) in each of `loads` states loaded in turn. kept_MB is the heap the
// manager still holds once the loads are over, above what it held before.
void BM_MissingSceneFilesNamedKept(benchmark::State& state) {
    const int64_t names = state.range(0);
    const int64_t loads = state.range(1);
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    archive->Add("light\\sun.litp.zlb", std::vector<uint8_t>(16, 0));
    double kept = 0;
    for (auto _ : state) {
        varrowengine::CResourceManager manager(archive.Get(), nullptr, nullptr, nullptr, false);
        manager.Open("bench");
        const double before = benchpeak::HeapMegabytes();
        for (int64_t load = 0; load < loads; ++load) {
            for (int64_t i = 0; i < names; ++i) {
                const std::string n = std::to_string(load) + "_" + std::to_string(i);
                bool refused = false;
                benchmark::DoNotOptimize(manager.ReadLightParams("light\\gone" + n + ".litp"));
                benchmark::DoNotOptimize(manager.ReadBoneFile("chara\\gone" + n + ".bon", refused));
                benchmark::DoNotOptimize(manager.CountBillboardFrames("fx\\gone" + n));
            }
        }
        kept = benchpeak::HeapMegabytes() - before;
    }
    state.counters["names"] = double(names);
    state.counters["loads"] = double(loads);
    state.counters["kept_MB"] = kept;
}
BENCHMARK(BM_MissingSceneFilesNamedKept)
    ->ArgNames({"names", "loads"})
    ->ArgsProduct({{25000, 50000}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A saved scene's instances naming one model, or one texture, each in a
// spelling of its own (a case of each letter of its name), and each held as
// the scene holds what it shows: the real archive finds its one entry under
// every spelling, which this archive stands in for by listing each with the
// entry's bytes (the file's size is the one entry's). The model is of
// vertices alone at the weight limit (about 16 KB packed, 119 MB built), the
// texture the densest picture the decoders take (64 MiB decoded).
void BM_ModelOrTextureSpelledManyWays(benchmark::State& state) {
    const int spellings = int(state.range(0));
    const bool texture = state.range(1) != 0;
    std::string entry;
    if (texture) {
        const std::vector<uint8_t> png = DenseGreyPNG();
        entry.assign(png.begin(), png.end());
    } else {
        scene3dtools::SPolModel model;
        model.objects.resize(1);
        model.objects[0].vertices.resize(varrowengine::CPOLReader::kMaxVertexWeight);
        entry = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
    }
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    for (int i = 0; i < spellings; ++i) {
        const std::string name = benchspelling::CaseSpelling(texture ? "tex\\dense.png" : "chara\\hero", i);
        const std::string file = texture ? name + ".qnt" : name + "\\" + name.substr(6) + ".pol.zlb";
        archive->Add(file, std::vector<uint8_t>(entry.begin(), entry.end()));
    }
    const SPictureModules modules;
    double peak = 0;
    int loaded = 0;
    for (auto _ : state) {
        const benchpeak::CPeakAbove meter;
        varrowengine::CResourceManager manager(archive.Get(), modules.factory.Get(), modules.graph.Get(),
                                               modules.decoder.Get(), false, entry.size());
        manager.Open("bench");
        varrowengine::CGameTextureCache textures(manager);
        std::vector<common::CInterfacePtr<varrowengine::CResourceSurface>> pictures;
        std::vector<common::CInterfacePtr<varrowengine::CPolyData>> models;
        for (int i = 0; i < spellings; ++i) {
            if (texture)
                pictures.push_back(manager.GetSurface(benchspelling::CaseSpelling("tex\\dense.png", i)));
            else
                models.push_back(manager.GetPolyData(benchspelling::CaseSpelling("chara\\hero", i), textures));
        }
        loaded = 0;
        for (const auto& p : pictures) loaded += p.IsValid() ? 1 : 0;
        for (const auto& m : models) loaded += m.IsValid() ? 1 : 0;
        peak = meter.MegabytesAbove();
    }
    state.counters["spellings"] = double(spellings);
    state.counters["loaded"] = double(loaded);
    state.counters["entry_KB"] = double(entry.size()) / 1000.0;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ModelOrTextureSpelledManyWays)
    ->ArgNames({"spellings", "texture"})
    ->ArgsProduct({{1, 16, 64}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

class CBenchTimer final : public ITimer {
public:
    uint32_t GetTime() override { return now += 16; }
    uint32_t now = 1000;
};

// An archive of n models m0, m1, ... (one mesh each) whose material shows
// a picture of its own, the densest the decoders take (16384 x 1024 grey,
// about 16 KB stored, 64 MiB decoded).
common::CInterfacePtr<qpktools::CMemoryArchive> DenselyTexturedModels(int n) {
    const std::vector<uint8_t> png = DenseGreyPNG();
    common::CInterfacePtr<qpktools::CMemoryArchive> archive(new qpktools::CMemoryArchive());
    scene3dtools::SPolModel model;
    model.version = 5;
    model.materials.push_back({"skin", 0, {{"skin", 1}}, {}, {}, {}});
    scene3dtools::SPolObject mesh;
    mesh.name = "body";
    for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}}) {
        mesh.vertices.push_back({x, 0.0f, z, {}, {}});
        mesh.uv1.push_back({0.0f, 0.0f});
    }
    mesh.triangles.resize(1);
    model.objects.push_back(mesh);
    const std::string pol = scene3dtools::WrapZlb(scene3dtools::WritePol(model));
    for (int i = 0; i < n; ++i) {
        const std::string name = "m" + std::to_string(i);
        archive->Add(name + "\\" + name + ".pol.zlb", std::vector<uint8_t>(pol.begin(), pol.end()));
        archive->Add(name + "\\skin.qnt", png);
    }
    return archive;
}

// The archive is stated at 400 MB, as a real game's is, so its ledger (256
// bytes a byte of it) bounds nothing here.
constexpr size_t kStatedArchiveBytes = size_t{400} << 20;

// The saved state of a scene whose instances name those models of the
// archive, made with a manager of its own; what it charges in `charge`.
std::string SavedSceneOfModels(qpktools::CMemoryArchive* archive, const SPictureModules& modules, ITimer& clock,
                               const std::vector<std::string>& models, int64_t* charge = nullptr) {
    varrowengine::CResourceManager manager(archive, modules.factory.Get(), modules.graph.Get(), modules.decoder.Get(),
                                           false, kStatedArchiveBytes);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    varrowengine::CPluginScene scene(&clock, nullptr, &textures, &manager, nullptr);
    scene.SetThreadLoading(false);
    for (const std::string& name : models) {
        const int32_t index = scene.AddInstance();
        scene.GetInstances().GetAt(index)->SetKind(varrowengine::kInstanceModel);
        (void)scene.LoadInstance(index, name);
    }
    if (charge) *charge = scene.StateBytes();
    fileimage::CFileImageMaker maker;
    scene.SaveState(maker);
    return std::string(reinterpret_cast<const char*>(maker.GetData()), maker.GetSize());
}

// What loading a saved scene into a new one (a manager of its own) within
// mostBytes made: whether it loaded, its models loaded, what it was charged
// (-1 refused), the resident peak above the start and the processor time.
struct SSceneLoadFigures {
    bool ok = false;
    int loaded = 0;
    double chargedMb = -1.0, peakMb = 0, cpu = 0;
};
SSceneLoadFigures LoadSavedScene(qpktools::CMemoryArchive* archive, const SPictureModules& modules, ITimer& clock,
                                 const std::string& image, int64_t mostBytes) {
    SSceneLoadFigures figures;
    const benchpeak::CPeakAbove meter;
    const double cpu0 = benchclock::ProcessorSeconds();
    varrowengine::CResourceManager manager(archive, modules.factory.Get(), modules.graph.Get(), modules.decoder.Get(),
                                           false, kStatedArchiveBytes);
    manager.Open("bench");
    varrowengine::CGameTextureCache textures(manager);
    varrowengine::CPluginScene scene(&clock, nullptr, &textures, &manager, nullptr);
    fileimage::CFileImageAnalyser reader(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    figures.ok = scene.LoadState(reader, mostBytes);
    for (int32_t i = 0; i < scene.GetInstances().GetCount(); ++i) {
        const std::shared_ptr<varrowengine::CInstance> instance = scene.GetInstances().GetAt(i);
        figures.loaded += instance && instance->GetPolyData().IsValid() ? 1 : 0;
    }
    figures.chargedMb = figures.ok ? double(scene.StateBytes()) / (1024.0 * 1024.0) : -1.0;
    figures.cpu = benchclock::ProcessorSeconds() - cpu0;
    figures.peakMb = meter.MegabytesAbove();
    return figures;
}

void PutSceneLoadFigures(benchmark::State& state, const SSceneLoadFigures& figures, size_t stateBytes) {
    state.counters["state_bytes"] = double(stateBytes);
    state.counters["models_loaded"] = double(figures.loaded);
    state.counters["charged_mb"] = figures.chargedMb;
    state.counters["peak_mb"] = figures.peakMb;
    state.counters["cpu_s"] = figures.cpu;
}

// A scene's saved state of n instances, each naming a model of its own of
// those; with `one`, the n instances name one model. The state is loaded
// into a new scene within a GUI state load's 256 MiB, as a 3D layer's would
// be. Printed: the state's size, the instances whose models loaded, what
// the load was charged, the resident peak above the row's start and the
// processor time of the load.
void BM_SceneStateOfDistinctTexturedModels(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool one = state.range(1) != 0;
    const common::CInterfacePtr<qpktools::CMemoryArchive> archive = DenselyTexturedModels(n);
    constexpr int64_t kGuiStateBytes = int64_t{256} << 20;
    const SPictureModules modules;
    CBenchTimer clock;
    std::vector<std::string> models;
    for (int i = 0; i < n; ++i) models.push_back("m" + std::to_string(one ? 0 : i));
    SSceneLoadFigures figures;
    size_t stateBytes = 0;
    for (auto _ : state) {
        const std::string image = SavedSceneOfModels(archive.Get(), modules, clock, models);
        stateBytes = image.size();
        figures = LoadSavedScene(archive.Get(), modules, clock, image, kGuiStateBytes);
    }
    PutSceneLoadFigures(state, figures, stateBytes);
}
BENCHMARK(BM_SceneStateOfDistinctTexturedModels)
    ->ArgNames({"n", "one"})
    ->ArgsProduct({{4, 8}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A scene's saved state of one instance naming one of those models, loaded
// into a new scene (nothing cached) within the bytes its load charges
// (short 0) or one byte fewer (short 1): the texture past what the load
// has left is to be refused before it is decoded. Printed as above.
void BM_SceneStateOfATexturePastItsRoom(benchmark::State& state) {
    const bool shortOfRoom = state.range(0) != 0;
    const common::CInterfacePtr<qpktools::CMemoryArchive> archive = DenselyTexturedModels(1);
    const SPictureModules modules;
    CBenchTimer clock;
    int64_t charge = 0;
    const std::string image = SavedSceneOfModels(archive.Get(), modules, clock, {"m0"}, &charge);
    SSceneLoadFigures figures;
    for (auto _ : state)
        figures = LoadSavedScene(archive.Get(), modules, clock, image, charge - (shortOfRoom ? 1 : 0));
    PutSceneLoadFigures(state, figures, image.size());
}
BENCHMARK(BM_SceneStateOfATexturePastItsRoom)
    ->ArgName("short")
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A model's motions asked every frame of a 3D archive of many names (a
// version-2 table of distinct short names at 16 times the file's size, as a
// 1 MB file may hold), the model's own two motions among them: the first ask
// (a new manager each time) beside the asks after it.
void BM_MotionNamesOfALargeArchiveAskedAgain(benchmark::State& state) {
    static const std::string folder = [] {
        const std::string made = (std::filesystem::temp_directory_path() /
                                  ("tovar-motions-bench-" + std::to_string(std::random_device()()))).string();
        std::filesystem::create_directories(made);
        int32_t count = 0;
        qpktools::CQPKWriter writer;
        writer.Options().version = 2;
        writer.Add("pad", std::string(size_t(1) << 19, 'p'));
        const std::string table = qpktools::DistinctNamesTableV2(size_t(15) << 19, count);
        qpktools::CQPKWriter two;
        two.Options().version = 2;
        two.Add("hero\\walk.mot.zlb", "x");
        two.Add("hero\\run.mot.zlb", "x");
        writer.Options().tableOverride = table;
        writer.Options().entryCountOverride = count;
        writer.WriteFile(made + "/many.qpk");
        two.WriteFile(made + "/two.qpk");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return made;
    }();
    mainsystem::SetGameFolder(filesystem::NativeToInternalPath(folder));
    common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
    if (!archive->Open("many") || !archive->Open("two")) state.SkipWithError("the archive did not open");
    auto again = std::make_unique<varrowengine::CResourceManager>(archive.Get(), nullptr, nullptr, nullptr, false);
    (void)again->ListMotions("hero");
    for (auto _ : state) {
        if (state.range(0) == 0) {
            varrowengine::CResourceManager manager(archive.Get(), nullptr, nullptr, nullptr, false);
            if (manager.ListMotions("hero").size() != 2) state.SkipWithError("the motions are not listed");
        } else if (again->ListMotions("Hero").size() != 2) {
            state.SkipWithError("the motions are not listed");
        }
    }
    state.counters["entries"] = archive->GetEntryCount();
    state.SetLabel(state.range(0) == 0 ? "first ask" : "asked again");
}
BENCHMARK(BM_MotionNamesOfALargeArchiveAskedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
