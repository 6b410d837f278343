/*
 * Keeps a list of drawing steps and turns it into a picture, on the spot or on a worker. The
 * builders change only the list; Build and BuildAsync both go through StartBuild, which drops the
 * old surface, and then install what the construction service returns. Load and LoadEX refill the
 * list from a binary record or an EX tree, refuse steps past the limits, build on the spot and
 * then set the shown area. Save writes the list before the area, and Load must read them in that
 * same order. A new build or a changed area sets m_dirty.
 */
#include "parts/sprites/construction_sprite.h"

#include <iterator>

#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/construction_service.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/game_texts.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/construction_limits.h"
#include "parts/sprites/construction_step_record.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/text_sprite.h"

namespace partsengine {

namespace {

enum class EConstructionKey { StepList, StepHeading, Count };

// The table is built once, on the first call. Its entries must follow the order of the enum: the
// static_assert catches a wrong number of entries but not two that are swapped. LoadEX looks the
// step list up by the same text that DumpText writes, so a changed text affects both.
const std::string& ConstructionKey(EConstructionKey id) {
    static const char* const utf8[] = {"手順列表", "*\t手順%d"};
    static_assert(std::size(utf8) == size_t(EConstructionKey::Count));
    static const CGameTexts<size_t(EConstructionKey::Count)> texts(utf8);
    return texts[size_t(id)];
}

// Without a CG manager no name counts as known, so the two CG builders refuse it instead of adding
// a step.
bool CGKnown(const std::string& name) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->IsExist(name);
}

}  // namespace

// ---- the sprite operations

common::CRect CConstructionSprite::ShownRect() const {
    return ClipSurfaceArea(m_surface.GetWidth(), m_surface.GetHeight(), m_area);
}

void CConstructionSprite::Draw(SDrawState& state) {
    if (!m_surface.sprite) return;
    // The area goes out as it was set, not clipped through ShownRect. These four fields of the
    // caller's state are overwritten and not put back.
    state.AreaX = m_area.pos.x;
    state.AreaY = m_area.pos.y;
    state.AreaWidth = m_area.size.width;
    state.AreaHeight = m_area.size.height;
    m_surface.Draw(state);
}

void CConstructionSprite::SetMipmap(bool on) {
    if (m_surface.sprite) m_surface.sprite->SetMipMap(on ? 1 : 0);
}

bool CConstructionSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    // Draw overwrites the area fields of the state it is given, so it gets a copy and the caller's
    // state stays as it was.
    SDrawState placed = state;
    Draw(placed);
    return m_surface.HitTest(x, y, pixelTest);
}

int32_t CConstructionSprite::GetWidth() { return ShownRect().size.width; }
int32_t CConstructionSprite::GetHeight() { return ShownRect().size.height; }

void CConstructionSprite::SuspendTexture() { m_surface.SuspendTexture(); }

void CConstructionSprite::ResumeTexture() { m_surface.ResumeTexture(); }

void CConstructionSprite::StartLoad(bool suspended) {
    if (suspended)
        SuspendTexture();
    else
        ResumeTexture();
}

void CConstructionSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) {
    // The list only borrows the pointer, which m_surface goes on holding; the entry is null while
    // the surface has no sprite.
    list.push_back(m_surface.sprite.get());
}

// ---- the list, the area and the builds

CConstructionProcess CConstructionSprite::GetProcess(int32_t index) const {
    if (index < 0 || index >= m_steps.GetCount()) return CConstructionProcess();
    return m_steps.Get(index);
}

void CConstructionSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    // One negative value refuses the whole call, and the area set before stays in force.
    if (x < 0 || y < 0 || width < 0 || height < 0) return;
    const common::CRect area(x, y, width, height);
    if (area == m_area) return;
    MarkSpriteChanged();
    m_area = area;
    m_dirty = true;
}

// First half of both kinds of build. The old picture goes before it is known whether a new one can
// be made, so a sprite without a service, or whose service returns no surface, ends up showing
// nothing rather than the old picture.
bool CConstructionSprite::StartBuild() {
    MarkSpriteChanged();
    m_surface.Release();
    m_dirty = true;
    return !m_steps.IsEmpty();
}

bool CConstructionSprite::Build() {
    m_builtAsync = false;
    if (!StartBuild()) return true;
    if (!m_service) return false;
    // Two failures are told apart: with no surface the method returns at once and installs
    // nothing, while a surface that comes back with this flag set is still installed and only the
    // result reports the failure.
    bool failed = false;
    const common::CInterfacePtr<ISurface> built = m_service->ExecuteConstruction(m_steps, failed);
    if (!built.IsValid()) return false;
    m_surface.SetSurface(built.Get());
    return !failed;
}

