// Sprite kind 26: a picture built by replaying a list of drawing steps
// through the engine's construction service instead of loading a file. The
// list is the sprite's saved state; loading a record or an EX definition
// builds the picture again. Builders append the steps that the control views
// draw their pictures with; every other step comes in through the list.
//
// Main thread only; a build on the worker works on its own copy of the list.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/interface.h"
#include "foundation/values.h"
#include "parts/sprites/construction_process.h"
#include "parts/sprites/parts_sprite.h"
#include "parts/sprites/sprite_surface.h"

namespace partsengine {

class CLLParts;
class IConstructionService;

inline constexpr int32_t kConstructionSpriteKind = 26;

// A procedure that appends the steps of one state's picture to a part (the
// control views' painters implement it).
class IAddConstructionPartsProcess {
public:
    virtual void AddProcess(CLLParts& parts, int32_t width, int32_t height, int32_t state) = 0;
    virtual bool IsChanged() = 0;
    virtual ~IAddConstructionPartsProcess() = default;
};

class CConstructionSprite final : public common::SuicideRefCounter<CSprite> {
public:
    // The service is the engine's and outlives the sprite; null builds
    // nothing.
    explicit CConstructionSprite(IConstructionService* service) : m_service(service) {}
    ~CConstructionSprite() override = default;
    CConstructionSprite(const CConstructionSprite&) = delete;
    CConstructionSprite& operator=(const CConstructionSprite&) = delete;

    int32_t GetKind() override { return kConstructionSpriteKind; }
    // Built on the spot, it shows the same until it is built again; a build
    // on the construction thread fills in on its own.
    bool IsSteady() override { return !m_builtAsync; }
    bool IsDirty() override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Update() override { m_surface.AddToDrawList(); }
    void Draw(SDrawState& state) override;
    void SetMipmap(bool on) override;
    bool HasSprite() override { return m_surface.sprite != nullptr; }
    bool HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) override;
    // Of the part of the built surface that the area leaves.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void SuspendTexture() override;
    void ResumeTexture() override;
    void Advance(int32_t) override {}
    void Restart() override {}
    bool Save(fileimage::CFileImageMaker& maker) override;
    // A record cut short keeps the steps read so far and builds nothing.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) override;
    bool DumpText(const std::string& prefix, std::string& out) override;
    bool LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) override;
    void CollectSprites(std::vector<dalvet::CSprite*>& list) override;

    // ---- the step list; nothing shows until the next build
    void ClearProcesses() { m_steps.Clear(); }
    CConstructionProcessList& GetProcessList() { return m_steps; }
    int32_t GetProcessCount() const { return m_steps.GetCount(); }
    // A default step (command -1) outside the list.
    CConstructionProcess GetProcess(int32_t index) const;

    // Refused when any value is negative; (0, 0, 0, 0) shows the whole.
    void SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height);
    const common::CRect& GetSurfaceArea() const { return m_area; }

    // Releases the old picture first. True for an empty list (nothing then
    // shows); false when nothing was built or a step failed (what the steps
    // before it drew still shows).
    bool Build();
    // Installs a surface that the worker fills; false when the worker cannot
    // take the build.
    bool BuildAsync();

    // ---- builders. The three surface builders start the list afresh; the
    // others append. Where a builder ignores a parameter it always has (the
    // fills and gradations draw from the left or top edge, the blend fill is
    // opaque, the alpha fill clears), saved lists depend on it.
    bool AddCreateSurface(int32_t width, int32_t height);
    bool AddCreatePixelOnlySurface(int32_t width, int32_t height);
    // A CG the CG manager does not know leaves the list empty.
    bool AddCreateCGSurface(const std::string& name);
    bool AddFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b,
                 bool wholeSurface);
    bool AddBlendFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a,
                      bool wholeSurface);
    bool AddAlphaFill(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a, bool wholeSurface);
    bool AddFillWithAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b,
                          int32_t a, bool wholeSurface);
    bool AddGradation(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t r2,
                      int32_t g2, int32_t b2, bool wholeSurface);
    bool AddDrawRectPixel(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
    // False, with nothing appended, for a CG the CG manager does not know.
    bool AddCGPartialCopy(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, int32_t interpolation);
    bool AddDrawLinePixelAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b,
                               int32_t a);
    bool AddAlphaGradationVertical(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a, int32_t a2,
                                   bool wholeSurface);
    bool AddAlphaGradationHorizontal(int32_t x, int32_t y, int32_t width, int32_t height, int32_t a, int32_t a2,
                                     bool wholeSurface);

    CSpriteSurface& Surface() { return m_surface; }

private:
    common::CRect ShownRect() const;
    void StartLoad(bool suspended);
    // Releases the picture; false when the list is empty (nothing to build).
    bool StartBuild();

    IConstructionService* m_service;
    CSpriteSurface m_surface;
    CConstructionProcessList m_steps;
    common::CRect m_area;
    bool m_dirty = true;
    bool m_builtAsync = false;
};

}  // namespace partsengine
