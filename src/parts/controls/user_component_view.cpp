/*
 * Keeps the name and string pairs of a script-made control and moves them between memory, a saved
 * image, a text dump and an EX tree. RegisterUserComponentView gives the view factory three
 * functions: one makes the view, the other two fill its model from an image or a tree. Save and
 * Load have to agree on the order of fields, DumpText and ReadEX on the two keys. The view stores
 * no size or child of its own: GetSize and Update look up the owner's first child through Inner on
 * each call.
 */
#include "parts/controls/user_component_view.h"

#include <iterator>
#include <utility>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/controls/control_view_type.h"
#include "parts/core/engine_texts.h"
#include "parts/core/frame_update.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

constexpr int32_t kUserComponentDefaultSize = 200;
constexpr uint32_t kUserComponentNoPairsBit = 0x80000000u;

constexpr const char* kUserComponentTextsUtf8[] = {"ユーザコンポーネント名", "数据"};
// The values index the text table above, so both must keep the same order.
enum EUserComponentText : size_t { kUserComponentNameKey, kUserComponentDataKey };

const std::string& UserComponentText(EUserComponentText id) {
    static const CGameTexts<std::size(kUserComponentTextsUtf8)> texts(kUserComponentTextsUtf8);
    return texts[id];
}

}  // namespace

std::string CGUIUserComponentModel::GetData(const std::string& key) const {
    const auto it = data.find(key);
    return it == data.end() ? std::string() : it->second;
}

bool CGUIUserComponentModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteString(name);
    // The count goes ahead of the pairs because Load has no end mark to stop at.
    maker.WriteInt32(int32_t(data.size()));
    for (const auto& [key, value] : data) {
        maker.WriteString(key);
        maker.WriteString(value);
    }
    return true;
}

bool CGUIUserComponentModel::Load(fileimage::CFileImageAnalyser& reader) {
    // The old pairs must go first: emplace does not replace, so a leftover key would win over the
    // image's value.
    data.clear();
    uint32_t count = 0;
    if (!reader.ReadString(name) || !reader.ReadUInt32(count)) return false;
    // Read as unsigned, a negative count shows as its top bit: -1 arrives as 0xFFFFFFFF and loads
    // as a model without pairs, not as a failure.
    if (count == 0 || (count & kUserComponentNoPairsBit) != 0) return true;
    // The count is never trusted for memory: each pair is read before it is
    // stored, so a count beyond the image fails at its end.
    for (uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!reader.ReadString(key) || !reader.ReadString(value)) return false;
        data.emplace(std::move(key), std::move(value));
    }
    return true;
}

bool CGUIUserComponentModel::DumpText(const std::string& indent, std::string& out) const {
    const SDumpWriter w{&indent, &out};
    w.WriteLine(UserComponentText(kUserComponentNameKey) + " = \"" + name + "\"");
    if (data.empty()) return true;
    // Keys and values alternate in one flat list: a=1 and b=2 give "a", "1", "b", "2", which
    // ReadEX pairs up again.
    std::string list;
    for (const auto& [key, value] : data)
        list += "\"" + EscapeDumpText(key) + "\", \"" + EscapeDumpText(value) + "\", ";
    w.WriteLine(UserComponentText(kUserComponentDataKey) + " = [" + list + "]");
    return true;
}

bool CGUIUserComponentModel::ReadEX(const common::CEXTreeReader& tree) {
    data.clear();
    name = tree.GetString(UserComponentText(kUserComponentNameKey).c_str(), std::string());
    const common::CEXArrayReader pairs(tree.GetArray(UserComponentText(kUserComponentDataKey).c_str()));
    const int count = pairs.GetSize();
    if (count % 2 != 0) return false;
    // Strings 0 and 1 make the first pair, 2 and 3 the second. A repeated key keeps its first
    // value, as in Load.
    for (int i = 0; i + 1 < count; i += 2)
        data.emplace(pairs.GetString(i, std::string()), pairs.GetString(i + 1, std::string()));
    return true;
}

CGUIUserComponentView::CGUIUserComponentView(CGUIComponent& owner) : CGUIControlView(owner, viewtype::kUserComponent) {}

std::shared_ptr<CGUIComponent> CGUIUserComponentView::Inner() const {
    const CChildNumbers& children = std::as_const(Owner()).GetModel().Children;
    // A first child numbered 0 and an owner without a map both count as having no child, which the
    // callers see as null.
    if (children.empty() || children.front() == 0 || !Owner().GetMap()) return nullptr;
    return Owner().GetMap()->FindComponent(children.front());
}

void CGUIUserComponentView::Update(int32_t, const SDrawState&, int32_t, int32_t) {
    // The inner component is updated by the tree like any other child.
    if (const std::shared_ptr<CGUIComponent> inner = Inner())
        inner->SetModelValue(&CGUIModel::OriginType, std::as_const(Owner()).GetModel().OriginType);
    RaiseCreated();
}

void CGUIUserComponentView::GetSize(int32_t& width, int32_t& height, int32_t) {
    // A chain of user components each sized by the next, or a ring of them.
    const CSizeNestingScope nesting;
    // The flag belongs to the view, so a ring that is measured again and again logs one line for
    // each view and not one for each call.
    if (nesting.TooDeep() && !m_nestingReported) {
        m_nestingReported = true;
        WriteLogLine(common::Format(EngineText(EEngineText::SizeTooDeep), Owner().GetNumber()));
    }
    // Not asking the child is what ends the recursion. In a ring of two user components the
    // innermost call falls through to 200 x 200, and the outer calls pass that size back.
    const std::shared_ptr<CGUIComponent> inner = nesting.TooDeep() ? nullptr : Inner();
    if (CGUIView* view = inner ? inner->GetView() : nullptr) {
        view->GetSize(width, height, 1);
        return;
    }
    width = kUserComponentDefaultSize;
    height = kUserComponentDefaultSize;
}

namespace {

CGUIView* CreateUserComponentView(CGUIComponent& component, int32_t) {
    return new CGUIUserComponentView(component);
}

bool LoadUserComponentView(CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
    // The cast holds because this function is registered only for the type whose create function
    // makes this class.
    auto& user = static_cast<CGUIUserComponentView&>(view);
    // A restored user component was created before it was saved.
    user.Subject().SetCreated();
    return user.Model().Load(reader);
}

bool ReadUserComponentViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext&, int32_t,
                             int32_t) {
    return static_cast<CGUIUserComponentView&>(view).Model().ReadEX(tree);
}

}  // namespace

void RegisterUserComponentView() {
    SViewType entry;
    entry.create = CreateUserComponentView;
    entry.load = LoadUserComponentView;
    entry.readEX = ReadUserComponentViewEX;
    RegisterControlViewType(viewtype::kUserComponent, entry);
}

}  // namespace partsengine
