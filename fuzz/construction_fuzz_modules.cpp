// The modules a construction build needs, started once per process.
#include "construction_fuzz_modules.h"

#include <cstddef>
#include <cstdint>

#include "cg/codecs/cg_decoder.h"
#include "cg/graph/graph.h"
#include "cg/manager/cg_manager.h"
#include "cg/text/text_surface_cache.h"
#include "foundation/imemory.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_interfaces.h"
#include "graphics/surface_factory.h"
#include "tools/cg/cg_description_writer.h"
#include "tools/cg/cg_writers.h"
#include "tools/qpk/memory_archive.h"
#include "tools/settings_main_system.h"

namespace {

cgtools::SPixels FuzzPixels(int32_t width, int32_t height, uint8_t alpha) {
    cgtools::SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.At(x, y);
            p[0] = uint8_t(x * 13);
            p[1] = uint8_t(y * 17);
            p[2] = uint8_t(x + y);
            p[3] = uint8_t(alpha ^ uint8_t(x * 7));
        }
    return pixels;
}

qpktools::CMemoryArchive* MakeConstructionFuzzArchive() {
    auto* archive = new qpktools::CMemoryArchive;
    archive->Add("pic", cgtools::WritePNG(FuzzPixels(4, 4, 200)));
    archive->Add("grad", cgtools::WritePNG(FuzzPixels(20, 12, 255)));
    archive->Add("tile", cgtools::WritePNG(FuzzPixels(8, 8, 128)));
    cgtools::SCCRSpec cut;
    cut.width = 20;
    cut.height = 12;
    cut.scaleX = 50;
    cut.scaleY = 50;
    cut.sourceName = "grad";
    archive->Add("half", cgtools::WriteCCR(cut));
    return archive;
}

// Its main system answers the settings the text-surface cache reads to find
// its font pack (none exists, so the system font draws).
bool StartPictureModules() {
    static toolsupport::CSettingsMainSystem system({0, "", "code.ain", 640, 480, 0, 0});
    mainsystem::SetMainSystem(&system);
    if (!surfacefactory::CreateSurfaceFactory() || !graph::CreateGraph() || !decodecg::CreateDecodeCG()) return false;
    return cgmanager::CreateCGManager() &&
           cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(MakeConstructionFuzzArchive()), false);
}

bool StartModules() {
    return constructionfuzz::StartCGModules() && textsurface::CreateTextSurfaceManager() &&
           textsurface::LoadFontPack();
}

}  // namespace

// Every target of the program: the font library leaks part of its
// configuration as it reads it, when the first system face is made (an
// input's text may be the first), and the Vorbis file library leaks a few
// bytes inside its open call when it refuses some damaged streams (a failed
// open clears the decoder itself, and there is nothing of it left for us to
// free); neither is ours to find. The leak's stack is taken by the fast
// unwinder, which stops inside the Vorbis library (built without frame
// pointers) before it reaches the file library that called it, so the
// Vorbis library is named too: nothing of ours has it allocate but through
// the file library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libvorbisfile.so\nleak:libvorbis.so\n";
}

bool constructionfuzz::StartCGModules() {
    static const bool started = StartPictureModules();
    return started;
}

bool constructionfuzz::StartConstructionModules() {
    static const bool started = StartModules();
    return started;
}
