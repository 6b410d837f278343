// The input side of one layer: the layer's events that concern no component
// go out on its own subject (no default sender; only MouseMove, MouseWheel,
// MouseClick, MouseDoubleClick, Dragged, the four key events and Closing pass
// it), and the layer's auxiliary root is its component. Reading the pointer,
// the buttons and the keys and turning them into events comes later; until
// then an update does nothing, and the controller keeps only the state that
// the layers and the GUI state image handle: its enabled flag, the last
// pointer position and its record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parts/core/event_subject.h"
#include "parts/core/screen_geometry.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIComponent;

class CGUIInputController : public IEventSender {
public:
    explicit CGUIInputController(std::shared_ptr<CGUIComponent> auxRoot);
    virtual ~CGUIInputController();
    CGUIInputController(const CGUIInputController&) = delete;
    CGUIInputController& operator=(const CGUIInputController&) = delete;

    // Disabled, nothing pressed or pending.
    void Init();
    // The frame's input against the layer's components, bottom first.
    void Update(int32_t time, const std::vector<SComponentScreenKey*>& ordered);
    // Forgets every gesture.
    void Reset();
    // Forgets every gesture; buttons held now give no press later.
    void ResetKeepingButtons();

    // u8 enabled, u8 position valid, int32 x, int32 y.
    void Save(fileimage::CFileImageMaker& maker) const;
    // Init first; false when the record ends early.
    bool Load(fileimage::CFileImageAnalyser& reader);

    bool enabled = false;
    bool positionValid = false;
    int32_t lastX = 0;
    int32_t lastY = 0;
    // The reported number of the component clicked in the last update.
    int32_t clickedNumber = 0;

    CEventSubject& Subject() { return m_subject; }
    CGUIComponent* GetAuxRoot() const { return m_auxRoot.get(); }

private:
    std::shared_ptr<CGUIComponent> m_auxRoot;
    CEventSubject m_subject;
    CPartsDoubleClickWorker m_doubleClick{&m_subject};
};

}  // namespace partsengine
