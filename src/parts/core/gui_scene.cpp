#include "parts/core/gui_scene.h"

#include <utility>
#include <vector>

#include "cg/sprites/sprite_engine.h"
#include "foundation/fileimage.h"
#include "graphics/graph_interfaces.h"
#include "parts/core/gui_state_charge.h"

namespace partsengine {

namespace {

// Textures that nothing but the graphics engine's caches still hold go
// before a new GUI is read.
void CollectGraphicsGarbage() {
    dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine();
    const auto& graphEngine = sprites ? sprites->Host().graphEngine : nullptr;
    if (IGraphEngine* engine = graphEngine ? graphEngine() : nullptr) engine->CollectGarbage();
}

}  // namespace

CGUIScene::CGUIScene(CActivityFileManager* activityFiles, SPartsContext* context)
    : m_activities(activityFiles), m_activityFiles(activityFiles), m_stack(&m_messages, context) {}

CGUIScene::~CGUIScene() {
    m_stack.Clear();
    m_messages.ClearAll();
}

void CGUIScene::SetUserValues(int32_t number, int32_t a, int32_t b) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    if (!component) return;
    component->GetModel().ReservedA = a;
    component->GetModel().ReservedB = b;
}

int32_t CGUIScene::GetUserValue(int32_t number) const {
    if (!IsNumberInUse(number)) return -1;
    return std::as_const(*FindComponent(number)).GetModel().ReservedA;
}

bool CGUIScene::Save(fileimage::CFileImageMaker& maker, bool filtered) const {
    if (!m_stack.Save(maker, filtered)) return false;
    m_messages.SaveList(CGUIMessageList::kMainList, maker);
    m_messages.SaveList(CGUIMessageList::kEnterList, maker);
    return m_activities.Save(maker);
}

bool CGUIScene::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    m_stack.Clear();
    m_messages.ClearAll();
    CollectGraphicsGarbage();
    // A damaged message record would leave the activity record misread.
    const bool loaded = m_stack.Load(dataVersion, reader) && (m_messages.ClearAll(), true) &&
                        m_messages.LoadList(CGUIMessageList::kMainList, dataVersion, reader) &&
                        m_messages.LoadList(CGUIMessageList::kEnterList, dataVersion, reader) &&
                        m_activities.Load(reader, this);
    if (loaded) return true;
    ClearAfterFailedLoad();
    return false;
}

void CGUIScene::ClearAfterFailedLoad() {
    // Half a GUI without a base layer or an owner of its registry would not
    // run another frame: the scene starts empty instead, as after a reset.
    m_stack.Clear();
    m_messages.ClearAll();
    m_activities.Clear();
    m_stack.CreateBaseController();
}

bool CGUIScene::SaveComponent(int32_t number, fileimage::CFileImageMaker& maker) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    return component && component->Save(maker);
}

bool CGUIScene::LoadComponent(int32_t number, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    // A layer root's place is its controller's: a record would give it a
    // parent and take its children, and the layer could never be used again.
    if (!component || component->IsLayerRoot()) return false;
    const int32_t parentBefore = component->GetModel().ParentNumber;
    const std::vector<int32_t> childrenBefore = component->GetModel().Children.ToVector();
    const int32_t a = component->GetModel().ReservedA;
    const int32_t b = component->GetModel().ReservedB;
    // A record that fails part way would leave what was read of it in the
    // tree (a children list naming the layer's root makes every frame walk
    // the tree over and over): the component's own record puts it back.
    fileimage::CFileImageMaker before;
    // Neither the copy nor putting it back counts against the image's limit.
    const bool kept = [&] {
        const CStateChargeScope aside;
        return component->Save(before);
    }();
    // The record's children are appended to the list: without this every
    // load would list them once more.
    component->GetModel().Children.clear();
    const bool loaded = component->Load(dataVersion, reader);
    if (!loaded) {
        const CStateChargeScope restoring;
        component->GetModel().Children.clear();
        fileimage::CFileImageAnalyser own(before.GetData(), before.GetSize());
        if (!kept || !component->Load(kGUIDataVersion, own)) component->GetModel().Children.clear();
    }
    component->GetModel().ReservedA = a;
    component->GetModel().ReservedB = b;
    // The record fills the component, not its place: the parent it names
    // does not list the component (one saved from a descendant names a
    // parent below it, which would close a loop), so it keeps the one it had.
    component->GetModel().ParentNumber = parentBefore;
    // Children the record does not name still name the component as their
    // parent: they stay its children, after the record's, or they would be
    // left out of every frame while the script is told they are there.
    for (const int32_t childNumber : childrenBefore) {
        const std::shared_ptr<CGUIComponent> child = IsNumberInUse(childNumber) ? FindComponent(childNumber) : nullptr;
        if (child && child != component && child->GetModel().ParentNumber == number &&
            component->GetChildIndex(childNumber) < 0)
            component->GetModel().AddChild(childNumber);
    }
    component->RelinkChildren();
    return loaded;
}

}  // namespace partsengine
