/*
 * Builds a tree of GUI components from an EX template, keeps the two-way map between their names
 * and numbers, and writes the tree back as text or the map as a state record. Load makes
 * everything from a template, while Reload compares a template with the names already held and
 * makes only what is new. Both create and link components before reading properties, because a
 * property may refer to another component by name. CActivityNameMap is the shared state here:
 * building, writing and releasing all go through it. Work that grows with the input is charged
 * against a limit.
 */
#include "parts/core/activity_data.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>

#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_create.h"
#include "exdata/ex_shells.h"
#include "exdata/main_ex_file.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "parts/core/activity_texts.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_scene.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

// The strings stand in the order of EActivityText, which indexes them. A missing one would leave a
// null pointer at the end of the array.
constexpr const char* kActivityTextsUtf8[size_t(EActivityText::Count)] = {
    "组件バージョン",
    "バージョン",
    "结束キー",
    "アクティビティ",
    "拡張",
    "背景图像",
    "エディタ上显示",
    "閉じている",
    "ロックしている",
    "子组件列表",
    "子组件",
    "【アクティビティ】外部定義数据读取失败。",
    "【アクティビティ】组件の注册に失敗しました。【%s】",
    "【アクティビティ】组件の作成に失敗しました。【%s】",
    "【アクティビティ】组件【%s】の加载に失敗しました。（%s）",
    "【アクティビティ】同じ名字のアクティビティが既に存在しています。【%s】",
    "アクティビティ文件が存在しません【%s】",
    "EXText直読み",
};

const std::string& ActText(EActivityText id) { return ActivityText(id); }
const char* ActKey(EActivityText id) { return ActivityText(id).c_str(); }

// From these versions on the state record holds the unregistered names,
// and up to the older one the discarded per-name block.
constexpr int32_t kUnregisteredNamesVersion = 3;
// A version 2 record has the discarded block only, versions 3 to 5 have the unregistered names and
// then the block, and version 6 has the names only.
constexpr int32_t kOlderBlockLastVersion = 5;

std::string QuotedName(const std::string& text) { return "\"" + EscapeDumpText(text) + "\""; }

// Adds to the keys already held, so Reload empties the set before calling it.
void ReadEndKeys(const common::CEXTreeReader& root, CActivityEndKeys& keys) {
    const common::CEXArrayReader list(root.GetArray(ActKey(EActivityText::EndKeysKey)));
    for (int i = 0; i < list.GetSize(); ++i) keys.Insert(list.GetInt(i, 0));
}

// The child names a component subtree lists, in order.
std::vector<std::string> ChildNames(const common::CEXTreeReader& tree) {
    const common::CEXArrayReader list(tree.GetArray(ActKey(EActivityText::ChildListKey)));
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i) names.push_back(list.GetString(i, std::string()));
    return names;
}

// The subtrees of a node, in the node's order: (name, subtree).
std::vector<std::pair<std::string, IEXTreeReader*>> SubTrees(IEXTreeReader* node) {
    std::vector<std::pair<std::string, IEXTreeReader*>> list;
    if (!node) return list;
    const common::CEXTreeReader reader(node);
    const int count = node->GetTreeCount();
    for (int n = 0; n < count; ++n) {
        std::string name = reader.GetTreeName(n);
        // The subtree is looked up by name, not by position, so two subtrees of the same name both
        // come out as the one Find gives for it.
        IEXTreeReader* tree = reader.Find(name.c_str());
        list.emplace_back(std::move(name), tree);
    }
    return list;
}

// Only the value 1 sets a flag; 2 or -1 counts as off. The default decides when the key is absent.
bool IsFlagSet(IEXTreeReader* tree, EActivityText key, int defaultValue) {
    return common::CEXTreeReader(tree).GetInt(ActKey(key), defaultValue) == 1;
}

// The parent takes the child and puts it at the end of its list.
void AdoptInScene(CGUIScene& scene, int32_t parentNumber, int32_t childNumber) {
    // GetComponentNumber answers 0 for a name that was skipped or never registered, and such a
    // child is passed over here without an error.
    if (childNumber == 0 || !scene.IsNumberInUse(childNumber)) return;
    const std::shared_ptr<CGUIComponent> parent = scene.FindComponent(parentNumber);
    // AttachChild has to agree first, so the parent's list does not name a child that was refused.
    if (parent && parent->AttachChild(childNumber)) parent->GetModel().AddChild(childNumber);
}

