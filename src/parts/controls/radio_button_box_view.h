// The radio button box (component type 9): no picture and no size; it
// makes check box components elsewhere in the tree (its members, by number)
// a group in which at most one is checked. It follows each member's
// ChangedFlg: a member that becomes checked unchecks the others and the box
// reports Changed; a checked member the user unchecks is checked again.
// Members are check boxes always: every pass over them gives a member whose
// view was replaced a check box view again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "parts/controls/control_view.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUICheckBoxView;
struct SEXReadContext;

class CGUIRadioButtonBoxModel {
public:
    CGUIRadioButtonBoxModel() = default;
    virtual ~CGUIRadioButtonBoxModel() = default;

    // An earlier entry of the number goes; the number is appended.
    void AddMember(int32_t number);
    // False when the number was no member.
    bool RemoveMember(int32_t number);
    // Every entry of these numbers, in one pass; marked changed only when
    // one left.
    void RemoveMembers(const std::unordered_set<int32_t>& numbers);
    void ClearMembers();

    // The count, then the numbers.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // The version is not consulted. A repeated number keeps only its last
    // place. False when the image ends early, without any member taken.
    bool Load(fileimage::CFileImageAnalyser& reader);
    // Nothing without members; else one line of the members' names.
    bool DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const;
    // The members named in the definition, each turned into a number.
    bool ReadEX(const common::CEXTreeReader& tree, const SEXReadContext& context);

    std::vector<int32_t> members;
    bool changed = true;

private:
    // Keeps the last place of every number.
    void SetMembers(const std::vector<int32_t>& numbers);
};

class CGUIRadioButtonBoxView final : public CGUIControlView {
public:
    explicit CGUIRadioButtonBoxView(CGUIComponent& owner);
    // Leaves every check box it follows.
    ~CGUIRadioButtonBoxView() override;

    void Update(int32_t, const SDrawState&, int32_t, int32_t) override { RaiseCreated(); }
    void GetSize(int32_t& width, int32_t& height, int32_t) override { width = height = 0; }
    bool HitTest(int32_t, int32_t, bool) override { return false; }
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext& context) override {
        return m_model.DumpText(indent, out, context);
    }

    // Nothing for the box's own number, a number without a component or a
    // component that is no check box. A checked newcomer is unchecked when
    // another member is checked already.
    void AddMember(int32_t number);
    void RemoveMember(int32_t number);
    void ClearMembers();
    // Drops the numbers without a component (and the box's own, which an
    // image may hold); the others become check boxes followed by the box.
    void AttachCheckBoxes();
    bool IsAnyMemberChecked();

    CGUIRadioButtonBoxModel& Model() { return m_model; }

private:
    bool HandleEvent(IEventSender* sender, IEventArgs* args) override;
    // The member's check box view, made one when it is not; null without a
    // component.
    CGUICheckBoxView* MemberBox(int32_t number);
    void Follow(CGUICheckBoxView& box, int32_t number);
    // The member's check box (made one) forgets the box.
    void Unfollow(int32_t number);

    CGUIRadioButtonBoxModel m_model;
    // Off while the box reacts to a member, so that what it changes itself
    // is not handled again.
    bool m_handling = true;
    // The numbers of the check boxes it registered with, which may outlast
    // their membership when the model is loaded over. A set: a search of a
    // list for each member cost the square of a long group.
    std::unordered_set<int32_t> m_followed;
};

// Fills the view factory's type 9 with the radio button box.
void RegisterRadioButtonBoxView();

}  // namespace partsengine
