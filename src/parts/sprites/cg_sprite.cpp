#include "parts/sprites/cg_sprite.h"

#include <algorithm>
#include <utility>

#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/draw_state.h"
#include "parts/core/frame_update.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"
#include "parts/sprites/parts_sprite_texts.h"
#include "parts/sprites/text_line_sprite.h"

namespace partsengine {

namespace {

// From this data version on the transform mode is one byte.
constexpr int32_t kByteModeVersion = 39;
constexpr int32_t kLastTransformMode = 2;

bool IsTransformMode(int32_t mode) { return mode >= 0 && mode <= kLastTransformMode; }

// What a picture of that mode makes beside the CG it shows, from the CG's
// information before it is loaded: a mirror copies the CG, a copy for each
// picture that names it, while the CG itself is the game's, shared. A
// picture shown as it is, or a CG not found, charges nothing (the CG is
// looked up only for a mirror).
int64_t MirroredPictureCharge(const std::string& name, int32_t mode, common::CSize& size) {
    size = common::CSize();
    if ((mode != 1 && mode != 2) || name.empty()) return 0;
    const common::CInterfacePtr<ICGInfo> info = cgmanager::GetCGInfo(name);
    if (!info.IsValid()) return 0;
    size = common::CSize(info->GetWidth(), info->GetHeight());
    return SaturatingCharge(int64_t(size.width) * size.height, kMirroredPictureChargePerPixel);
}

// Charges a mirror's copy before it is made; past the scope's limit false,
// with a line naming the CG and its size.
bool ChargeMirroredPicture(const std::string& name, int32_t mode, const char* what, const char* made) {
    common::CSize size;
    const int64_t charge = MirroredPictureCharge(name, mode, size);
    if (charge == 0 || ChargeState(charge)) return true;
    WriteLogString(common::Format("CG sprite %s: a mirrored copy of %s, %d x %d, refused: past what the %s may make",
                                  what, name, size.width, size.height, made));
    return false;
}

// Charges the CG the picture shows, once a load, and a mirror's copy of it
// before either is made; past the scope's limit false, with a line naming
// the CG.
bool ChargePicture(const std::string& name, int32_t mode, const char* what, const char* made) {
    return ChargeShownCG(name, "CG sprite", what, made) && ChargeMirroredPicture(name, mode, what, made);
}

}  // namespace

bool CCGSprite::CGExists(const std::string& name) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    if (manager && manager->IsExist(name)) return true;
    // Told once a name: a script may set it at every frame.
    if (!manager || manager->IsFirstLoadFailure(name, cgmanager::ECGFailure::NotFound))
        WriteLogString(common::Format(SpriteText(ESpriteText::CGNotFound), name));
    return false;
}

bool CCGSprite::SetCG(const std::string& name, int32_t mode) {
    if (!IsTransformMode(mode)) return false;
    if (name == m_name && mode == m_mode) return true;
    if (name.empty()) {
        m_surface.Release();
    } else {
        if (!CGExists(name)) return false;
        CSpriteSurface::SInstalled previous = m_surface.KeepInstalled();
        if (!m_surface.LoadCGWithTransform(name, mode)) {
            // A load that failed changed nothing; a mirror that failed left
            // the new CG unmirrored.
            m_surface.RestoreInstalled(std::move(previous));
            return false;
        }
    }
    m_name = name;
    m_mode = uint8_t(mode);
    m_dirty = true;
    MarkSpriteChanged();
    return true;
}

bool CCGSprite::SetCGAsync(const std::string& name) {
    if (name == m_name && m_mode == 0) return true;
    if (name.empty()) {
        m_surface.Release();
    } else {
        if (!CGExists(name)) return false;
        if (!m_surface.LoadCGAsync(name)) return false;
    }
    m_name = name;
    m_mode = 0;
    m_dirty = true;
    MarkSpriteChanged();
    return true;
}

void CCGSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x < 0 || y < 0 || width < 0 || height < 0) return;
    m_area = common::CRect(x, y, width, height);
    m_dirty = true;
    MarkSpriteChanged();
}

void CCGSprite::Draw(SDrawState& state) {
    if (!m_surface.sprite) return;
    state.AreaX = m_area.pos.x;
    state.AreaY = m_area.pos.y;
    state.AreaWidth = m_area.size.width;
    state.AreaHeight = m_area.size.height;
    m_surface.Draw(state);
}

void CCGSprite::DrawShown(const SDrawState& state, bool visible) {
    // The surface reads the area only as its window.
    if (m_surface.sprite) m_surface.Draw(state, m_area, visible);
}

void CCGSprite::SetMipmap(bool on) {
    dalvet::CSprite* sprite = m_surface.sprite.get();
    const uint8_t mipMap = on ? 1 : 0;
    if (sprite && sprite->MipMap() != mipMap) sprite->SetMipMap(mipMap);
}