// A number whose access is blocked is left as it is. Otherwise the release goes through the parts
// list that holds the number.
void RemoveActivityComponent(CGUIScene& scene, int32_t number) {
    if (scene.GetStack().IsAccessBlocked(number)) return;
    if (CPartsList* list = scene.GetStack().GetRegistry().FindList(number)) list->Release(number);
}

}  // namespace

const std::string& ActivityText(EActivityText id) {
    // Built on the first call and kept until the program ends, which is what lets ActKey hand out
    // plain pointers into it.
    static const CGameTexts<size_t(EActivityText::Count)> texts(kActivityTextsUtf8);
    return texts[size_t(id)];
}

// ---- name map

bool CActivityNameMap::Add(const std::string& name, int32_t number) {
    // Names and numbers are each unique. With ("a", 5) held, both ("a", 6) and ("b", 5) are
    // refused and nothing changes, so either index leads to one entry.
    if (m_byName.count(name) != 0 || m_byNumber.count(number) != 0) return false;
    // The size before push_back is the position the new entry is about to take.
    m_byName.emplace(name, m_entries.size());
    m_byNumber.emplace(number, m_entries.size());
    m_entries.push_back({name, number});
    return true;
}

bool CActivityNameMap::Erase(const std::string& name) {
    const auto at = m_byName.find(name);
    if (at == m_byName.end()) return false;
    // The entries keep their order, which writing and saving follow. Erasing position 1 of three
    // moves the last from 2 to 1, so the stored positions are stale until Reindex has run.
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(at->second));
    Reindex();
    return true;
}

void CActivityNameMap::Clear() {
    m_entries.clear();
    m_byName.clear();
    m_byNumber.clear();
}

void CActivityNameMap::Reindex() {
    m_byName.clear();
    m_byNumber.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_byName.emplace(m_entries[i].name, i);
        m_byNumber.emplace(m_entries[i].number, i);
    }
}

// The pointer leads into the entry vector, so it must not be kept across a call that adds or
// removes entries.
const CActivityNameMap::SEntry* CActivityNameMap::FindName(const std::string& name) const {
    const auto at = m_byName.find(name);
    return at == m_byName.end() ? nullptr : &m_entries[at->second];
}

const CActivityNameMap::SEntry* CActivityNameMap::FindNumber(int32_t number) const {
    const auto at = m_byNumber.find(number);
    return at == m_byNumber.end() ? nullptr : &m_entries[at->second];
}

// ---- end keys

int32_t CActivityEndKeys::At(size_t index) const {
    // The index must be below the size, or the subtraction wraps and the iterator leaves the set.
    // The set has no direct indexing, so the walk starts from the nearest of its beginning, its
    // end and the place of the last call. With 100 keys and the last call at 40, index 45 is 5
    // steps on from there, while index 90 is reached by 10 steps back from the end.
    const size_t fromEnd = m_keys.size() - index;
    if (m_atValid) {
        const size_t fromAt = index > m_atIndex ? index - m_atIndex : m_atIndex - index;
        if (fromAt <= std::min(index, fromEnd)) {
            // The distance is signed, so the iterator can also walk backwards. Even this const
            // call moves the remembered place.
            std::advance(m_at, std::ptrdiff_t(index) - std::ptrdiff_t(m_atIndex));
            m_atIndex = index;
            return *m_at;
        }
    }
    m_at = index <= fromEnd ? std::next(m_keys.begin(), std::ptrdiff_t(index))
                            : std::prev(m_keys.end(), std::ptrdiff_t(fromEnd));
    m_atIndex = index;
    m_atValid = true;
    return *m_at;
}

// ---- life

CActivityData::~CActivityData() { RemoveExtensionBinding(); }

// The id is exchanged for -1 so that only one object removes the reader; a plain copy would let
// the source's destructor remove the one now in use here.
CActivityData::CActivityData(CActivityData&& other) noexcept
    : m_names(std::move(other.m_names)),
      m_closed(std::move(other.m_closed)),
      m_locked(std::move(other.m_locked)),
      m_unregistered(std::move(other.m_unregistered)),
      m_endKeys(std::move(other.m_endKeys)),
      m_extensionId(std::exchange(other.m_extensionId, -1)),
      m_extension(std::move(other.m_extension)),
      m_background(std::move(other.m_background)) {}

CActivityData& CActivityData::operator=(CActivityData&& other) noexcept {
    // Without this check a move onto itself would remove the object's own extension reader in the
    // next step.
    if (this == &other) return *this;
    // Comes before the id is overwritten, or the old reader would stay registered with nothing
    // left that knows its id.
    RemoveExtensionBinding();
    m_names = std::move(other.m_names);
    m_closed = std::move(other.m_closed);
    m_locked = std::move(other.m_locked);
    m_unregistered = std::move(other.m_unregistered);
    m_endKeys = std::move(other.m_endKeys);
    m_extensionId = std::exchange(other.m_extensionId, -1);
    m_extension = std::move(other.m_extension);
    m_background = std::move(other.m_background);
    return *this;
}