bool CConstructionSprite::BuildAsync() {
    m_builtAsync = true;
    if (!StartBuild()) return true;
    if (!m_service) return false;
    const common::CInterfacePtr<ISurface> pending = m_service->CreateConstructionThreadSurface(m_steps);
    if (!pending.IsValid()) return false;
    // The worker may still be filling this surface when it is installed, so true means that the
    // build was accepted, not that the picture is complete.
    m_surface.SetSurface(pending.Get());
    return true;
}

// ---- builders

bool CConstructionSprite::AddCreateSurface(int32_t width, int32_t height) {
    m_steps.Clear();
    CConstructionProcess step;
    step.command = 0;
    step.dest.w = width;
    step.dest.h = height;
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddCreatePixelOnlySurface(int32_t width, int32_t height) {
    m_steps.Clear();
    CConstructionProcess step;
    step.command = 1;
    step.dest.w = width;
    step.dest.h = height;
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddCreateCGSurface(const std::string& name) {
    // The list is cleared before the name is checked, so a refused name also throws away the steps
    // that were there. AddCGPartialCopy leaves them alone.
    m_steps.Clear();
    if (!CGKnown(name)) return false;
    CConstructionProcess step;
    step.command = 2;
    step.cgName = name;
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddFill(int32_t, int32_t, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b,
                                  bool) {
    CConstructionProcess step;
    step.command = 3;
    step.dest.w = width;
    step.dest.h = height;
    step.color1.r = r;
    step.color1.g = g;
    step.color1.b = b;
    step.whole = false;
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddBlendFill(int32_t, int32_t, int32_t width, int32_t height, int32_t r, int32_t g,
                                       int32_t b, int32_t, bool) {
    CConstructionProcess step;
    // A call with (10, 20, 100, 50, 255, 0, 0, 128, true) passes on (0, 0, 100, 50, 255, 0, 0,
    // 255, false): only the size and the colour come from the caller.
    step.SetBlendFill(0, 0, width, height, r, g, b, 255, false);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddAlphaFill(int32_t, int32_t, int32_t width, int32_t height, int32_t, bool) {
    CConstructionProcess step;
    step.SetAlphaFill(0, 0, width, height, 0, false);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddFillWithAlpha(int32_t, int32_t, int32_t width, int32_t height, int32_t r, int32_t g,
                                           int32_t b, int32_t a, bool) {
    CConstructionProcess step;
    step.SetFillWithAlpha(0, 0, width, height, r, g, b, a, false);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddGradation(int32_t, int32_t, int32_t width, int32_t height, int32_t r, int32_t g,
                                       int32_t b, int32_t r2, int32_t g2, int32_t b2, bool) {
    CConstructionProcess step;
    step.SetGradation(0, 0, width, height, r, g, b, r2, g2, b2, false);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddDrawRectPixel(int32_t x, int32_t y, int32_t width, int32_t height, int32_t r, int32_t g,
                                           int32_t b) {
    CConstructionProcess step;
    step.SetDrawRectPixel(x, y, width, height, r, g, b, 1, false, 0);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddCGPartialCopy(const std::string& name, int32_t, int32_t, int32_t width, int32_t height,
                                           int32_t, int32_t, int32_t sw, int32_t sh, int32_t) {
    if (!CGKnown(name)) return false;
    CConstructionProcess step;
    // With a target at (5, 6) sized 64 by 32 and a source at (8, 8) sized 32 by 16, the step gets
    // the target (0, 0, 64, 32) and the source (0, 0, 32, 16). The interpolation is 1 whatever the
    // caller passes.
    step.SetCGPartialCopy(name, 0, 0, width, height, 0, 0, sw, sh, 1);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddDrawLinePixelAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g,
                                                int32_t b, int32_t) {
    CConstructionProcess step;
    step.SetDrawLinePixelAlpha(x, y, x2, y2, r, g, b, 255, 1, false, 0);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddAlphaGradationVertical(int32_t, int32_t y, int32_t width, int32_t height, int32_t a,
                                                    int32_t a2, bool) {
    CConstructionProcess step;
    // The vertical form keeps y and drops x; AddAlphaGradationHorizontal keeps x and drops y.
    step.SetAlphaGradationVertical(0, y, width, height, a, a2, false);
    m_steps.Add(step);
    return true;
}

bool CConstructionSprite::AddAlphaGradationHorizontal(int32_t x, int32_t, int32_t width, int32_t height, int32_t a,
                                                      int32_t a2, bool) {
    CConstructionProcess step;
    step.SetAlphaGradationHorizontal(x, 0, width, height, a, a2, false);
    m_steps.Add(step);
    return true;
}

// ---- records

bool CConstructionSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) (void)ChargeState(ConstructionListWork(m_steps) * kConstructionChargePerUnit);
    // The result of the charge above is dropped, so the record is written in full even when the
    // charge is refused.
    maker.WriteInt32(m_steps.GetCount());
    for (int32_t i = 0; i < m_steps.GetCount(); ++i) WriteConstructionStep(maker, m_steps.Get(i));
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    return true;
}

bool CConstructionSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) {
    StartLoad(suspended);
    m_steps.Clear();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Only the upper end is checked. A count of zero or below runs the loop no times, leaves the
    // list empty and goes on to the area.
    if (count > kMaxConstructionSteps) {
        WriteLogString(common::Format("construction sprite record: %d steps refused (at most %d)", count,
                                      kMaxConstructionSteps));
        return false;
    }
    // One step at a time: a count larger than the record runs out of bytes
    // before it can make the list large.
    for (int32_t i = 0; i < count; ++i) {
        CConstructionProcess step;
        if (!ReadConstructionStep(dataVersion, reader, step)) return false;
        if (std::string why; !ConstructionStepFits(step, &why)) {
            WriteLogString(common::Format("construction sprite record: step %d refused: %s", i + 1, why.c_str()));
            return false;
        }
        m_steps.Add(step);
    }
    // Read here but applied after the build, so a record that ends within its area never reaches
    // the costly part.
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) || !reader.ReadInt32(h)) return false;
    // A GUI state load holds the builds of all its parts together: one part
    // at the largest surface costs more than the image may make.
    if (const int64_t work = ConstructionListWork(m_steps); !ChargeState(work * kConstructionChargePerUnit)) {
        WriteLogString(common::Format("construction sprite record: its build (%lld units of work) refused: past what "
                                      "the image may make",
                                      static_cast<long long>(work)));
        // Emptied so that a later Build or Save does not pick up the refused steps.
        m_steps.Clear();
        return false;
    }
    (void)Build();
    // The result of Build is dropped: a record that was read in full loads successfully even if
    // its picture could not be made. An area with a negative value is refused here, and the one
    // from before the load stays.
    SetSurfaceArea(x, y, w, h);
    return true;
}

bool CConstructionSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(ConstructionKey(EConstructionKey::StepList));
    // The heading text brings one star and tab of its own, so the lines inside a step need two to
    // sit one level deeper.
    const std::string stepPrefix = prefix + "*\t*\t";
    const SDumpWriter stepWriter{&stepPrefix, &out};
    for (int32_t i = 0; i < m_steps.GetCount(); ++i) {
        writer.WriteLine(common::Format(ConstructionKey(EConstructionKey::StepHeading), i + 1));
        m_steps.Get(i).DumpText(stepWriter);
    }
    writer.WriteLine(SpriteText(ESpriteText::SurfaceAreaKey) +
                     common::Format(" = [%d, %d, %d, %d]", m_area.pos.x, m_area.pos.y, m_area.size.width,
                                    m_area.size.height));
    return true;
}

bool CConstructionSprite::LoadEX(int32_t componentVersion, const common::CEXTreeReader& tree, bool suspended) {
    StartLoad(suspended);
    m_steps.Clear();
    const common::CEXTreeReader list(tree.Find(ConstructionKey(EConstructionKey::StepList).c_str()));
    if (IEXTreeReader* reader = list.Get()) {
        const int count = reader->GetTreeCount();
        for (int n = 0; n < count; ++n) {
            const common::CEXTreeReader child(list.Find(list.GetTreeName(n).c_str()));
            CConstructionProcess step;
            step.ReadEX(componentVersion, child);
            std::string why;
            if (n >= kMaxConstructionSteps) {
                why = common::Format("more than %d steps", kMaxConstructionSteps);
            } else if (ConstructionStepFits(step, &why)) {
                m_steps.Add(step);
                continue;
            }
            // Nothing is built from a list cut short.
            WriteLogString(common::Format("construction sprite data: step %d refused: %s", n + 1, why.c_str()));
            // A refused step does not fail the load: the list is emptied, Build then has nothing
            // to draw and the area is still read. Only a refused charge below returns false.
            m_steps.Clear();
            break;
        }
    }
    // A script's build of a template holds its parts' builds together, as a
    // GUI state load does.
    if (const int64_t work = ConstructionListWork(m_steps);
        IsTemplateBuildCharging() && !ChargeState(work * kConstructionChargePerUnit)) {
        WriteLogString(common::Format("construction sprite data: its build (%lld units of work) refused: past what "
                                      "the template may make",
                                      static_cast<long long>(work)));
        m_steps.Clear();
        return false;
    }
    (void)Build();
    const common::CEXArrayReader area(tree.GetArray(SpriteText(ESpriteText::SurfaceAreaKey).c_str()));
    if (!area.Get()) {
        // Without an area in the tree the default replaces the earlier one, whereas a refused area
        // would leave it in place. StartBuild has already marked the sprite as changed during this
        // call.
        m_area = common::CRect();
        m_dirty = true;
    } else {
        SetSurfaceArea(area.GetInt(0, 0), area.GetInt(1, 0), area.GetInt(2, 0), area.GetInt(3, 0));
    }
    return true;
}

}  // namespace partsengine
