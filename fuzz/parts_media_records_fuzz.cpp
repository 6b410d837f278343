// The save records of the movie sprite and of the 3D layer sprite. The first
// byte picks the kind (bit 0) and, for a 3D layer, which operations of the
// fake 3D engine fail while the record loads (bits 1 to 4: create, bind,
// unbind, release); the rest is the record.
//
// Movies: a game folder holds a silent movie and one with sound, both made
// by our encoder; their sound goes to the process-wide sound engine over the
// test audio output, and the main clock stands still. Whatever the record
// names, only names inside the game folder open. A record that loads is
// shown for a few frames, dumped, written, let go, read back and written
// again to the same bytes (a silent movie's position included: its clock
// stands still).
//
// 3D layers: the fake engine's plug-ins keep a state of up to 256 bytes
// (int32 length, then the bytes) that the record carries. A record that
// loads, with the failures off again, is written, read back into a second
// sprite and written again to the same bytes; when the second sprite goes,
// no plug-in it bound stays bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "exdata/ex_create.h"
#include "foundation/draw_plugins.h"
#include "foundation/fileimage.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "fuzz_support.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_model.h"
#include "parts/sprites/layer3d_sprite.h"
#include "parts/sprites/movie_sprite.h"
#include "platform/audio/audio_device.h"
#include "sound/sound_device.h"
#include "sound/sound_engine.h"
#include "support/temp_dir.h"
#include "support/timer_main_system.h"
#include "tools/riri/riri_encoder.h"
#include "tools/sound/sound_fixtures.h"

namespace {

constexpr int32_t kMaxPluginState = 256;

class CStillTimer final : public ITimer {
public:
    uint32_t GetTime() override { return 5000; }
};

using CMediaMainSystem = testsupport::CTimerMainSystem<CStillTimer>;

// Numbered plug-ins (slots reused from the first free one) that keep the
// state the records carry; binding only notes the part's number.
class CFake3DEngine final : public I3DPluginHost {
public:
    int32_t CreatePlugin() override {
        if (failCreate) return -1;
        for (size_t i = 0; i < m_live.size(); ++i)
            if (!m_live[i]) {
                m_live[i] = true;
                m_states[i].clear();
                return int32_t(i);
            }
        m_live.push_back(true);
        m_states.emplace_back();
        return int32_t(m_live.size() - 1);
    }
    bool ReleasePlugin(int32_t plugin) override {
        if (failRelease || !Valid(plugin)) return false;
        m_live[size_t(plugin)] = false;
        return true;
    }
    bool BindPlugin(int32_t plugin, int32_t number) override {
        if (failBind || !Valid(plugin)) return false;
        bound[plugin] = number;
        return true;
    }
    bool UnbindPlugin(int32_t plugin) override {
        if (failUnbind || !Valid(plugin)) return false;
        bound.erase(plugin);
        return true;
    }
    bool SavePluginState(int32_t plugin, fileimage::CFileImageMaker& image) override {
        if (!Valid(plugin)) return false;
        const std::vector<uint8_t>& state = m_states[size_t(plugin)];
        image.WriteInt32(int32_t(state.size()));
        for (const uint8_t b : state) image.WriteUInt8(b);
        return true;
    }
    bool LoadPluginState(int32_t plugin, fileimage::CFileImageAnalyser& image, int64_t) override {
        int32_t length = 0;
        if (!Valid(plugin) || !image.ReadInt32(length) || length < 0 || length > kMaxPluginState) return false;
        std::vector<uint8_t> state(static_cast<size_t>(length));
        for (uint8_t& b : state)
            if (!image.ReadUInt8(b)) return false;
        m_states[size_t(plugin)] = std::move(state);
        return true;
    }
    int64_t PluginStateBytes(int32_t) override { return 0; }

    // The engine going: everything it made goes with it.
    void Reset() {
        m_live.clear();
        m_states.clear();
        bound.clear();
        failCreate = failBind = failUnbind = failRelease = false;
    }

    std::map<int32_t, int32_t> bound;
    bool failCreate = false, failBind = false, failUnbind = false, failRelease = false;

private:
    bool Valid(int32_t plugin) const { return plugin >= 0 && size_t(plugin) < m_live.size() && m_live[size_t(plugin)]; }