void CActivityData::RemoveExtensionBinding() {
    // An id of -1 means no reader is registered, so a second call does nothing.
    if (m_extensionId == -1) return;
    mainexfile::RemoveEXReader(m_extensionId);
    m_extensionId = -1;
}

// ---- name map

bool CActivityData::RegisterComponent(const std::string& name, int32_t number) { return m_names.Add(name, number); }

bool CActivityData::UnregisterComponent(const std::string& name) {
    // Only a name that was really in the map is remembered as unregistered; Reload then leaves
    // that component out instead of making it again. The component itself stays in the scene, and
    // an unknown name still answers true.
    if (m_names.Erase(name)) m_unregistered.insert(name);
    return true;
}

void CActivityData::UnregisterAll() {
    // The names have to be noted before the map is cleared.
    for (const CActivityNameMap::SEntry& entry : m_names.Entries()) m_unregistered.insert(entry.name);
    m_names.Clear();
}

int32_t CActivityData::GetComponentNumber(const std::string& name) const {
    const CActivityNameMap::SEntry* entry = m_names.FindName(name);
    // 0 stands for no component, which AdoptInScene relies on.
    return entry ? entry->number : 0;
}

std::string CActivityData::GetComponentName(int32_t number) const {
    const CActivityNameMap::SEntry* entry = m_names.FindNumber(number);
    return entry ? entry->name : std::string();
}

bool CActivityData::GetEntry(int32_t index, std::string& name, int32_t& number) const {
    // The index is checked for a negative value before the cast to size_t. When false is returned,
    // name and number keep what they held.
    if (index < 0 || size_t(index) >= m_names.Size()) return false;
    name = m_names.Entries()[size_t(index)].name;
    number = m_names.Entries()[size_t(index)].number;
    return true;
}

void CActivityData::SetExtension(const std::string& text) {
    RemoveExtensionBinding();
    // The text is kept even if no reader can be made from it, so WriteText still writes out what
    // was set. In that case the id stays at -1.
    m_extension = text;
    const common::CInterfacePtr<IEXReader> reader = exfile::CreateTextEXReader(text.data(), text.size());
    if (!reader.IsValid()) return;
    const int32_t id = mainexfile::CreateEXReaderId();
    if (id < 0) return;
    mainexfile::SetEXReader(id, reader);
    m_extensionId = id;
}

bool CActivityData::GetChildrenInActivity(int32_t number, const CGUIScene* scene, std::vector<int32_t>& out) const {
    const std::shared_ptr<CGUIComponent> component = scene ? scene->FindComponent(number) : nullptr;
    if (!component) return false;
    // The output is cleared only once the component is found. A component without registered
    // children gives true and an empty list; false means the component or the scene is missing.
    out.clear();
    for (const int32_t child : std::as_const(*component).GetModel().Children)
        if (IsNumberRegistered(child)) out.push_back(child);
    return true;
}

// ---- building

bool CActivityData::CreateComponent(IEXTreeReader* tree, CGUIScene& scene, int32_t number, const std::string& name) {
    // Registering comes first because it is the step that detects a repeated name or number.
    if (!RegisterComponent(name, number)) {
        WriteLogLine(common::Format(ActText(EActivityText::RegisterFailed), name));
        // The number was taken for this component and nothing else will use it, so it goes back to
        // the system ids.
        if (number > 0) scene.GetStack().GetRegistry().GetSystemIds().ReleaseID(number);
        return false;
    }
    // The name is already registered at this point and stays so if creation fails; Load clears it
    // again through ReleaseComponents.
    if (number <= 0 || !scene.GetStack().GetRegistry().CreateComponent(number)) {
        WriteLogLine(common::Format(ActText(EActivityText::CreateFailed), name));
        return false;
    }
    if (IsFlagSet(tree, EActivityText::ClosedKey, 0)) AddClosedName(name);
    if (IsFlagSet(tree, EActivityText::LockedKey, 0)) AddLockedName(name);
    return true;
}

