#include "parts/core/input_controller.h"

#include <utility>

#include "foundation/fileimage.h"
#include "parts/core/gui_component.h"

namespace partsengine {

CGUIInputController::CGUIInputController(std::shared_ptr<CGUIComponent> auxRoot) : m_auxRoot(std::move(auxRoot)) {
    // The layer's own events: the rest are raised on components.
    for (int32_t code = 0; code < 31; ++code) {
        const bool passes = code == 1 || code == 3 || code == 4 || code == 5 || code == 9 ||
                            (code >= 15 && code <= 18) || code == 30;
        m_subject.SetMuted(code, !passes);
    }
    Init();
}

CGUIInputController::~CGUIInputController() = default;

void CGUIInputController::Init() {
    enabled = false;
    Reset();
}

void CGUIInputController::Update(int32_t, const std::vector<SComponentScreenKey*>&) {}

void CGUIInputController::Reset() {
    clickedNumber = 0;
    lastX = lastY = 0;
    m_doubleClick.elapsed = CPartsDoubleClickWorker::kNotArmed;
}

void CGUIInputController::ResetKeepingButtons() {
    Reset();
    positionValid = false;
}

void CGUIInputController::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteBool(enabled);
    maker.WriteBool(positionValid);
    maker.WriteInt32(lastX);
    maker.WriteInt32(lastY);
}

bool CGUIInputController::Load(fileimage::CFileImageAnalyser& reader) {
    Init();
    return reader.ReadBool(enabled) && reader.ReadBool(positionValid) && reader.ReadInt32(lastX) &&
           reader.ReadInt32(lastY);
}

}  // namespace partsengine
