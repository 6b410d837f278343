// A view for tests, fuzz targets and benchmarks, standing for the views the
// control and sprite modules will register: it saves, loads, dumps and
// reads from EX a small record of its own (an int and a text), answers the
// size, scale, state, focus, hit and control values it is given, keeps the
// sprite kind asked for each state when it serves the parts view, shows the
// 2D sprites it is given (state 1's go to the frame's draw list when the
// layer asks), holds a 3D draw plug-in, and records what reaches it. Like
// the parts view it owns an input state, which a view of type 18 (or one
// told so) hands to the layer's hit list; it is hit where its flag or its
// rectangle says.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "parts/core/gui_view.h"
#include "parts/core/parts_controller.h"

class IGraphPlugin;
namespace dalvet {
class CSprite;
}
namespace partsengine {
class CGUIComponent;
}

namespace partstools {

class CTestView final : public common::SuicideRefCounter<partsengine::CGUIView>,
                        public partsengine::IPartsControllerOwner {
public:
    // Registers the component as the observer of its events, as views do.
    CTestView(partsengine::CGUIComponent& component, int32_t type);
    ~CTestView() override;

    // Raises an event on the view's own subject (the component hears it).
    void Raise(partsengine::IEventArgs& args) { m_subject.Notify(&args, nullptr); }
    partsengine::CEventSubject& Subject() { return m_subject; }

    int32_t GetType(int32_t state) override;
    int32_t GetViewType() override { return m_type; }
    // The input state's events go on to the component, but for Focus and
    // LostFocus, as a parts view passes them.
    void OnEvent(partsengine::IEventSender* sender, partsengine::IEventArgs* args) override;
    void OnDescendantEvent(partsengine::CGUIComponent* component, partsengine::IEventSender* sender,
                           partsengine::IEventArgs* args) override;
    // Every code, unless HeardByNewViews said otherwise when it was made.
    uint32_t GetHeardDescendantEvents() override { return m_heard; }
    // What the views made from now on hear from their descendants.
    static uint32_t& HeardByNewViews();
    void Update(int32_t time, const partsengine::SDrawState&, int32_t growWidth, int32_t growHeight) override {
        ++updates;
        lastTime = time;
        lastGrowWidth = growWidth;
        lastGrowHeight = growHeight;
    }
    bool HasFocus() override { return focus || m_controller->focused; }
    void SetFocus(bool on) override {
        focus = on;
        m_controller->focused = on;
    }
    void GetSize(int32_t& w, int32_t& h, int32_t) override {
        w = width;
        h = height;
    }
    int32_t GetWidth(int32_t) override { return width; }
    int32_t GetHeight(int32_t) override { return height; }
    float GetScaleX(int32_t) override { return scaleX; }
    float GetScaleY(int32_t) override { return scaleY; }
    void SetState(int32_t s) override { state = s; }
    int32_t GetState() override { return state; }
    void BeginTextInput() override { ++textInputBegun; }
    void EndTextInput() override { ++textInputEnded; }
    void CollectInputTargets(std::vector<partsengine::CPartsController*>& list,
                             std::vector<partsengine::CPartsController*>& overlays, bool second) override;
    // Asked not to collect, the view draws state 1's sprites at once.
    void CollectParts(std::vector<partsengine::CLLParts*>&, bool collect) override;
    bool HitTest(int32_t x, int32_t y, bool) override;
    bool IsCursorOn() override { return cursorOn; }
    void SuspendTexture() override {}
    void ResumeTexture() override {}
    // value as int32, label with its 0 byte.
    bool SaveModel(fileimage::CFileImageMaker& maker) override;
    // "value = %d" and "label = \"%s\"" (escaped).
    bool DumpModel(const std::string& indent, std::string& out, const partsengine::SDumpContext& context) override;

    // ---- the input state's owner
    partsengine::CGUIComponent* GetInputComponent() override { return m_component; }
    bool PlayCursorOnSound() override { return ++cursorSounds > 0; }
    bool PlayClickSound() override { return ++clickSounds > 0; }
    bool ReportsClickedNumber() override { return reportsNumber; }
    void SetReportsClickedNumber(bool reports) override { reportsNumber = reports; }
    void SetDetectionRectangle(int32_t w, int32_t h) override {
        hitRect = true;
        hitLeft = hitTop = 0;
        hitWidth = w;
        hitHeight = h;
    }
    partsengine::CPartsController& Controller() { return *m_controller; }

    struct SDescendantEvent {
        partsengine::CGUIComponent* component;
        partsengine::IEventSender* sender;
        int32_t code;
        // Counts every event reaching any test view, so that tests can order them.
        int64_t sequence;
    };

    int32_t value = 0;
    std::string label;
    int32_t width = 0;
    int32_t height = 0;
    int32_t state = 1;
    bool focus = false;
    bool hit = false;
    // With hitRect the view is hit inside the rectangle (window pixels).
    bool hitRect = false;
    int32_t hitLeft = 0;
    int32_t hitTop = 0;
    int32_t hitWidth = 0;
    int32_t hitHeight = 0;
    // With projectedHit the view is hit inside its width x height rectangle
    // as the component's draw state projects it (the parts view's plain hit).
    bool projectedHit = false;
    // Whether its input state joins the hit list (type 18 at the start), and
    // among the overlays.
    bool inputTarget = false;
    bool overlay = false;
    // Views whose input states it hands on after its own, as controls pass
    // on those of their parts. Not owned.
    std::vector<partsengine::CGUIView*> inputParts;
    bool reportsNumber = true;
    int32_t cursorSounds = 0;
    int32_t clickSounds = 0;
    int32_t scrollPosition = 0;
    int32_t kinds[3] = {};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool cursorOn = false;
    bool checked = false;
    float scrollRate = 0.0f;
    int32_t layoutType = 1;
    // By state, 0 to 3.
    std::vector<std::shared_ptr<dalvet::CSprite>> sprites[4];
    std::shared_ptr<dalvet::CSprite> clipSprite;
    IGraphPlugin* plugin = nullptr;
    int32_t updates = 0;
    // Times the layer asked the view to draw its parts.
    int32_t partsDrawn = 0;
    int32_t lastTime = 0;
    int32_t lastGrowWidth = 0;
    int32_t lastGrowHeight = 0;
    int32_t textInputBegun = 0;
    int32_t textInputEnded = 0;
    int32_t groupRefreshes = 0;
    int32_t reads = 0;
    std::vector<SDescendantEvent> descendantEvents;
    // How many test views are alive.
    static int32_t& LiveCount();

private:
    int32_t m_type;
    partsengine::CGUIComponent* m_component;
    partsengine::CEventSubject m_subject;
    std::shared_ptr<partsengine::CPartsController> m_controller;
    uint32_t m_heard = HeardByNewViews();
};

// Serves the types (0 to 18) with the test view; the placeholders come
// back with partsengine::ResetViewTypes.
void RegisterTestViews(std::initializer_list<int32_t> types);
void RegisterTestViewsForAllTypes();

}  // namespace partstools
