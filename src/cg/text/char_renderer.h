// One character (or one dash) into a 32-bit surface: drawn four times larger
// into an 8-bit buffer, thickened by disk-shaped dilation for bold and edge,
// and reduced four by four to alpha coverage (17 levels) under the text and
// edge colours.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cg/text/font_pack.h"
#include "cg/graph/graph.h"
#include "cg/text/text_property.h"
#include "foundation/dib_surface.h"
#include "foundation/interface.h"
#include "foundation/surface.h"
#include "foundation/win32only/font.h"
#include "graphics/surface_factory.h"

namespace textsurface {

// Samples per pixel on each axis, and the shift that turns a 4 x 4 block's
// sum into a coverage byte.
inline constexpr int32_t kTextSampleFactor = 4;
inline constexpr int32_t kTextCoverageShift = 4;

// The cell of a text's first character at a size: full width for a first
// byte 0x81..0xFE, else half width; 0 x 0 for an empty text.
int32_t TextCellWidth(const std::string& text, int32_t size);
int32_t TextCellHeight(const std::string& text, int32_t size);

// A read view of 8-bit samples: the used part of a buffer.
struct STextSamples {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// An 8-bit mask that the dilation writes: it only grows, and keeps the disk
// brush of its last radius.
class CSurface8bpp final : public common::NotifyRefCounter<ISurface> {
public:
    CSurface8bpp() = default;
    ~CSurface8bpp() override = default;

    // Used size := ((w + 2k) x 4, (h + 2k) x 4), cleared; false when either
    // is not positive or the memory cannot be had.
    bool Prepare(int32_t width, int32_t height, int32_t weight);
    // Stamps the disk of radius r (in pixels) at every set source sample,
    // moved by the margin ceil(r) x 4. The source may not be larger than the
    // used size less the margin on both sides; what lies beyond it is not
    // read.
    void Dilate(const STextSamples& source, float radius);
    STextSamples Used() const;
    int32_t GetUsedWidth() const { return m_usedWidth; }
    int32_t GetUsedHeight() const { return m_usedHeight; }

    // ISurface
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override;
    uint8_t* GetExtraPlaneAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return 8; }
    int32_t GetPitch() override { return m_pitch; }
    int32_t GetExtraPlanePitch() override { return 0; }
    bool HasPixels() override { return !m_buffer.empty(); }
    bool HasAlpha() override { return false; }
    void Notify(int32_t) override {}

private:
    void BuildBrush(int32_t reach, float radius);

    std::vector<uint8_t> m_buffer;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;
    int32_t m_usedWidth = 0;
    int32_t m_usedHeight = 0;
    int32_t m_weight = 0;
    // The brush as n x n bytes (n = 8 x reach + 1) and, per brush row, the
    // one run of set bytes it holds (a disk row is one run): the dilation
    // writes runs, never single samples.
    std::vector<uint8_t> m_brush;
    std::vector<int32_t> m_brushFirst;
    std::vector<int32_t> m_brushLast;
    int32_t m_brushSize = 0;
    float m_brushRadius = -1.0f;
    // The runs of set samples of the source row being widened, first and
    // last sample of each.
    std::vector<std::pair<int32_t, int32_t>> m_runs;
};

// Alpha of each target pixel := (sum of its 4 x 4 samples) >> 4, for the
// pixels the samples cover; colour bytes stay.
void ReduceTextCoverage(ISurface* target, const STextSamples& samples);

// What both creators share: the drawing buffer, the two masks and the
// composition.
class CTextCreaterBase {
public:
    CTextCreaterBase() = default;
    CTextCreaterBase(const CTextCreaterBase&) = delete;
    CTextCreaterBase& operator=(const CTextCreaterBase&) = delete;
    virtual ~CTextCreaterBase() = default;

    void SetSurfaceFactory(const common::CInterfacePtr<ISurfaceFactory>& factory) { m_factory = factory; }
    void SetGraph(const common::CInterfacePtr<IGraph>& graph) { m_graph = graph; }

protected:
    // Used size := (w, h) samples, cleared; the buffer grows when too small.
    bool PrepareDrawingBuffer(int32_t width, int32_t height);
    STextSamples DrawingSamples();
    uint8_t* DrawingRow(int32_t y);
    // A new target surface; empty when it cannot be made.
    common::CInterfacePtr<ISurface> CreateTarget(int32_t width, int32_t height);
    // Fills the target with the colours and its alpha with the coverage of
    // the text (c: bold margin, d: edge margin).
    bool Compose(ISurface* target, const CTextSurfaceProperty& property, int32_t bold, int32_t edge);

    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
    win32only::CDIBSurface m_drawing;
    int32_t m_usedWidth = 0;
    int32_t m_usedHeight = 0;
    CSurface8bpp m_boldMask;
    CSurface8bpp m_edgeMask;
};

// Characters for the text-surface cache, which calls it under its lock.
class CTextSurfaceCreater final : public CTextCreaterBase {
public:
    CTextSurfaceCreater() = default;
    ~CTextSurfaceCreater() override;

    // The text is one character; empty on failure. A pack character
    // without a glyph is a blank cell of the usual size.
    common::CInterfacePtr<ISurface> CreateCharSurface(const CTextSurfaceProperty& property, const std::string& text);

    void SetFontPackPath(const std::string& path) { m_fontPackPath = path; }
    const std::string& GetFontPackPath() const { return m_fontPackPath; }
    // The pack, opened on first need: null while it cannot be opened.
    CExternalFontPack* EnsureFontPack();
    // System glyphs keep FreeType's grey levels instead of 0 and 255 (all
    // smoothing then no longer comes from the 4 x 4 reduction alone).
    void SetSmoothSystemGlyphs(bool on) { m_smoothSystemGlyphs = on; }

private:
    bool SelectFont(int32_t fontType, int32_t size);
    // The shape into the drawing buffer; false only when the buffer cannot
    // be had or the font cannot be made.
    bool DrawSystemCharacter(const CTextSurfaceProperty& property, const std::string& text, int32_t& cellWidth,
                             int32_t& cellHeight);
    bool DrawPackCharacter(const CTextSurfaceProperty& property, const std::string& text, int32_t& cellWidth,
                           int32_t& cellHeight);

    win32only::CFont m_font;
    int32_t m_selectedType = -1;
    int32_t m_selectedHeight = 0;
    CExternalFontPack m_fontPack;
    std::string m_fontPackPath;
    std::vector<uint8_t> m_glyphBits;
    bool m_smoothSystemGlyphs = false;
};

// Dashes of any size with the look of the text; takes no lock.
class CDashTextSurfaceCreater final : public CTextCreaterBase {
public:
    // Exactly width x height; empty on failure.
    common::CInterfacePtr<ISurface> CreateDashSurface(int32_t width, int32_t height,
                                                      const CTextSurfaceProperty& property);
};

}  // namespace textsurface
