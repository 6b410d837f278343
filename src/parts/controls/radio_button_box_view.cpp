#include "parts/controls/radio_button_box_view.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "parts/controls/check_box_view.h"
#include "parts/controls/control_view_type.h"
#include "parts/core/event_args.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_codes.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_model.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"

namespace partsengine {

namespace {

constexpr const char* kRadioTextsUtf8[] = {"检查ボックス列表"};

const std::string& RadioMembersKey() {
    static const CGameTexts<std::size(kRadioTextsUtf8)> texts(kRadioTextsUtf8);
    return texts[0];
}

}  // namespace

void CGUIRadioButtonBoxModel::AddMember(int32_t number) {
    members.erase(std::remove(members.begin(), members.end(), number), members.end());
    members.push_back(number);
    changed = true;
}

bool CGUIRadioButtonBoxModel::RemoveMember(int32_t number) {
    const auto at = std::find(members.begin(), members.end(), number);
    if (at == members.end()) return false;
    members.erase(at);
    changed = true;
    return true;
}

void CGUIRadioButtonBoxModel::RemoveMembers(const std::unordered_set<int32_t>& numbers) {
    if (numbers.empty()) return;
    if (std::erase_if(members, [&numbers](int32_t n) { return numbers.count(n) != 0; }) != 0) changed = true;
}

void CGUIRadioButtonBoxModel::ClearMembers() {
    if (members.empty()) return;
    members.clear();
    changed = true;
}

void CGUIRadioButtonBoxModel::SetMembers(const std::vector<int32_t>& numbers) {
    // The same list as adding them one by one, without a search per number:
    // a long list from a file must not cost its square.
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> kept;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it)
        if (seen.insert(*it).second) kept.push_back(*it);
    members.assign(kept.rbegin(), kept.rend());
    changed = true;
}

bool CGUIRadioButtonBoxModel::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(int32_t(members.size()));
    for (const int32_t n : members) maker.WriteInt32(n);
    return true;
}

bool CGUIRadioButtonBoxModel::Load(fileimage::CFileImageAnalyser& reader) {
    ClearMembers();
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Four bytes a member: a count beyond the image fails before anything
    // is reserved for it.
    if (count > 0 && uint64_t(count) * 4 > reader.GetRemaining()) return false;
    std::vector<int32_t> numbers(size_t(std::max(count, 0)));
    for (int32_t& n : numbers)
        if (!reader.ReadInt32(n)) return false;
    SetMembers(numbers);
    return true;
}

bool CGUIRadioButtonBoxModel::DumpText(const std::string& indent, std::string& out,
                                       const SDumpContext& context) const {
    if (members.empty()) return true;
    std::string list;
    for (const int32_t n : members) {
        const std::string name = context.NumberToName ? context.NumberToName(n) : std::to_string(n);
        list += "\"" + EscapeDumpText(name) + "\", ";
    }
    SDumpWriter{&indent, &out}.WriteLine(RadioMembersKey() + " = [" + list + "]");
    return true;
}

bool CGUIRadioButtonBoxModel::ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context) {
    const common::CEXArrayReader names(tree.GetArray(RadioMembersKey().c_str()));
    std::vector<int32_t> numbers;
    for (int i = 0; i < names.GetSize(); ++i) {
        const std::string name = names.GetString(i, std::string());
        numbers.push_back(context.NameToNumber ? context.NameToNumber(name) : 0);
    }
    SetMembers(numbers);
    return true;
}

CGUIRadioButtonBoxView::CGUIRadioButtonBoxView(CGUIComponent& owner)
    : CGUIControlView(owner, viewtype::kRadioButtonBox) {}

CGUIRadioButtonBoxView::~CGUIRadioButtonBoxView() {
    // Every check box the box ever followed forgets it, members or not (the
    // model may have been loaded over); no view is made on the way out.
    CPartsListMap* map = Owner().GetMap();
    if (!map) return;
    for (const int32_t n : m_followed) {
        const std::shared_ptr<CGUIComponent> member = map->FindComponent(n);
        if (member && member->GetViewType(1) == viewtype::kCheckBox)
            member->ViewAs<CGUICheckBoxView>()->RemoveChangedFlgObserver(this);
    }
}

void CGUIRadioButtonBoxView::Follow(CGUICheckBoxView& box, int32_t number) {
    box.AddChangedFlgObserver(this);
    m_followed.insert(number);
}

void CGUIRadioButtonBoxView::Unfollow(int32_t number) {
    if (CGUICheckBoxView* box = MemberBox(number)) box->RemoveChangedFlgObserver(this);
    m_followed.erase(number);
}

CGUICheckBoxView* CGUIRadioButtonBoxView::MemberBox(int32_t number) {
    // An image may name the box itself: making its own component a check
    // box would destroy the box in the middle of its pass.
    if (number == Owner().GetNumber()) return nullptr;
    CPartsListMap* map = Owner().GetMap();
    const std::shared_ptr<CGUIComponent> member = map ? map->FindComponent(number) : nullptr;
    if (!member) return nullptr;
    member->GetCheckBoxView();
    return member->GetViewType(1) == viewtype::kCheckBox ? member->ViewAs<CGUICheckBoxView>() : nullptr;
}