bool CActivityData::LoadComponent(int32_t componentVersion, int32_t version, IEXTreeReader* tree, CGUIScene& scene,
                                  int32_t number, const std::string& name) {
    const std::shared_ptr<CGUIComponent> component = scene.FindComponent(number);
    std::string error;
    // Properties name other components, and this turns the names into numbers. A name registered
    // later would read as 0, which is why the callers create all components before the first one
    // is loaded.
    const SEXReadContext context{[this](const std::string& other) { return GetComponentNumber(other); }};
    if (component &&
        component->LoadFromEX(componentVersion, version, common::CEXTreeReader(tree), context, error))
        return true;
    // The error text is empty when the component was not found in the scene at all.
    WriteLogLine(common::Format(ActText(EActivityText::LoadFailed), name, error));
    return false;
}

// The three passes over a template's component tree: every component is
// made and linked before any reads its properties (which may name any
// other), and all are read before any finishes.
class CActivityBuild {
public:
    CActivityBuild(CActivityData& data, CGUIScene& scene, bool createAll, int32_t componentVersion, int32_t version)
        : m_data(data), m_scene(scene), m_createAll(createAll), m_componentVersion(componentVersion),
          m_version(version) {}

    // Each pass walks the whole tree before the next begins. The first two stop at the first
    // failure and leave what they made to Load, which releases it.
    bool Run(IEXTreeReader* tree) {
        const auto top = SubTrees(tree);
        for (const auto& [name, sub] : top)
            if (!Create(sub, name)) return false;
        for (const auto& [name, sub] : top)
            if (!Load(sub, name)) return false;
        for (const auto& [name, sub] : top) Finish(sub, name);
        return true;
    }

private:
    // A component without the key counts as shown. All three passes ask this before going to the
    // children, so a skipped component takes its whole subtree with it and the passes visit the
    // same components.
    bool Skipped(IEXTreeReader* tree) const {
        return !m_createAll && !IsFlagSet(tree, EActivityText::ShownInEditorKey, 1);
    }
    // A parent lists its children's names in one key and keeps their subtrees under another; this
    // joins the two by name.
    static IEXTreeReader* ChildTree(IEXTreeReader* tree, const std::string& name) {
        const common::CEXTreeReader children(common::CEXTreeReader(tree).Find(ActKey(EActivityText::ChildrenKey)));
        return children.Find(name.c_str());
    }

    bool Create(IEXTreeReader* tree, const std::string& name) {
        if (Skipped(tree)) return true;
        // The component with a fresh view of its type, before it is made.
        if (!ChargeState(ComponentRecordCharge(ViewTypeInEX(m_version, common::CEXTreeReader(tree)), 0)))
            return false;
        const int32_t number = m_scene.GetStack().GetRegistry().GetSystemIds().CreateID();
        if (!m_data.CreateComponent(tree, m_scene, number, name)) return false;
        // Children are complete before they are linked. For A holding B holding C, the components
        // are made in the order A, B, C, then C is linked to B and B to A.
        for (const std::string& child : ChildNames(common::CEXTreeReader(tree))) {
            if (!Create(ChildTree(tree, child), child)) return false;
            // A skipped child was never registered, so its number is 0 and no link is made.
            AdoptInScene(m_scene, number, m_data.GetComponentNumber(child));
        }
        return true;
    }

    bool Load(IEXTreeReader* tree, const std::string& name) {
        if (Skipped(tree)) return true;
        // The number is looked up again by name, since Create leaves it nowhere but in the name
        // map.
        const int32_t number = m_data.GetComponentNumber(name);
        if (!m_data.LoadComponent(m_componentVersion, m_version, tree, m_scene, number, name)) return false;
        if (const std::shared_ptr<CGUIComponent> component = m_scene.FindComponent(number))
            component->SetDebugName(name);
        for (const std::string& child : ChildNames(common::CEXTreeReader(tree)))
            if (!Load(ChildTree(tree, child), child)) return false;
        return true;
    }

    // Runs as a last pass because the radio group is refreshed from components that must all be
    // linked and have read their properties.
    void Finish(IEXTreeReader* tree, const std::string& name) {
        if (Skipped(tree)) return;
        if (const std::shared_ptr<CGUIComponent> component = m_scene.FindComponent(m_data.GetComponentNumber(name)))
            component->RefreshRadioGroup();
        for (const std::string& child : ChildNames(common::CEXTreeReader(tree))) Finish(ChildTree(tree, child), child);
    }

    // Held by reference, so both must outlive the build, which Load keeps on its own stack.
    CActivityData& m_data;
    CGUIScene& m_scene;
    const bool m_createAll;
    const int32_t m_componentVersion;
    const int32_t m_version;
};

