// The layout box (component type 8): it draws nothing and places the
// children of its own component one after another, in columns (type 1) or
// rows (type 2), wrapping into further columns or rows past a wrap extent,
// with inner padding, the children's margins, and an alignment that picks
// the corner or edge the flow starts from; type 0 only shifts the children
// by the box's origin. Its size is what it holds. Inside the engine's frame
// update that size is worked out once per drawing pass.
#pragma once

#include <cstdint>
#include <string>

#include "parts/controls/control_view.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUILayoutBoxModel {
public:
    CGUILayoutBoxModel() = default;
    virtual ~CGUILayoutBoxModel() = default;

    // The stored alignment, with the positions that make no sense across
    // the flow (and, when wrapping, along it) taken as 1.
    int32_t GetEffectiveAlignment() const;

    bool Save(fileimage::CFileImageMaker& maker) const;
    // Below data version 39 the type and the alignment are int32 of which
    // the low byte counts; flags hold only for 1. False at the first short
    // read.
    bool Load(int32_t version, fileimage::CFileImageAnalyser& reader);
    bool DumpText(const std::string& indent, std::string& out) const;
    // Missing values read as 0; the rate flag only from EX data version 5.
    bool ReadEX(const common::CEXTreeReader& tree, int32_t exVersion);

    uint8_t type = 1;
    bool wrap = false;
    float wrapSize = 200.0f;
    bool wrapIsRate = false;
    uint8_t alignment = 1;
    // Top, bottom, left, right.
    int32_t padding[4] = {};
    bool changed = true;
};

class CGUILayoutBoxView final : public CGUIControlView {
public:
    explicit CGUILayoutBoxView(CGUIComponent& owner);
    ~CGUILayoutBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The content size, (0, 0) when either side is below 1.
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    // A new drawing pass: the size is worked out again.
    void CollectParts(std::vector<CLLParts*>&, bool) override { m_recompute = true; }
    void CollectInputTargets(std::vector<CPartsController*>&, std::vector<CPartsController*>&, bool) override {}
    bool HitTest(int32_t, int32_t, bool) override { return false; }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    int32_t GetEffectiveAlignment() const { return m_model.GetEffectiveAlignment(); }
    // The wrap size in view pixels; with the rate flag the size is a share
    // of the view's height (type 1) or width (otherwise).
    float GetWrapPixels() const;
    // Stores the flag and the size (as a share with the rate flag, unless
    // the view has no size yet); changed when either differs.
    void SetWrapPixels(float pixels, bool wrap);
    // Places the children; the flag says whether a message-window link
    // shows its component.
    void Layout(bool messageWindowShown);

    CGUILayoutBoxModel& Model() { return m_model; }
    // Sizes worked out by every box of the process, so tests can show that
    // nested boxes work out each size once.
    static uint64_t SizeComputations();

private:
    IEventSender* PassedSender(IEventSender*) override { return nullptr; }
    // The view dimension a wrap rate is a share of.
    float RateDimension() const;
    float WrapExtent() const;
    void ComputeSize();

    CGUILayoutBoxModel m_model;
    bool m_recompute = true;
    // A size asked too deep inside others was logged once.
    bool m_nestingReported = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Fills the view factory's type 8 with the layout box.
void RegisterLayoutBoxView();

}  // namespace partsengine
