// Feeds arbitrary bytes to the font record that every control's saved model
// holds (its type, size, colours, bold and edge weights), and draws what it
// accepts as a control draws its text: characters of the system font and
// the font pack rendered through the text-surface cache. A record that loads
// must save to the same bytes again once reloaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cg/text/text_property.h"
#include "cg/text/text_surface_cache.h"
#include "construction_fuzz_modules.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_model_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!constructionfuzz::StartConstructionModules()) return 0;
    fileimage::CFileImageAnalyser reader(data, size);
    textsurface::CTextSurfaceProperty font;
    if (!partsengine::LoadFont(reader, font)) return 0;

    // Weights are saved bit for bit (a NaN too): compare the saved bytes.
    fileimage::CFileImageMaker maker;
    partsengine::SaveFont(maker, font);
    const std::vector<uint8_t> saved = maker.GetVector();
    fileimage::CFileImageAnalyser again(saved.data(), saved.size());
    textsurface::CTextSurfaceProperty reloaded;
    if (!partsengine::LoadFont(again, reloaded)) std::abort();
    fileimage::CFileImageMaker maker2;
    partsengine::SaveFont(maker2, reloaded);
    if (maker2.GetVector() != saved) std::abort();

    // A Latin letter, a full-width one and a kanji (in the game's code page).
    textsurface::CTextSurfaceCache* cache = textsurface::GetTextSurfaceCache();
    if (!cache) return 0;
    for (const char* text : {"W", "\x82\x60", "\x8A\xBF"}) static_cast<void>(cache->GetSurface(text, font));
    return 0;
}