bool CActivityData::Load(const std::vector<uint8_t>& image, CGUIScene* scene, bool createAll,
                         const std::string& source) {
    if (!scene) return false;
    // A script's build is held, as a GUI state load holds its records, to
    // what its template's stored bytes may make: a few KB of template could
    // otherwise build parts of gigabytes.
    CStateChargeScope charge(TemplateBuildLimit(int64_t(image.size())), true);
    // Writes a line only when the limit was exceeded, with the figure asked for and the limit in
    // KiB. For other failures the step that failed has already logged its own.
    const auto refused = [&] {
        if (charge.Exceeded())
            WriteLogLine(common::Format(messages::Text(messages::Id::PartsActivityTemplateMakesTooMuch),
                                        source.empty() ? ActText(EActivityText::FromTextName) : source,
                                        common::KiBForLog(uint64_t(charge.RefusedFigure())),
                                        common::KiBForLog(uint64_t(TemplateBuildLimit(int64_t(image.size()))))));
        return false;
    };
    // The template is read and parsed.
    if (!ChargeState(ActivityEntryCharge(0, int64_t(image.size()), 0))) return refused();
    const common::CInterfacePtr<IEXReader> ex = exfile::CreateEXReader(image.data(), image.size());
    if (!ex.IsValid()) {
        WriteLogLine(ActText(EActivityText::TemplateUnreadable));
        return false;
    }
    const common::CEXTreeReader root(ex.Get());
    const int32_t componentVersion = root.GetInt(ActKey(EActivityText::ComponentVersionKey), 0);
    const int32_t version = root.GetInt(ActKey(EActivityText::VersionKey), 0);
    ReadEndKeys(root, m_endKeys);
    CActivityBuild build(*this, *scene, createAll, componentVersion, version);
    // A charge refused inside a record stops what the record makes, not
    // always the record: the build is refused whole either way.
    if (!build.Run(root.Find(ActKey(EActivityText::ActivityKey))) || charge.Exceeded()) {
        // What the build made would otherwise stay on the screen with nothing
        // left that names it.
        std::vector<int32_t> tags;
        // Goes through the whole name map, so entries registered before this call are released
        // too. The user values collected in tags are dropped here.
        ReleaseComponents(scene, tags);
        return refused();
    }
    // Done only after the build has succeeded, so a refused template leaves no extension reader
    // registered.
    SetExtension(root.GetString(ActKey(EActivityText::ExtensionKey), std::string()));
    m_background = root.GetString(ActKey(EActivityText::BackgroundKey), std::string());
    return true;
}

