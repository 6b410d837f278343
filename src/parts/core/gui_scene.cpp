#include "parts/core/gui_scene.h"

#include "cg/sprites/sprite_engine.h"
#include "foundation/fileimage.h"
#include "graphics/graph_interfaces.h"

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
    return FindComponent(number)->GetModel().ReservedA;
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
    // Half a GUI without a base layer or an owner of its registry would not
    // run another frame: the scene starts empty instead, as after a reset.
    m_stack.Clear();
    m_messages.ClearAll();
    m_activities.Clear();
    m_stack.CreateBaseController();
    return false;
}

bool CGUIScene::SaveComponent(int32_t number, fileimage::CFileImageMaker& maker) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    return component && component->Save(maker);
}

bool CGUIScene::LoadComponent(int32_t number, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    const std::shared_ptr<CGUIComponent> component = GetComponent(number);
    if (!component) return false;
    const int32_t a = component->GetModel().ReservedA;
    const int32_t b = component->GetModel().ReservedB;
    // A record that fails part way would leave what was read of it in the
    // tree (a children list naming the layer's root makes every frame walk
    // the tree over and over): the component's own record puts it back.
    fileimage::CFileImageMaker before;
    const bool kept = component->Save(before);
    // The record's children are appended to the list: without this every
    // load would list them once more.
    component->GetModel().Children.clear();
    const bool loaded = component->Load(dataVersion, reader);
    if (!loaded) {
        component->GetModel().Children.clear();
        fileimage::CFileImageAnalyser own(before.GetData(), before.GetSize());
        if (!kept || !component->Load(kGUIDataVersion, own)) component->GetModel().Children.clear();
    }
    component->GetModel().ReservedA = a;
    component->GetModel().ReservedB = b;
    component->RelinkChildren();
    return loaded;
}

}  // namespace partsengine
