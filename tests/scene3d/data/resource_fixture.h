// What the 3D resource tests share: a game folder with the 3D archive
// ("code3D.qpk", slot 8) written by our archive writer and the loose folder
// DebugData\01_First\3D, the real picture modules, the MainEXFile state for
// reader id 1, and the error notices as a user would have seen them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/qpk/qpk_interfaces.h"
#include "foundation/surface.h"
#include "scene3d/data/resource_manager.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/counting_archive.h"
#include "tools/qpk/qpk_writer.h"

namespace scene3dtest {

// Code-page text of a UTF-8 text.
using testsupport::Cp;

std::string Bytes(const std::vector<uint8_t>& bytes);
// Pictures from our writers. PNG keeps the alpha of the pixels; RGB drops it.
std::string PngPicture(const cgtools::SPixels& pixels);
std::string RgbPngPicture(const cgtools::SPixels& pixels);
std::string QntPicture(const cgtools::SPixels& pixels, bool alpha = true);
// Every pixel the same RGBA value.
cgtools::SPixels Solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// A compiled EX image of one int value per name.
std::string CompiledInts(const std::vector<std::pair<std::string, int32_t>>& values);

// Byte k (0 to 3) of pixel (x, y).
uint8_t PixelByte(ISurface* surface, int32_t x, int32_t y, int k);

using qpktools::CCountingArchive;

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An archive entry (any case, '\' or '/'); WriteArchive writes them all.
    void AddEntry(const std::string& name, const std::string& bytes) { archive.Add(name, bytes); }
    // The entry name + ".zlb" holding the bytes in a ZLB container.
    void AddPacked(const std::string& name, const std::string& bytes);
    void WriteArchive();
    // A loose file below DebugData\01_First\3D; '/' separates folders.
    void WriteLoose(const std::string& relative, const std::string& bytes);

    // A manager over the archive of slot 8 (seen through a counting archive,
    // which `counted` then holds), opened on the debug folder.
    std::unique_ptr<varrowengine::CResourceManager> OpenManager(bool debugMode);

    // The error notices shown so far, without the heading, and forgotten;
    // first shown are the texts the engine's worker reported, which would
    // otherwise wait for the next report on the main thread.
    std::vector<std::string> TakeNotices();
    // The same without showing what waits: for the tests of when that is.
    std::vector<std::string> TakeNoticesShownSoFar();

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeMainWindow window;
    testsupport::CFakeIni ini;
    qpktools::CQPKWriter archive;
    common::CInterfacePtr<CCountingArchive> counted;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
    // Set from SetUp to TearDown. Tests that start over call SetUp again
    // within a test; only what was there before the first call is given back.
    bool m_installed = false;
};

}  // namespace scene3dtest