// Brings the held names in line with a template without touching the properties of components that
// stay. With a and b registered, c unregistered and a template of b, c and d, a is released, b is
// kept as it is, c stays out and d is made, linked and loaded.
bool CActivityData::Reload(const std::vector<uint8_t>& image, CGUIScene* scene) {
    if (!scene) return false;
    const common::CInterfacePtr<IEXReader> source = exfile::CreateEXReader(image.data(), image.size());
    if (!source.IsValid()) return false;
    const common::CEXTreeReader root(source.Get());
    IEXTreeReader* activity = root.Find(ActKey(EActivityText::ActivityKey));
    if (!activity) return false;
    const int32_t componentVersion = root.GetInt(ActKey(EActivityText::ComponentVersionKey), 0);
    const int32_t version = root.GetInt(ActKey(EActivityText::VersionKey), 0);
    // The template's keys replace the ones held, instead of being added to them.
    m_endKeys.Clear();
    ReadEndKeys(root, m_endKeys);

    // Every component subtree of the template, the first of a name only,
    // with the name of the component it is nested in (none at the top).
    struct SPlace {
        std::string name;
        IEXTreeReader* tree;
        std::string parent;
        bool isNew;
    };
    std::vector<SPlace> places;
    // Holds positions, not pointers, because places still grows and may move its elements.
    common::NameMap<size_t> byName;
    // The lambda is passed to itself as self, since it has no name of its own to recurse by.
    const auto collect = [&](const auto& self, IEXTreeReader* node, const std::string& parent) -> void {
        for (const auto& [name, sub] : SubTrees(node)) {
            // A repeated name is dropped together with everything nested below it. ReloadCharge
            // has to skip in the same way, or its figure would not match.
            if (!byName.emplace(name, places.size()).second) continue;
            // Stored before the recursion, so the position just noted in byName is the right one
            // and a parent comes before its children. Each place counts as new until one of the
            // two checks below finds its name.
            places.push_back({name, sub, parent, true});
            self(self, common::CEXTreeReader(sub).Find(ActKey(EActivityText::ChildrenKey)), name);
        }
    };
    collect(collect, activity, std::string());

    // An entry the template no longer holds loses its component and its name together. One that is
    // kept marks its place, so that no second component is made for it.
    m_names.Filter([&](const CActivityNameMap::SEntry& entry) {
        const auto at = byName.find(entry.name);
        if (at == byName.end()) {
            RemoveActivityComponent(*scene, entry.number);
            return false;
        }
        places[at->second].isNew = false;
        return true;
    });
    // A name taken out by UnregisterComponent is known but has no entry, so its place is neither
    // new nor registered.
    for (const std::string& name : m_unregistered)
        if (const auto at = byName.find(name); at != byName.end()) places[at->second].isNew = false;

    // The pointers stay good because nothing is added to places from here on.
    std::vector<const SPlace*> made;
    for (const SPlace& place : places) {
        if (!place.isNew) continue;
        const int32_t number = scene->GetStack().GetRegistry().GetSystemIds().CreateID();
        if (!CreateComponent(place.tree, *scene, number, place.name)) return false;
        made.push_back(&place);
    }
    // Linking waits until all new components exist, since a listed child may stand later in places
    // than its parent.
    for (const SPlace* place : made) {
        const int32_t number = GetComponentNumber(place->name);
        // The parent may be one that was kept. If its name was unregistered, the new component is
        // made but not put under anything here.
        if (!place->parent.empty() && IsNameRegistered(place->parent))
            AdoptInScene(*scene, GetComponentNumber(place->parent), number);
        // A new component also takes the children it lists that were there before it, as when a
        // template wraps an old component in a new one.
        for (const std::string& child : ChildNames(common::CEXTreeReader(place->tree)))
            AdoptInScene(*scene, number, GetComponentNumber(child));
    }
    // An entry of a saved state may name none of its template's components,
    // which are then made afresh from a few bytes of record: what their parts
    // draw is charged as a script's build of the template charges it, within
    // what the state's load has left, and then to that load.
    int64_t drawn = 0;
    bool loaded = true;
    {
        // Optional because a reload outside a state load charges nothing. The block ends the scope
        // before ChargeState is called below, so that call counts toward the state's load and not
        // toward this inner limit.
        std::optional<CStateChargeScope> fresh;
        if (IsStateCharging()) fresh.emplace(StateChargeLeft(), true);
        for (const SPlace* place : made) {
            loaded = LoadComponent(componentVersion, version, place->tree, *scene, GetComponentNumber(place->name),
                                   place->name);
            // Leaves the loop instead of the method, so that what was drawn so far is still
            // charged.
            if (!loaded) break;
        }
        // After a refusal the refused figure is passed on in place of the total, so the outer
        // charge is measured by what was asked for.
        if (fresh) drawn = fresh->Exceeded() ? fresh->RefusedFigure() : fresh->Total();
    }
    // Past what is left, the state's load is refused with its own line.
    if (!ChargeState(drawn) || !loaded) return false;
    for (const SPlace* place : made)
        if (const std::shared_ptr<CGUIComponent> component = scene->FindComponent(GetComponentNumber(place->name)))
            component->RefreshRadioGroup();

    // Otherwise what the script sees of the template would change with
    // every save and load.
    for (const SPlace& place : places) {
        // Covers kept components as well as new ones, but no unregistered names. Flags are only
        // added here; a 0 in the template does not take a name out again.
        if (!IsNameRegistered(place.name)) continue;
        if (IsFlagSet(place.tree, EActivityText::ClosedKey, 0)) AddClosedName(place.name);
        if (IsFlagSet(place.tree, EActivityText::LockedKey, 0)) AddLockedName(place.name);
    }
    SetExtension(root.GetString(ActKey(EActivityText::ExtensionKey), std::string()));
    m_background = root.GetString(ActKey(EActivityText::BackgroundKey), std::string());
    return true;
}

// Works out in advance what the components Reload would make are charged, without making any. It
// repeats Reload's walk and its test for new names, so a change to one needs the same change in
// the other. A template that Reload would turn down costs 0.
int64_t CActivityData::ReloadCharge(const std::vector<uint8_t>& image) const {
    const common::CInterfacePtr<IEXReader> source = exfile::CreateEXReader(image.data(), image.size());
    if (!source.IsValid()) return 0;
    const common::CEXTreeReader root(source.Get());
    IEXTreeReader* activity = root.Find(ActKey(EActivityText::ActivityKey));
    if (!activity) return 0;
    const int32_t version = root.GetInt(ActKey(EActivityText::VersionKey), 0);
    // The places Reload collects, the first of a name only.
    common::NameSet seen;
    int64_t charge = 0;
    const auto walk = [&](const auto& self, IEXTreeReader* node) -> void {
        for (const auto& [name, sub] : SubTrees(node)) {
            if (!seen.insert(name).second) continue;
            // The same condition that leaves isNew set in Reload: with b registered and c
            // unregistered, a template of b, c and d is charged for d alone.
            if (!IsNameRegistered(name) && m_unregistered.count(name) == 0)
                charge += ComponentRecordCharge(ViewTypeInEX(version, common::CEXTreeReader(sub)), 0);
            // Goes on below a component that is not charged, since a new one may be nested in one
            // that is already there.
            self(self, common::CEXTreeReader(sub).Find(ActKey(EActivityText::ChildrenKey)));
        }
    };
    walk(walk, activity);
    return charge;
}