void CGUIRadioButtonBoxView::AttachCheckBoxes() {
    // The numbers without a component leave together after the pass:
    // removed one at a time, each from the front of what was left, they cost
    // the square of their count (262,144 from an image took 1.6 s).
    const std::vector<int32_t> members = m_model.members;
    std::unordered_set<int32_t> gone;
    for (const int32_t n : members) {
        if (CGUICheckBoxView* box = MemberBox(n))
            Follow(*box, n);
        else
            gone.insert(n);
    }
    m_model.RemoveMembers(gone);
}

bool CGUIRadioButtonBoxView::IsAnyMemberChecked() {
    const std::vector<int32_t> members = m_model.members;
    for (const int32_t n : members)
        if (CGUICheckBoxView* box = MemberBox(n); box && box->Model().checked) return true;
    return false;
}

void CGUIRadioButtonBoxView::AddMember(int32_t number) {
    if (number == Owner().GetNumber()) return;
    CPartsListMap* map = Owner().GetMap();
    const std::shared_ptr<CGUIComponent> member = map ? map->FindComponent(number) : nullptr;
    if (!member || member->GetViewType(1) != viewtype::kCheckBox) return;
    auto* box = member->ViewAs<CGUICheckBoxView>();
    // A member added again is not measured against itself.
    if (box->Model().checked) {
        bool other = false;
        for (const int32_t n : std::vector<int32_t>(m_model.members))
            if (CGUICheckBoxView* b = n == number ? nullptr : MemberBox(n); b && b->Model().checked) other = true;
        if (other) box->SetChecked(false);
    }
    Follow(*box, number);
    m_model.AddMember(number);
    AttachCheckBoxes();
}

void CGUIRadioButtonBoxView::RemoveMember(int32_t number) {
    Unfollow(number);
    m_model.RemoveMember(number);
    AttachCheckBoxes();
}

void CGUIRadioButtonBoxView::ClearMembers() {
    for (const int32_t n : std::vector<int32_t>(m_model.members)) Unfollow(n);
    m_model.ClearMembers();
    AttachCheckBoxes();
}

bool CGUIRadioButtonBoxView::HandleEvent(IEventSender* sender, IEventArgs* args) {
    const int32_t type = args->GetType();
    if (type == guievent::kChanged) return false;
    if (type != guievent::kChangedFlg) return true;
    // Only the members' ChangedFlg reaches here, from their own subjects.
    if (!m_handling) return false;
    m_handling = false;
    CGUICheckBoxView* from = nullptr;
    for (const int32_t n : std::vector<int32_t>(m_model.members))
        if (CGUICheckBoxView* box = MemberBox(n); box && static_cast<IEventSender*>(box) == sender) from = box;
    if (CGUICheckBoxView* box = from) {
        if (box->Model().checked) {
            SChangedEventArgs changed;
            Subject().Notify(&changed, nullptr);
            for (const int32_t n : std::vector<int32_t>(m_model.members))
                if (CGUICheckBoxView* other = MemberBox(n); other && other != box) other->SetChecked(false);
        } else {
            box->SetChecked(true);
        }
    }
    m_handling = true;
    return false;
}

namespace {

CGUIView* CreateRadioButtonBoxView(CGUIComponent& component, int32_t) {
    return new CGUIRadioButtonBoxView(component);
}

bool LoadRadioButtonBoxView(CGUIView& view, int32_t, fileimage::CFileImageAnalyser& reader) {
    auto& box = static_cast<CGUIRadioButtonBoxView&>(view);
    // A restored box was created before it was saved; its members are
    // attached once every component of the image is there.
    box.Subject().SetCreated();
    return box.Model().Load(reader);
}

bool ReadRadioButtonBoxViewEX(CGUIView& view, const common::CEXTreeReader& tree, const SEXReadContext& context,
                              int32_t, int32_t) {
    auto& box = static_cast<CGUIRadioButtonBoxView&>(view);
    box.Subject().SetCreated();
    // Members later in the definition do not exist yet: they are attached
    // by the group refresh that follows the whole definition.
    return box.Model().ReadEX(tree, context);
}

void RefreshRadioButtonBox(CGUIView& view) { static_cast<CGUIRadioButtonBoxView&>(view).AttachCheckBoxes(); }

}  // namespace

void RegisterRadioButtonBoxView() {
    SViewType entry;
    entry.create = CreateRadioButtonBoxView;
    entry.load = LoadRadioButtonBoxView;
    entry.readEX = ReadRadioButtonBoxViewEX;
    entry.refreshGroup = RefreshRadioButtonBox;
    RegisterControlViewType(viewtype::kRadioButtonBox, entry);
}

}  // namespace partsengine
