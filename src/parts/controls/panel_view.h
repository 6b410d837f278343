// The panel (component type 14): a rectangle of one colour and alpha whose
// edges may fade out in bands. Its one child, a parts view, shows a picture
// built from construction steps whenever the model changes. The component
// core masks the components that name a panel as their alpha clipper with
// that picture, and forms build their frames out of panels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "parts/controls/control_view.h"

namespace common {
class CEXTreeReader;
}
namespace dalvet {
class CSprite;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIPanelModel {
public:
    CGUIPanelModel() = default;
    virtual ~CGUIPanelModel() = default;

    // Each stores and sets changed only on a difference; sizes and colours
    // are taken as they come.
    void SetSize(int32_t w, int32_t h);
    void SetColor(int32_t r, int32_t g, int32_t b, int32_t a);
    // A band below 1 is stored as 0.
    void SetGradationTop(int32_t n) { SetBand(gradationTop, n); }
    void SetGradationBottom(int32_t n) { SetBand(gradationBottom, n); }
    void SetGradationLeft(int32_t n) { SetBand(gradationLeft, n); }
    void SetGradationRight(int32_t n) { SetBand(gradationRight, n); }

    // Ten int32: size, colour R G B A, bands top, bottom, left, right.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // The same at every version; false at the first short read, with what
    // was read kept.
    bool Load(fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0: a panel without a colour is clear black.
    bool ReadEX(const common::CEXTreeReader& tree);

    int32_t width = 200;
    int32_t height = 200;
    int32_t color[4] = {220, 220, 220, 255};
    int32_t gradationTop = 0;
    int32_t gradationBottom = 0;
    int32_t gradationLeft = 0;
    int32_t gradationRight = 0;
    bool changed = true;

private:
    void SetBand(int32_t& band, int32_t n);
};

class CGUIPanelView final : public CGUIControlView {
public:
    explicit CGUIPanelView(CGUIComponent& owner);
    ~CGUIPanelView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = m_model.width;
        height = m_model.height;
    }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    // The picture's 2D sprite; empty before the first build.
    std::shared_ptr<dalvet::CSprite> GetSurface();
    CGUIPanelModel& Model() { return m_model; }
    CGUIComponent& Picture() const { return *m_picture; }
    // The picture built again; a panel without area keeps the old one.
    void Rebuild();

private:
    void Place();

    CGUIComponent* m_picture;
    CGUIPanelModel m_model;
};

// Fills the view factory's type 14 with the panel.
void RegisterPanelView();

}  // namespace partsengine