// ---- writing

bool CActivityData::WriteText(std::string& out, const CGUIScene* scene) const {
    if (!scene) return false;
    // The text is gathered here and appended to out only at the end, so a failed write leaves out
    // unchanged.
    std::string text;
    const auto piece = [&text](const std::string& line) {
        text += line;
        text += "\r\n";
    };
    piece(common::Format("%s = %d\r\n", ActText(EActivityText::ComponentVersionKey), kGUIDataVersion));
    piece(common::Format("%s = %d\r\n", ActText(EActivityText::VersionKey), kActivityStateVersion));
    if (!m_endKeys.Empty()) {
        std::string keys;
        for (const int32_t key : m_endKeys.Keys()) keys += common::Format("%d, ", key);
        piece(ActText(EActivityText::EndKeysKey) + " = [" + keys + "]\r\n");
    }
    piece(ActText(EActivityText::ActivityKey));
    // Only components whose parent is not registered start a tree at level 1; WriteComponent
    // reaches the others from there. A registered name whose component is gone from the scene
    // fails the whole text.
    for (const CActivityNameMap::SEntry& entry : m_names.Entries()) {
        const std::shared_ptr<CGUIComponent> component = scene->FindComponent(entry.number);
        if (!component) return false;
        // Written by its parent.
        if (IsNumberRegistered(std::as_const(*component).GetModel().ParentNumber)) continue;
        if (!WriteComponent(entry.number, 1, "*\t", text, *scene)) return false;
    }
    piece("");
    piece(ActText(EActivityText::ExtensionKey) + " = " + QuotedName(m_extension));
    piece(ActText(EActivityText::BackgroundKey) + " = " + QuotedName(m_background));
    out += text;
    return true;
}

// A component's name stands at two levels of the text tree for each level of
// components and its keys one below: a template nested deeper than this never
// reads back, and its text grew with the square of its depth (a chain of
// 1,000 components a restored state may link wrote 105 MB, and deeper ones
// overflowed the stack).
constexpr int32_t kMaxWrittenComponentLevel = (exfile::kMaxNestingDepth - 1) / 2;

bool CActivityData::WriteComponent(int32_t number, int32_t level, const std::string& indent, std::string& out,
                                   const CGUIScene& scene) const {
    const std::shared_ptr<CGUIComponent> component = scene.FindComponent(number);
    if (!component) return false;
    const std::string name = GetComponentName(number);
    // The limit is half the reader's depth because each component takes two levels. If
    // exfile::kMaxNestingDepth were 9, levels 1 to 4 would be written and level 5 refused. A
    // refusal here fails the whole text, not just this branch.
    if (level > kMaxWrittenComponentLevel) {
        WriteLogLine(common::Format(messages::Text(messages::Id::PartsActivityTooDeepToWrite), name.c_str(),
                                    kMaxWrittenComponentLevel));
        return false;
    }
    out += "\r\n" + indent + QuotedName(name) + "\r\n";
    // One marker more for the keys, and two more for the names of children, which sit below the
    // children key. At the top that is one marker for the name, two for its keys and three for a
    // child's name.
    const std::string inner = indent + "*\t";
    // The reverse of the context in LoadComponent: numbers are written as names, since a later
    // build gives out new numbers.
    const SDumpContext context{[this](int32_t other) { return GetComponentName(other); }};
    if (!component->DumpText(inner, out, context)) return false;
    // Written as 1 or 0 in either case, matching the test in IsFlagSet.
    out += common::Format("%s%s = %d\r\n", inner, ActText(EActivityText::ClosedKey), IsClosedName(name) ? 1 : 0);
    out += common::Format("%s%s = %d\r\n", inner, ActText(EActivityText::LockedKey), IsLockedName(name) ? 1 : 0);
    std::vector<int32_t> children;
    if (!GetChildrenInActivity(number, &scene, children)) return false;
    if (children.empty()) return true;
    // The list carries the order of the children and the subtrees below carry their content;
    // ChildNames and ChildTree read the two back.
    out += inner + ActText(EActivityText::ChildListKey) + " = [";
    for (const int32_t child : children) out += QuotedName(GetComponentName(child)) + ", ";
    out += "]\r\n";
    out += inner + ActText(EActivityText::ChildrenKey) + "\r\n";
    for (const int32_t child : children)
        if (!WriteComponent(child, level + 1, inner + "*\t", out, scene)) return false;
    return true;
}

