/*
 * Provides a view whose answers a test sets through plain fields and whose calls it can count
 * afterwards. TestViewType fills a table of callbacks that cast the view to CTestView and read or
 * change those fields, and the register functions install it for the types wanted. Input events
 * travel from the controller to the view's OnEvent and on through m_subject to the component.
 */
#include "tools/parts/test_views.h"

#include "cg/sprites/sprite_engine.h"
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_names.h"
#include "parts/core/screen_geometry.h"
#include "parts/core/view_factory.h"

namespace partstools {

namespace {

// The cast is unchecked, so it holds only for views made by the create callback of TestViewType.
CTestView& AsTestView(partsengine::CGUIView& view) { return static_cast<CTestView&>(view); }

partsengine::SViewType TestViewType() {
    partsengine::SViewType entry;
    entry.create = [](partsengine::CGUIComponent& component, int32_t type) -> partsengine::CGUIView* {
        return new CTestView(component, type);
    };
    // Reads in the order SaveModel writes, value and then label; a failed first read leaves the
    // label unread and returns false.
    entry.load = [](partsengine::CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
        CTestView& v = AsTestView(view);
        return reader.ReadInt32(v.value) && reader.ReadString(v.label);
    };
    entry.readEX = [](partsengine::CGUIView& view, const common::CEXTreeReader& tree,
                      const partsengine::SEXReadContext&, int32_t, int32_t) {
        CTestView& v = AsTestView(view);
        v.value = tree.GetInt("value", 0);
        v.label = tree.GetString("label", std::string());
        return true;
    };
    entry.afterRead = [](partsengine::CGUIView& view) { ++AsTestView(view).reads; };
    entry.refreshGroup = [](partsengine::CGUIView& view) { ++AsTestView(view).groupRefreshes; };
    entry.prepareSprite = [](partsengine::CGUIView& view, int32_t kind, int32_t state) {
        // Other kinds and states are ignored. States count from 1 and the array from 0, so kind 22
        // for state 2 lands in kinds[1].
        if (kind >= 19 && kind <= 30 && state >= 1 && state <= 3) AsTestView(view).kinds[state - 1] = kind;
    };
    entry.scrollPosition = [](partsengine::CGUIView& view) { return AsTestView(view).scrollPosition; };
    entry.scrollRate = [](partsengine::CGUIView& view) { return AsTestView(view).scrollRate; };
    entry.isChecked = [](partsengine::CGUIView& view) { return AsTestView(view).checked; };
    entry.layoutType = [](partsengine::CGUIView& view) { return AsTestView(view).layoutType; };
    entry.clipSurface = [](partsengine::CGUIView& view) { return AsTestView(view).clipSprite; };
    entry.collectSprites = [](partsengine::CGUIView& view, int32_t state, std::vector<dalvet::CSprite*>& list) {
        // Unlike kinds, sprites is indexed by the state itself, with 0 allowed. The list gets
        // plain pointers, so the view's sprites must outlive its use.
        if (state < 0 || state > 3) return;
        for (const auto& sprite : AsTestView(view).sprites[state]) list.push_back(sprite.get());
    };
    entry.setDrawPlugin = [](partsengine::CGUIView& view, IGraphPlugin* plugin) {
        AsTestView(view).plugin = plugin;
        return true;
    };
    entry.clearDrawPlugin = [](partsengine::CGUIView& view) {
        AsTestView(view).plugin = nullptr;
        return true;
    };
    entry.detachDrawPlugin = [](partsengine::CGUIView& view, IGraphPlugin* plugin) {
        CTestView& v = AsTestView(view);
        // Clears the plug-in only if it is the one named; null or another plug-in returns false
        // and changes nothing.
        if (!plugin || v.plugin != plugin) return false;
        v.plugin = nullptr;
        return true;
    };
    return entry;
}

}  // namespace

// Raised in the constructor and lowered in the destructor, so a test can compare it before and
// after to find views left alive.
int32_t& CTestView::LiveCount() {
    static int32_t live = 0;
    return live;
}

// The value is shared by the whole process, so a change made in one test stays until it is set
// back.
uint32_t& CTestView::HeardByNewViews() {
    static uint32_t heard = kEveryDescendantEvent;
    return heard;
}

CTestView::CTestView(partsengine::CGUIComponent& component, int32_t type)
    : inputTarget(type == partsengine::kPartsViewType),
      m_type(type),
      m_component(&component),
      m_controller(std::make_shared<partsengine::CPartsController>(this, this)) {
    // Links the chain of events: the view observes its controller, and the component observes the
    // view's subject.
    m_subject.SetDefaultSender(this);
    m_subject.AddObserver(&component);
    m_controller->Subject().AddObserver(this);
    ++LiveCount();
}

CTestView::~CTestView() {
    // The controller is held by a shared pointer and may outlive the view, so both of its ways
    // back to the view are cut here.
    m_controller->Subject().RemoveObserver(this);
    m_controller->view = nullptr;
    --LiveCount();
}

void CTestView::OnEvent(partsengine::IEventSender* sender, partsengine::IEventArgs* args) {
    if (sender != m_controller.get() || !args) return;
    const int32_t code = args->GetType();
    // These two codes stop here; other controller events are passed on to the component.
    if (code == 19 || code == 20) return;
    m_subject.Notify(args, nullptr);
}

void CTestView::CollectInputTargets(std::vector<partsengine::CPartsController*>& list,
                                    std::vector<partsengine::CPartsController*>& overlays, bool) {
    // The view's own controller comes before those of its inputParts, which sort themselves by
    // their own overlay flag.
    if (inputTarget) (overlay ? overlays : list).push_back(m_controller.get());
    for (partsengine::CGUIView* part : inputParts) part->CollectInputTargets(list, overlays, false);
}

bool CTestView::HitTest(int32_t x, int32_t y, bool) {
    // projectedHit wins over hitRect, and with neither set the answer is the fixed hit flag.
    if (projectedHit) return partsengine::IsPointInProjectedRect(x, y, m_component->GetDrawState(), width, height);
    if (!hitRect) return hit;
    // The right and bottom edges are outside: left 10 and width 5 hit x from 10 to 14. The sums
    // are in 64 bits so that a rectangle near the int32 limit doesn't overflow.
    return int64_t(x) >= hitLeft && int64_t(x) < int64_t(hitLeft) + hitWidth && int64_t(y) >= hitTop &&
           int64_t(y) < int64_t(hitTop) + hitHeight;
}

// Only the parts view type depends on the state. With kinds[1] at 22, state 2 gives 22, while a
// state outside 1 to 3 or an unset kind gives kPartsViewType.
int32_t CTestView::GetType(int32_t s) {
    if (m_type != partsengine::kPartsViewType) return m_type;
    return s >= 1 && s <= 3 && kinds[s - 1] != 0 ? kinds[s - 1] : partsengine::kPartsViewType;
}

void CTestView::OnDescendantEvent(partsengine::CGUIComponent* component, partsengine::IEventSender* sender,
                                  partsengine::IEventArgs* args) {
    // One counter serves all test views, so a test can tell the order of events heard by different
    // views.
    static int64_t sequence = 0;
    descendantEvents.push_back({component, sender, args->GetType(), ++sequence});
}

void CTestView::CollectParts(std::vector<partsengine::CLLParts*>&, bool collect) {
    // The collecting pass leaves no trace; only the other pass is counted and draws the sprites of
    // state 1.
    if (collect) return;
    ++partsDrawn;
    for (const auto& sprite : sprites[1]) dalvet::DrawSprite(sprite);
}

bool CTestView::SaveModel(fileimage::CFileImageMaker& maker) {
    maker.WriteInt32(value);
    maker.WriteString(label);
    return true;
}

bool CTestView::DumpModel(const std::string& indent, std::string& out, const partsengine::SDumpContext&) {
    const partsengine::SDumpWriter writer{&indent, &out};
    writer.WriteLine(common::Format("value = %d", value));
    writer.WriteLine("label = \"" + partsengine::EscapeDumpText(label) + "\"");
    return true;
}

void RegisterTestViews(std::initializer_list<int32_t> types) {
    for (const int32_t type : types) partsengine::RegisterViewType(type, TestViewType());
}

void RegisterTestViewsForAllTypes() {
    // Covers types 0 to kViewTypeCount - 1, with a newly built entry for each.
    for (int32_t type = 0; type < partsengine::kViewTypeCount; ++type)
        partsengine::RegisterViewType(type, TestViewType());
}

}  // namespace partstools
