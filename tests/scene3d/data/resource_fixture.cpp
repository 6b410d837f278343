/*
 * Builds the world a 3D resource test runs in: a temporary game folder, fake system, window and
 * ini objects, and the global surface, graph, picture, archive and EX modules. SetUp installs
 * these process-wide and TearDown puts back the folder and system found before. Between the two, a
 * test adds entries, writes the archive, and then opens a manager over it. Errors the engine
 * reports end up in the fake window, where the notice helpers collect them.
 */
#include "scene3d/data/resource_fixture.h"

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "exdata/main_ex_file.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/qpk/qpk_factory.h"
#include "foundation/usernotice.h"
#include "graphics/surface_factory.h"
#include "scene3d/error_report.h"
#include "tools/ex/ex_binary_writer.h"
#include "tools/scene3d/zlb_writer.h"

namespace scene3dtest {

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string PngPicture(const cgtools::SPixels& pixels) { return Bytes(cgtools::WritePNG(pixels)); }

std::string RgbPngPicture(const cgtools::SPixels& pixels) {
    std::vector<uint8_t> rgb;
    // Copies the first three bytes of each four, so a picture of 2 by 1 pixels shrinks from 8
    // bytes to 6; the writer is then told colour type 2, which in PNG is RGB without alpha.
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) rgb.insert(rgb.end(), &pixels.rgba[i], &pixels.rgba[i] + 3);
    cgtools::SPNGOptions options;
    options.colourType = 2;
    return Bytes(cgtools::WritePNG(rgb, pixels.width, pixels.height, options));
}

std::string QntPicture(const cgtools::SPixels& pixels, bool alpha) {
    cgtools::SQNTOptions options;
    options.alpha = alpha;
    return Bytes(cgtools::WriteQNT(pixels, options));
}

cgtools::SPixels Solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    cgtools::SPixels p;
    p.width = width;
    p.height = height;
    for (int32_t i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, a});
    return p;
}

std::string CompiledInts(const std::vector<std::pair<std::string, int32_t>>& values) {
    extools::CEXBinaryWriter writer;
    for (const auto& [name, value] : values) writer.Add(name, extools::SEXValue::Int(value));
    return writer.Build();
}

uint8_t PixelByte(ISurface* surface, int32_t x, int32_t y, int k) { return surface->GetPixelAddress(x, y)[k]; }

void ResourceFixture::SetUp() {
    // A second SetUp without a TearDown would otherwise save this fixture's own folder and system
    // as the old ones, and TearDown would leave the global pointer on a destroyed object.
    if (!m_installed) {
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        m_installed = true;
    }
    mainsystem::SetGameFolder(dir.InternalPath());
    system.Register(kIID_IMainWindow, static_cast<IMainWindow*>(&window));
    system.Register(kIID_IVant0Ini, static_cast<IVant0Ini*>(&ini));
    system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
    mainsystem::SetMainSystem(&system);
    usernotice::SetInWindowMode(true);
    ini.codeName = "code.ain";
    // A failed ASSERT returns from SetUp, so the modules after it are not created; gtest then
    // skips the test body but still runs TearDown.
    ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
    ASSERT_TRUE(graph::CreateGraph());
    ASSERT_TRUE(decodecg::CreateDecodeCG());
    ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
}

void ResourceFixture::TearDown() {
    // What a worker of this test reported and nothing showed yet is this
    // test's: left waiting, the next test's first report would show it there.
    varrowengine::ShowWaitingErrors();
    // The counting archive wraps one opened through the QPK factory, so it is let go before the
    // modules are taken down in reverse order of creation.
    counted.Reset();
    mainexfile::DestroyMainEXFile();
    qpkfactory::ReleaseQPKFactory();
    decodecg::DestroyDecodeCG();
    graph::DestroyGraph();
    surfacefactory::DestroySurfaceFactory();
    usernotice::SetInWindowMode(false);
    mainsystem::SetMainSystem(m_oldSystem);
    mainsystem::SetGameFolder(m_oldGameFolder);
    m_installed = false;
}

void ResourceFixture::AddPacked(const std::string& name, const std::string& bytes) {
    archive.Add(name + ".zlb", scene3dtools::WrapZlb(bytes));
}

// Entries added later are not in the file. A failed ASSERT leaves only this helper, and the
// calling test runs on.
void ResourceFixture::WriteArchive() { ASSERT_TRUE(archive.WriteFile(dir.Native("code3D.qpk"))); }

void ResourceFixture::WriteLoose(const std::string& relative, const std::string& bytes) {
    dir.WriteFile("DebugData/01_First/3D/" + relative, bytes);
}

std::unique_ptr<varrowengine::CResourceManager> ResourceFixture::OpenManager(bool debugMode) {
    const common::CInterfacePtr<IQPKFile> archiveFile = qpkfactory::OpenArchive(qpkfactory::kSlot3D, qpkfactory::kSuffix3D);
    // Each call makes a new wrapper, so load counts start afresh with each manager.
    counted.Attach(new CCountingArchive(archiveFile.Get()));
    auto manager = std::make_unique<varrowengine::CResourceManager>(
        counted.Get(), surfacefactory::GetSurfaceFactory().Get(), graph::GetGraph().Get(),
        decodecg::GetDecodeCG().Get(), debugMode);
    // EXPECT, because ASSERT cannot be used in a function that returns a value: after a failed
    // Open the test fails but still gets the manager.
    EXPECT_TRUE(manager->Open(varrowengine::GetDebugResourceFolder()));
    return manager;
}

std::vector<std::string> ResourceFixture::TakeNotices() {
    // A worker's reports wait until the main thread shows them; a test that
    // reads the notices after a load has the user's view only once they are.
    varrowengine::ShowWaitingErrors();
    return TakeNoticesShownSoFar();
}

std::vector<std::string> ResourceFixture::TakeNoticesShownSoFar() {
    const std::string& heading = messages::Text(messages::Id::ErrorHeading);
    std::vector<std::string> out;
    // Only a leading heading is cut; a text without it, or shorter than it, is kept whole.
    for (const std::string& shown : window.shownErrors)
        out.push_back(shown.compare(0, heading.size(), heading) == 0 ? shown.substr(heading.size()) : shown);
    // Forgetting them here lets a test call this once to drop earlier notices and then compare
    // just the new ones.
    window.shownErrors.clear();
    return out;
}

}  // namespace scene3dtest