// ---- state record

bool CActivityData::SaveState(fileimage::CFileImageMaker& maker) const {
    // LoadState reads the parts in exactly this order. The version has to stay above
    // kOlderBlockLastVersion, because the older block is not written and LoadState would otherwise
    // look for it. Closed and locked names, extension and background are not in the record; Reload
    // takes them from the template.
    maker.WriteInt32(kActivityStateVersion);
    maker.WriteInt32(int32_t(m_names.Size()));
    for (const CActivityNameMap::SEntry& entry : m_names.Entries()) {
        maker.WriteString(entry.name);
        maker.WriteInt32(entry.number);
    }
    maker.WriteInt32(int32_t(m_unregistered.size()));
    for (const std::string& name : m_unregistered) maker.WriteString(name);
    maker.WriteInt32(int32_t(m_endKeys.Size()));
    for (const int32_t key : m_endKeys.Keys()) maker.WriteInt32(key);
    return true;
}

bool CActivityData::LoadState(fileimage::CFileImageAnalyser& reader) {
    int32_t version = 0;
    uint32_t count = 0;
    // The charge is measured by the bytes used up since this point, so the number of entries a
    // record claims costs nothing until they are read.
    const size_t start = reader.GetRemaining();
    // Names and keys are made one at a time, each only where the image's
    // limit leaves room for what was read so far.
    const auto room = [&] { return StateChargeRoom(ActivityEntryCharge(int64_t(start - reader.GetRemaining()), 0, 0)); };
    if (!reader.ReadInt32(version) || !reader.ReadUInt32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!room()) return false;
        std::string name;
        int32_t number = 0;
        // A name or number that occurs twice fails the record, because RegisterComponent refuses
        // it. Entries read before a failure stay in the map.
        if (!reader.ReadString(name) || !reader.ReadInt32(number) || !RegisterComponent(name, number)) return false;
    }
    if (version >= kUnregisteredNamesVersion) {
        if (!reader.ReadUInt32(count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (!room() || !reader.ReadString(name)) return false;
            m_unregistered.insert(std::move(name));
        }
    }
    // Signed, unlike the counts before it: a negative count makes the loops below run zero times.
    int32_t signedCount = 0;
    if (version <= kOlderBlockLastVersion) {
        if (!reader.ReadInt32(signedCount)) return false;
        // Each item is a string, a count, that many strings and one integer. All of it is read
        // into scratch variables just to bring the reader to the end keys.
        for (int32_t i = 0; i < signedCount; ++i) {
            std::string text;
            int32_t inner = 0;
            if (!reader.ReadString(text) || !reader.ReadInt32(inner)) return false;
            for (int32_t j = 0; j < inner; ++j)
                if (!reader.ReadString(text)) return false;
            // The count is no longer needed, so its variable takes the item's closing integer,
            // which is dropped.
            if (!reader.ReadInt32(inner)) return false;
        }
    }
    if (!reader.ReadInt32(signedCount)) return false;
    for (int32_t i = 0; i < signedCount; ++i) {
        int32_t key = 0;
        if (!room() || !reader.ReadInt32(key)) return false;
        m_endKeys.Insert(key);
    }
    return true;
}

// Lets go of the components and of all that was known about their names. Without a scene the names
// are forgotten but no component is released.
void CActivityData::ReleaseComponents(CGUIScene* scene, std::vector<int32_t>& tags) {
    for (const CActivityNameMap::SEntry& entry : m_names.Entries()) {
        // One value for each entry in map order, added after whatever tags already holds, with -1
        // when there is no scene. The value is asked for before the component is released in the
        // next step.
        tags.push_back(scene ? scene->GetUserValue(entry.number) : -1);
        if (scene) RemoveActivityComponent(*scene, entry.number);
    }
    // Cleared after the loop, which is still walking these entries.
    m_names.Clear();
    m_closed.clear();
    m_locked.clear();
    m_unregistered.clear();
    RemoveExtensionBinding();
    m_extension.clear();
    m_background.clear();
}

}  // namespace partsengine
