// The combo box (component type 6): a closed box showing the current text,
// a drop-down button at its right end and a list box that opens below the
// box, or above it when the screen has no room below. Clicks on the box or
// the button open and close the list, the Up and Down keys open it and move
// its cursor, Enter chooses the cursor's item and Escape closes it; the
// wheel over a closed box steps the selection. Every choice reaches the
// owner as Selected after the model took the index and the item's text.
//
// The list box child shows the model's list settings from every update on;
// its items are copied from the model only when the model is loaded, and
// the script's item operations keep both lists in step themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parts/controls/combo_box_model.h"
#include "parts/controls/control_view.h"
#include "parts/controls/plain_cg.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageAnalyser;
}

namespace partsengine {

class CGUIListBoxView;

class CGUIComboBoxView final : public CGUIControlView {
public:
    explicit CGUIComboBoxView(CGUIComponent& owner);
    ~CGUIComboBoxView() override = default;

    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    void GetSize(int32_t& width, int32_t& height, int32_t) override {
        width = m_model.width;
        height = m_model.height;
    }
    // Closes the list.
    void EndTextInput() override;
    // The list always collects into the second list.
    void CollectInputTargets(std::vector<CPartsController*>& list, std::vector<CPartsController*>& secondList,
                             bool second) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    // The face, and the list's with its rows.
    int64_t DrawCharge() override;
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    // A load or an EX read raises no Created; on success the list takes the
    // model's settings, items and selection, and the box keeps the text read.
    // The image has one layout whatever the data version.
    bool LoadModel(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);
    bool ReadModelEX(const common::CEXTreeReader& tree);
    // The list's settings, items and selection from the model; the model's
    // text stays.
    void ApplyModelToList();
    // Empties the items of the model and of the list, both marked changed.
    void ClearItems();
    // The model's selection, then the list's Select, whose Selected closes
    // the list and takes the item's text.
    void SelectIndex(int32_t index);
    void Open();
    void Close();
    bool IsOpen() const;

    CGUIComboBoxModel& Model() { return m_model; }
    const CGUIComboBoxModel& Model() const { return m_model; }
    // The list child's view, made a list box when it is not one.
    CGUIListBoxView* List() const;
    CGUIComponent& Frame() const { return *m_frame; }
    CGUIComponent& Label() const { return *m_label; }
    CGUIComponent& DropButton() const { return *m_dropButton; }
    CGUIComponent& ListPart() const { return *m_list; }
    // The label's font: the model's, its size fitted to the box height less
    // the margins.
    textsurface::CTextSurfaceProperty LabelProperty() const;

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    // The action of an event; true for the kinds passed on with their sender.
    bool Act(IEventSender* sender, IEventArgs* args);
    void Rebuild();
    void BuildFrame();
    void BuildLabel();
    void BuildDropButton();
    // The list's size, row height, margins, font and spacing.
    void ApplyListSettings(CGUIListBoxView& list);
    void LayoutChildren(const SDrawState& drawState);
    int32_t MarginX() const;
    int32_t MarginY() const;

    CGUIComponent* m_frame;
    CGUIComponent* m_label;
    CGUIComponent* m_dropButton;
    CGUIComponent* m_list;
    CGUIPlainCG m_arrowNormal{EPlainCGRoutine::RaisedDown};
    CGUIPlainCG m_arrowCursorOn{EPlainCGRoutine::HighlightDown};
    CGUIPlainCG m_arrowPressed{EPlainCGRoutine::PressedDown};
    CGUIComboBoxModel m_model;
};

// Fills the view factory's type 6 with the combo box.
void RegisterComboBoxView();

}  // namespace partsengine
