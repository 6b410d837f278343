// What the sprite tests share: the picture modules and the parts host for the
// test's lifetime, a generated game folder whose CG archive is written by
// our writers, the process-wide CG manager started on it, the log lines
// written meanwhile, and small pictures to put in the archive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "graphics/surface_factory.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_test_host.h"
#include "platform/text/codepage.h"
#include "support/await.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace spritestest {

using Bytes = std::vector<uint8_t>;

// Pixels made by f(x, y) -> {r, g, b, a}.
template <class F>
cgtools::SPixels MakePixels(int32_t width, int32_t height, F f) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = f(x, y);
            std::memcpy(pixels.At(x, y), c.data(), 4);
        }
    return pixels;
}

// A load's scope with room for three loads' charge, for a saved record and
// for a template's build: three loads fit and are charged it, and a fourth
// is refused past it. load(templateBuild) makes a part and loads it;
// refused(templateBuild) looks at what the refused one holds. `shared` of
// the charge is what the parts share, charged once a load.
template <class TLoad, class TRefused>
void ExpectThreeChargedLoadsFitAndAFourthIsRefused(int64_t charge, TLoad&& load, TRefused&& refused,
                                                   int64_t shared = 0) {
    for (const bool templateBuild : {false, true}) {
        SCOPED_TRACE(templateBuild ? "template" : "saved record");
        const int64_t three = 3 * charge - 2 * shared;
        partsengine::CStateChargeScope scope(three, templateBuild);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(load(templateBuild)) << i;
        EXPECT_EQ(scope.Total(), three);
        EXPECT_FALSE(load(templateBuild));
        EXPECT_TRUE(scope.Exceeded());
        refused(templateBuild);
    }
}

inline cgtools::SPixels Solid(int32_t width, int32_t height, std::array<uint8_t, 4> colour) {
    return MakePixels(width, height, [colour](int32_t, int32_t) { return colour; });
}

// A padded CG: a canvas with margins around a picture of the inner size.
inline Bytes PaddedCG(const std::string& name, int32_t canvasWidth, int32_t canvasHeight, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, const cgtools::SPixels& inner) {
    cgtools::SPCFSpec spec;
    spec.width = canvasWidth;
    spec.height = canvasHeight;
    spec.name = name;
    spec.left = left;
    spec.top = top;
    spec.right = right;
    spec.bottom = bottom;
    spec.picture = cgtools::WritePNG(inner);
    return cgtools::WritePCF(spec);
}

// Four bytes of a surface pixel.
inline std::array<uint8_t, 4> PixelOf(ISurface* surface, int32_t x, int32_t y) {
    std::array<uint8_t, 4> c{};
    std::memcpy(c.data(), surface->GetPixelAddress(x, y), 4);
    return c;
}

class CSpritesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetGameFolder(dir.InternalPath());
        dir.MakeFolder("SaveData");
        paths.gameFolder = dir.InternalPath() + "\\";
        paths.userDataFolder = dir.InternalPath() + "\\";
        ini.codeName = "code.ain";
        ini.saveFolder = "SaveData";
        system.Register(kIID_IDodudPath, static_cast<IDodudPath*>(&paths));
        system.Register(kIID_IVant0Ini, static_cast<IVant0Ini*>(&ini));
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        AcquireOutputLog();
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    }

    void TearDown() override {
        WaitForLoads();
        cgmanager::DestroyCGManager();
        qpkfactory::ReleaseQPKFactory();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        ResetOutputLog();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    // The game's CG archive ("code" + "CG.qpk"), and the manager started on it.
    void StartCGs(const std::vector<std::pair<std::string, Bytes>>& members) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : members) writer.Add(name, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeCG.qpk")));
        ASSERT_TRUE(cgmanager::CreateCGManager());
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(qpkfactory::OpenArchive(2, "CG.qpk"), false));
    }

    // Asynchronous loads end within the test's time; the wait sleeps.
    static void WaitForLoads() {
        testsupport::AwaitUntil([&] { return !cgmanager::IsAnyLoadPending(); }, std::chrono::milliseconds(1));
    }

    // The log so far, joined, back in UTF-8; cleared.
    std::string TakeLog() {
        std::string joined;
        for (const std::string& text : log.texts) joined += text;
        log.texts.clear();
        std::string utf8;
        return platform::text::CodePageToUtf8(joined, utf8) ? utf8 : joined;
    }

    // A load within its charge (`within`) is taken, charges what the writer
    // counted and logs nothing; one byte short it is refused with a line
    // starting so.
    void ExpectLoadWithin(bool loaded, const partsengine::CStateChargeScope& scope, int64_t charge, bool within,
                          const char* line) {
        EXPECT_EQ(loaded, within);
        if (within) EXPECT_EQ(scope.Total(), charge);
        const std::string taken = TakeLog();
        if (within)
            EXPECT_EQ(taken, "");
        else
            EXPECT_EQ(taken.rfind(line, 0), 0u) << taken;
    }
    // The load by `load` (true when taken) at the charge and one byte short,
    // each in a scope of its own (a script's build of a template's where
    // `build`), as ExpectLoadWithin says.
    template <class TLoad>
    void ExpectLoadAtItsChargeAndOneByteShort(int64_t charge, const char* line, TLoad&& load, bool build = false) {
        for (const int64_t limit : {charge, charge - 1}) {
            SCOPED_TRACE(limit);
            TakeLog();
            const partsengine::CStateChargeScope scope(limit, build);
            const bool loaded = load();
            ExpectLoadWithin(loaded, scope, charge, limit == charge, line);
        }
    }

    partstest::CPartsTestHost host;
    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakePaths paths;
    testsupport::CFakeIni ini;
    testsupport::CFakeOutputLog log;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
};

}  // namespace spritestest