    std::vector<bool> m_live;
    std::vector<std::vector<uint8_t>> m_states;
};

// The game folder, removed at exit; the world that uses it is never
// destroyed.
const testsupport::CTempDir& MediaFolder() {
    static const testsupport::CTempDir folder;
    return folder;
}

struct SMediaWorld {
    const testsupport::CTempDir& dir = MediaFolder();
    CMediaMainSystem system;
    CFake3DEngine engine;
    // The silent movie's name; records naming it round-trip to the byte.
    std::string silentName = "silent.riri";
};

std::vector<uint8_t> MediaMovie(bool withSound) {
    std::vector<riritools::SRiriYuv> frames;
    for (const uint8_t level : {40, 120, 200}) {
        std::vector<uint8_t> rgba(16 * 16 * 4, level);
        frames.push_back(riritools::RiriYuvFromRgba(rgba.data(), 16, 16, 16 * 4));
    }
    riritools::SRiriMovie movie = riritools::RiriEncodeFrames(frames, 100, "IBP", 4);
    if (withSound) {
        soundtools::SWavSpec wav;
        wav.channels = 1;
        wav.samplesPerSec = 22050;
        wav.pcm = soundtools::MakeTonePcm(440, 8000, 22050 * 3 / 10, 22050, 1, 16);
        movie.sound = soundtools::MakeWav(wav);
    }
    return riritools::WriteRiriMovie(movie);
}

SMediaWorld* StartMediaWorld() {
    fuzzsupport::InstallQuietDialogs();
    auto* world = new SMediaWorld;
    mainsystem::SetGameFolder(world->dir.InternalPath());
    mainsystem::SetMainSystem(&world->system);
    if (!surfacefactory::CreateSurfaceFactory() || !graph::CreateGraph() || !qpkfactory::CreateQPKFactory())
        std::abort();
    for (const bool sound : {false, true}) {
        const std::vector<uint8_t> bytes = MediaMovie(sound);
        world->dir.WriteFile(sound ? "sound.riri" : "silent.riri",
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    if (!murrin::CreateSoundEngine()) std::abort();
    const common::CInterfacePtr<murrin::ISoundBufferFactory> factory(
        new murrin::CDirectSound(&world->system.timer, platform::audio::CAudioDevice::OpenForTest()));
    const std::string groups = "A = 1\n";
    if (!murrin::GetSoundEngine()->InitWith(exfile::CreateTextEXReader(groups.data(), groups.size()), factory,
                                            &world->system.timer, world->dir.InternalPath(), "code.ain", false))
        std::abort();
    drawplugins::Set3DPluginHost(&world->engine);
    return world;
}

void MovieRecord(const SMediaWorld& world, const std::vector<uint8_t>& record) {
    common::CInterfacePtr<partsengine::CMovieSprite> sprite(new partsengine::CMovieSprite);
    fileimage::CFileImageAnalyser reader(record.data(), record.size());
    if (!sprite->Load(partsengine::kGUIDataVersion, reader, false)) return;
    for (int i = 0; i < 3; ++i) sprite->Advance(16);
    std::string dump;
    if (!sprite->DumpText("", dump)) std::abort();
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const bool silent = sprite->GetFileName() == world.silentName;
    // Its sound channel goes before another movie may take the number.
    sprite.Reset();
    const common::CInterfacePtr<partsengine::CMovieSprite> again(new partsengine::CMovieSprite);
    fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
    const bool loaded = again->Load(partsengine::kGUIDataVersion, savedReader, true);
    if (!silent) return;
    if (!loaded || savedReader.GetRemaining() != 0) std::abort();
    fileimage::CFileImageMaker resaved;
    again->Save(resaved);
    if (resaved.GetVector() != saved.GetVector()) std::abort();
}

void LayerRecord(SMediaWorld& world, uint8_t failures, const std::vector<uint8_t>& record) {
    CFake3DEngine& engine = world.engine;
    engine.Reset();
    engine.failCreate = (failures & 1) != 0;
    engine.failBind = (failures & 2) != 0;
    engine.failUnbind = (failures & 4) != 0;
    engine.failRelease = (failures & 8) != 0;
    const common::CInterfacePtr<partsengine::C3DLayerSprite> sprite(new partsengine::C3DLayerSprite(7));
    // Twice: the second binding lets the first go (or keeps it, failing).
    for (int pass = 0; pass < 2; ++pass) {
        fileimage::CFileImageAnalyser reader(record.data(), record.size());
        if (!sprite->Load(partsengine::kGUIDataVersion, reader, false)) break;
    }
    engine.failCreate = engine.failBind = engine.failUnbind = engine.failRelease = false;
    sprite->ClearDirty();
    fileimage::CFileImageMaker saved;
    if (!sprite->Save(saved)) std::abort();
    const std::map<int32_t, int32_t> boundBefore = engine.bound;
    {
        const common::CInterfacePtr<partsengine::C3DLayerSprite> again(new partsengine::C3DLayerSprite(8));
        fileimage::CFileImageAnalyser savedReader(saved.GetData(), saved.GetSize());
        if (!again->Load(partsengine::kGUIDataVersion, savedReader, true) || savedReader.GetRemaining() != 0) std::abort();
        fileimage::CFileImageMaker resaved;
        if (!again->Save(resaved) || resaved.GetVector() != saved.GetVector()) std::abort();
    }
    if (engine.bound != boundBefore) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SMediaWorld* const world = StartMediaWorld();
    if (size < 1 || size > (1u << 20)) return 0;
    // Owned bytes: a read past the record is caught.
    const std::vector<uint8_t> record(data + 1, data + size);
    if ((data[0] & 1) == 0)
        MovieRecord(*world, record);
    else
        LayerRecord(*world, uint8_t(data[0] >> 1), record);
    return 0;
}