bool CCGSprite::HitTest(int32_t x, int32_t y, const SDrawState& state, bool pixelTest) {
    // Placed as Draw places it, with the surface area as the window, without
    // a copy of the state.
    m_surface.Draw(state, m_area);
    return m_surface.HitTest(x, y, pixelTest);
}

int32_t CCGSprite::GetWidth() {
    const int32_t w = m_surface.GetWidth();
    if (m_area.size.width <= 0 || m_area.size.height <= 0) return w;
    const int32_t x0 = std::max(m_area.pos.x, 0);
    return int64_t(x0) + m_area.size.width > w ? int32_t(int64_t(w) - x0) : m_area.size.width;
}

int32_t CCGSprite::GetHeight() {
    const int32_t h = m_surface.GetHeight();
    if (m_area.size.width <= 0 || m_area.size.height <= 0) return h;
    const int32_t y0 = std::max(m_area.pos.y, 0);
    return int64_t(y0) + m_area.size.height > h ? int32_t(int64_t(h) - y0) : m_area.size.height;
}

void CCGSprite::SuspendTexture() { m_surface.SuspendTexture(); }

void CCGSprite::ResumeTexture() { m_surface.ResumeTexture(); }

void CCGSprite::StartLoad(bool suspended) {
    if (suspended)
        SuspendTexture();
    else
        ResumeTexture();
}

bool CCGSprite::Save(fileimage::CFileImageMaker& maker) {
    // The writer counts what loading the record will charge.
    if (IsStateCharging()) {
        common::CSize size;
        (void)ChargeShownCG(m_name);
        (void)ChargeState(MirroredPictureCharge(m_name, m_mode, size));
    }
    maker.WriteString(m_name);
    maker.WriteUInt8(m_mode);
    maker.WriteInt32(m_area.pos.x);
    maker.WriteInt32(m_area.pos.y);
    maker.WriteInt32(m_area.size.width);
    maker.WriteInt32(m_area.size.height);
    return true;
}

bool CCGSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool suspended) {
    StartLoad(suspended);
    std::string name;
    if (!reader.ReadString(name)) return false;
    int32_t mode = 0;
    if (dataVersion < kByteModeVersion) {
        int32_t stored = 0;
        if (!reader.ReadInt32(stored)) return false;
        mode = stored & 0xFF;
    } else {
        uint8_t stored = 0;
        if (!reader.ReadUInt8(stored)) return false;
        mode = stored;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!reader.ReadInt32(x) || !reader.ReadInt32(y) || !reader.ReadInt32(w) || !reader.ReadInt32(h)) return false;
    // A GUI state load charges the CG and a mirror's copy of it before they
    // are made: a record of a few dozen bytes names a CG of any size.
    if (!ChargePicture(name, mode, "record", "image")) return false;
    if (!SetCG(name, mode)) return false;
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0) m_area = common::CRect(x, y, w, h);
    m_dirty = true;
    MarkSpriteChanged();
    return true;
}

bool CCGSprite::DumpText(const std::string& prefix, std::string& out) {
    const SDumpWriter writer{&prefix, &out};
    writer.WriteLine(SpriteText(ESpriteText::CGNameKey) + " = \"" + EscapeDumpText(m_name) + "\"");
    writer.WriteLine(SpriteText(ESpriteText::TransformKey) + common::Format(" = %d", int32_t(m_mode)));
    writer.WriteLine(SpriteText(ESpriteText::SurfaceAreaKey) +
                     common::Format(" = [%d, %d, %d, %d]", m_area.pos.x, m_area.pos.y, m_area.size.width,
                                    m_area.size.height));
    return true;
}

bool CCGSprite::LoadEX(int32_t, const common::CEXTreeReader& tree, bool suspended) {
    StartLoad(suspended);
    const int32_t mode = tree.GetInt(SpriteText(ESpriteText::TransformKey).c_str(), 0);
    const std::string name = tree.GetString(SpriteText(ESpriteText::CGNameKey).c_str(), std::string());
    // A script's build of a template charges the CG and a mirror's copy of
    // it before they are made.
    if (IsTemplateBuildCharging() && !ChargePicture(name, mode, "data", "template")) return false;
    // A CG that cannot be shown does not stop the reading.
    (void)SetCG(name, mode);
    const common::CEXArrayReader area(tree.GetArray(SpriteText(ESpriteText::SurfaceAreaKey).c_str()));
    if (!area.Get()) {
        m_area = common::CRect();
    } else {
        const int32_t x = area.GetInt(0, 0), y = area.GetInt(1, 0), w = area.GetInt(2, 0), h = area.GetInt(3, 0);
        if (x >= 0 && y >= 0 && w >= 0 && h >= 0) m_area = common::CRect(x, y, w, h);
    }
    m_dirty = true;
    MarkSpriteChanged();
    return true;
}

void CCGSprite::CollectSprites(std::vector<dalvet::CSprite*>& list) { list.push_back(m_surface.sprite.get()); }

}  // namespace partsengine
