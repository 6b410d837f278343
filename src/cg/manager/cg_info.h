// The small record that describes a CG without its pixels: size, bit depth,
// the name it carries, its kind, the margins of a padded CG and the display
// scale of a cut-out CG. The parts engine sizes and places its CG sprites
// from these.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "foundation/surface.h"

class ICGInfo : public IInterface {
public:
    // 0 plain, 1 difference (DCF), 2 padded (PCF), 3 cut-out (CCR).
    virtual int32_t GetKind() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetBitDepth() = 0;
    // Owned by the record.
    virtual const char* GetName() = 0;
    virtual int32_t GetTopMargin() = 0;
    virtual int32_t GetBottomMargin() = 0;
    virtual int32_t GetLeftMargin() = 0;
    virtual int32_t GetRightMargin() = 0;
    // Percentages.
    virtual int32_t GetScaleX() = 0;
    virtual int32_t GetScaleY() = 0;

protected:
    ~ICGInfo() = default;
};

namespace cgmanager {

enum ECGKind : int32_t {
    kCGKindPlain = 0,
    kCGKindDifference = 1,
    kCGKindPadded = 2,
    kCGKindCutOut = 3,
};

// What the four records share; each record only chooses its kind and which
// fields its constructor fills.
class CCGInfoRecord : public common::SuicideRefCounter<ICGInfo> {
public:
    int32_t GetKind() override { return m_kind; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitDepth() override { return m_bitDepth; }
    const char* GetName() override { return m_name.c_str(); }
    int32_t GetTopMargin() override { return m_top; }
    int32_t GetBottomMargin() override { return m_bottom; }
    int32_t GetLeftMargin() override { return m_left; }
    int32_t GetRightMargin() override { return m_right; }
    int32_t GetScaleX() override { return m_scaleX; }
    int32_t GetScaleY() override { return m_scaleY; }

protected:
    CCGInfoRecord(int32_t kind, int32_t width, int32_t height, int32_t bitDepth, std::string name)
        : m_kind(kind), m_width(width), m_height(height), m_bitDepth(bitDepth), m_name(std::move(name)) {}

    int32_t m_kind;
    int32_t m_width;
    int32_t m_height;
    int32_t m_bitDepth;
    std::string m_name;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
    int32_t m_scaleX = 100;
    int32_t m_scaleY = 100;
};

// A plain picture, named by its own name.
class CCGInfo final : public CCGInfoRecord {
public:
    CCGInfo(int32_t width, int32_t height, int32_t bitDepth, std::string name)
        : CCGInfoRecord(kCGKindPlain, width, height, bitDepth, std::move(name)) {}
};

// A difference picture, named by its base CG.
class CDCFInfo final : public CCGInfoRecord {
public:
    CDCFInfo(int32_t width, int32_t height, int32_t bitDepth, std::string baseName)
        : CCGInfoRecord(kCGKindDifference, width, height, bitDepth, std::move(baseName)) {}
};

// A padded picture: width and height include the margins, the surface holds
// only the area inside them.
class CPCFInfo final : public CCGInfoRecord {
public:
    CPCFInfo(int32_t width, int32_t height, int32_t bitDepth, std::string name, int32_t left, int32_t top,
             int32_t right, int32_t bottom)
        : CCGInfoRecord(kCGKindPadded, width, height, bitDepth, std::move(name)) {
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
    }
};

// A rectangle cut out of a source CG, shown at its own scale.
class CCCRInfo final : public CCGInfoRecord {
public:
    CCCRInfo(int32_t width, int32_t height, int32_t bitDepth, std::string sourceName, int32_t scaleX,
             int32_t scaleY)
        : CCGInfoRecord(kCGKindCutOut, width, height, bitDepth, std::move(sourceName)) {
        m_scaleX = scaleX;
        m_scaleY = scaleY;
    }
};

// The plain record of a decoded picture.
common::CInterfacePtr<ICGInfo> MakePlainInfo(ISurface* surface, const std::string& name);

}  // namespace cgmanager

// Whole pixels from the source to the destination through the process-wide
// pixel operations (clipped against both surfaces); nothing when there are
// none.
void GraphCopy(ISurface* destination, int32_t x, int32_t y, ISurface* source, int32_t sourceX, int32_t sourceY,
               int32_t width, int32_t height);
