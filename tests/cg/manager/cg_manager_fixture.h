// What the CG manager's tests share: the picture modules for the test's
// lifetime, a generated game folder (its CG archive written by our archive
// writer, its debug CG folders and save folder) on fake shell services, and a
// manager started on it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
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
#include "support/await.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/qpk_writer.h"

namespace cgmtest {

using PictureBytes = std::vector<uint8_t>;

// A lossless picture of that size whose pixels depend on the seed.
inline PictureBytes PatternPNG(int32_t width, int32_t height, uint32_t seed) {
    return cgtools::WritePNG(cgtools::MakePattern(width, height, seed));
}

// A cut-out of 101 x 33 shown at 150 % and 50 %, so 151 x 16 on screen.
inline PictureBytes ScaledCutOut(const std::string& source) {
    cgtools::SCCRSpec cut;
    cut.width = 101;
    cut.height = 33;
    cut.scaleX = 150;
    cut.scaleY = 50;
    cut.sourceName = source;
    return cgtools::WriteCCR(cut);
}

// The pixels of a surface, rows packed.
inline PictureBytes SurfacePixels(ISurface* s) {
    PictureBytes out;
    for (int32_t y = 0; y < s->GetHeight(); ++y) {
        const uint8_t* row = s->GetPixelAddress(0, y);
        out.insert(out.end(), row, row + size_t(s->GetWidth()) * 4);
    }
    return out;
}

class CGManagerFixture : public ::testing::Test {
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
        manager.reset();
        qpkfactory::ReleaseQPKFactory();
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
        ResetOutputLog();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }

    // The game's CG archive, as the main system opens it: "<code base>CG.qpk".
    void WriteArchive(const std::vector<std::pair<std::string, PictureBytes>>& members) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : members) writer.Add(name, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeCG.qpk")));
    }
    // folder: "01_First" or "02_Last"; the name may hold sub-folders.
    void WriteDebugCG(const std::string& folder, const std::string& name, const PictureBytes& bytes) {
        dir.WriteFile("DebugData/" + folder + "/CG/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteSaveCG(const std::string& name, const PictureBytes& bytes) {
        dir.WriteFile("SaveData/" + name, std::string(bytes.begin(), bytes.end()));
    }

    bool Start(bool debug, uint32_t surfaceBudget = cgmanager::kCGSurfaceBudget) {
        manager = std::make_unique<cgmanager::CCGManager>(surfaceBudget);
        return manager->Init(qpkfactory::OpenArchive(2, "CG.qpk"), debug);
    }

    // Asynchronous loads end within the test's time; the wait sleeps.
    void WaitForLoads() {
        testsupport::AwaitUntil([&] { return !manager->IsAnyLoadPending(); }, std::chrono::milliseconds(1));
        ASSERT_FALSE(manager->IsAnyLoadPending());
    }

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakePaths paths;
    testsupport::CFakeIni ini;
    testsupport::CFakeOutputLog log;
    std::unique_ptr<cgmanager::CCGManager> manager;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
};

}  // namespace cgmtest
