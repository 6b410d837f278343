/*
 * Turns GUI events into queued messages and gives the script access to the oldest one. OnEvent
 * copies the event's data into a message and puts it in the main or the enter list; MergeEnterList
 * later moves the waiting enter messages behind the main ones. The getters read the front of the
 * main list, which stays current until RemoveCurrent pops it or BringToFront reorders the lists.
 * Both lists can be dumped as text, or saved and loaded one at a time, and each record is charged
 * against a state limit on the way.
 */
#include "parts/core/gui_message_list.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "parts/core/engine_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

constexpr int32_t kEventMouseEnter = 0;
constexpr int32_t kEventDropEnter = 11;

}  // namespace

// ---- one parameter

std::string CGUIMessageVariable::ToText() const {
    // Only the field that Kind selects is printed: a float of 1.5 gives "1.500000", a bool gives 1
    // or 0, and an unknown kind gives an empty text.
    switch (Kind) {
    case kInt: return common::Format("%d", IntValue);
    case kFloat: return common::Format("%f", FloatValue);
    case kBool: return common::Format("%d", BoolValue ? 1 : 0);
    case kString: return StringValue;
    default: return std::string();
    }
}

// The kind goes first as one byte, because Load needs it to know which value follows. An unknown
// kind writes no value, and Load accordingly reads none for it.
void CGUIMessageVariable::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteUInt8(uint32_t(Kind) & 0xFFu);
    switch (Kind) {
    case kInt: maker.WriteInt32(IntValue); break;
    // The float is stored by its bits, not converted to an integer: 1.0f is written as 0x3F800000,
    // so no precision is lost.
    case kFloat: maker.WriteInt32(std::bit_cast<int32_t>(FloatValue)); break;
    case kBool: maker.WriteBool(BoolValue); break;
    case kString: maker.WriteString(StringValue); break;
    default: break;
    }
}

bool CGUIMessageVariable::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    // Older images hold the kind as an int32 of which only the low byte counts, so four bytes must
    // be consumed here instead of one, or every later read would be shifted.
    if (dataVersion < 39) {
        int32_t kind = 0;
        if (!reader.ReadInt32(kind)) return false;
        Kind = kind & 0xFF;
    } else {
        uint8_t kind = 0;
        if (!reader.ReadUInt8(kind)) return false;
        Kind = kind;
    }
    switch (Kind) {
    case kInt: return reader.ReadInt32(IntValue);
    case kFloat: return reader.ReadFloat(FloatValue);
    case kBool: return reader.ReadBool(BoolValue);
    case kString: return reader.ReadString(StringValue);
    default: return true;
    }
}

// ---- one message

std::string CGUIMessage::ToText(bool withUserValue) const {
    // A code outside the name table, negative ones included, gets the unknown-event text instead
    // of an index past the table.
    const std::string& name =
        Code >= 0 && Code < kGUIEventCount ? std::string(GUIEventNames[Code]) : EngineText(EEngineText::UnknownEvent);
    std::string parameters;
    for (const CGUIMessageVariable& v : Variables) parameters += v.ToText() + ", ";
    // Each parameter was added with ", " behind it, so the last two characters go: "3, 1, "
    // becomes "3, 1". Without parameters there is nothing to cut, and the size must not go below
    // zero.
    if (!parameters.empty()) parameters.resize(parameters.size() - 2);
    if (withUserValue) return common::Format("%10d(%10d) : %s(%s)", Number, UserValue1, name, parameters);
    return common::Format("%10d : %s(%s)", Number, name, parameters);
}

void CGUIMessage::Save(fileimage::CFileImageMaker& maker) const {
    // The size before the record is kept so that the bytes charged at the end are this record's
    // alone, not those of the whole image.
    const size_t start = maker.GetSize();
    maker.WriteInt32(Number);
    maker.WriteInt32(UserValue1);
    maker.WriteInt32(UserValue2);
    maker.WriteInt32(Code);
    maker.WriteInt32(int32_t(Variables.size()));
    for (const CGUIMessageVariable& v : Variables) v.Save(maker);
    (void)ChargeState(MessageRecordCharge(int64_t(Variables.size()), int64_t(maker.GetSize() - start)));
}

bool CGUIMessage::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    // The reader counts down the bytes left, so the record's length is this value minus what
    // remains at the end.
    const size_t start = reader.GetRemaining();
    CStateRecordRoom room(reader, [](int64_t count, int64_t bytes) { return MessageRecordCharge(count, bytes); });
    if (!reader.ReadInt32(Number) || !reader.ReadInt32(UserValue1)) return false;
    // Set before the version check, so that a record without the field ends with -1 even if the
    // message held another value.
    UserValue2 = -1;
    if (dataVersion >= 41 && !reader.ReadInt32(UserValue2)) return false;
    int32_t count = 0;
    if (!reader.ReadInt32(Code) || !reader.ReadInt32(count)) return false;
    Variables.clear();
    // Every parameter takes at least its kind's byte: a count the rest of
    // the image cannot hold fails here, before anything is made for it.
    if (count > 0 && size_t(count) > reader.GetRemaining()) return false;
    // Nor past the room the image's limit leaves.
    if (!StateChargeRoom(MessageRecordCharge(std::max(count, 0), 0))) return false;
    room.SetArgument(std::max(count, 0));
    // The reservation comes after both checks on the count, so a damaged count cannot ask for a
    // huge block. A negative count reserves nothing and the loop below does not run.
    Variables.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        CGUIMessageVariable v;
        if (!v.Load(dataVersion, reader)) return false;
        Variables.push_back(std::move(v));
    }
    // The charge uses the bytes really read, and a refused charge fails the load even though all
    // fields were read.
    return ChargeState(MessageRecordCharge(int64_t(Variables.size()), int64_t(start - reader.GetRemaining())));
}

// ---- the list

void CGUIMessageList::OnEvent(IEventSender* sender, IEventArgs* args) {
    // With no sender the message keeps its defaults of 0, -1 and -1, which mark an event of a
    // whole layer.
    CGUIMessage message;
    if (sender) {
        // The list observes components and layer input controllers only, and
        // those raise as themselves or as nobody.
        const auto* component = static_cast<const CGUIComponent*>(sender);
        // The cast is unchecked: an observed subject that raises events as itself must be a
        // CGUIComponent.
        message.Number = component->GetNumber();
        message.UserValue1 = std::as_const(*component).GetModel().ReservedA;
        message.UserValue2 = std::as_const(*component).GetModel().ReservedB;
    }
    message.Code = args->GetType();
    // The arguments fill the parameters themselves, in their own order, which is the index order
    // the script later uses. args must not be null, since it is used without a check.
    args->GetVariables(message.Variables);
    (message.Code == kEventMouseEnter || message.Code == kEventDropEnter ? m_enter : m_main)
        .push_back(std::move(message));
}

void CGUIMessageList::MergeEnterList() {
    // The messages are moved, not copied, so the enter list must be cleared afterwards; otherwise
    // emptied messages would be merged again the next time.
    if (m_enter.empty()) return;
    std::move(m_enter.begin(), m_enter.end(), std::back_inserter(m_main));
    m_enter.clear();
}

void CGUIMessageList::Clear(EList list) { (list == kMainList ? m_main : m_enter).clear(); }

void CGUIMessageList::ClearAll() {
    m_main.clear();
    m_enter.clear();
}

// A layer event also has number 0, so this value alone does not tell an empty list from a message;
// HasMessage does.
int32_t CGUIMessageList::GetNumber() const { return m_main.empty() ? 0 : m_main.front().Number; }

int32_t CGUIMessageList::GetUserValue1() const { return m_main.empty() ? -1 : m_main.front().UserValue1; }

int32_t CGUIMessageList::GetUserValue2() const { return m_main.empty() ? -1 : m_main.front().UserValue2; }

int32_t CGUIMessageList::GetCode() const { return m_main.empty() ? -1 : m_main.front().Code; }

// Shared by the four parameter getters, so that a missing message, a negative index and an index
// past the end all give null. The pointer leads into the front message and must not be kept past
// RemoveCurrent or BringToFront.
const CGUIMessageVariable* CGUIMessageList::FindParam(int32_t index) const {
    if (m_main.empty() || index < 0) return nullptr;
    const std::vector<CGUIMessageVariable>& variables = m_main.front().Variables;
    return size_t(index) < variables.size() ? &variables[size_t(index)] : nullptr;
}

int32_t CGUIMessageList::GetIntParam(int32_t index) const {
    const CGUIMessageVariable* v = FindParam(index);
    return v ? v->IntValue : 0;
}

float CGUIMessageList::GetFloatParam(int32_t index) const {
    const CGUIMessageVariable* v = FindParam(index);
    return v ? v->FloatValue : 0.0f;
}

bool CGUIMessageList::GetFlagParam(int32_t index) const {
    const CGUIMessageVariable* v = FindParam(index);
    return v && v->BoolValue;
}

std::string CGUIMessageList::GetStringParam(int32_t index) const {
    const CGUIMessageVariable* v = FindParam(index);
    return v ? v->StringValue : std::string();
}

void CGUIMessageList::RemoveCurrent() {
    if (!m_main.empty()) m_main.pop_front();
}

// For example, with numbers 1, 2, 1 in the main list and 2, 1 in the enter list, asking for 2
// gives 2, 2, 1, 1 in the main list and leaves 1 in the enter list.
void CGUIMessageList::BringToFront(int32_t number) {
    // With no current message the enter list is left alone too, so its messages still wait for the
    // merge.
    if (m_main.empty()) return;
    const auto ofNumber = [number](const CGUIMessage& m) { return m.Number == number; };
    // The number's messages keep their order: first the main list's, then
    // the enter list's; the rest of each list keeps its order too.
    const auto takeFrom = [&](SList& list, SList& taken) {
        // The partition is stable because the order of messages is the order in which the script
        // hears of the events. The wanted ones end up before rest, are moved out, and their
        // emptied places are erased.
        const auto rest = std::stable_partition(list.begin(), list.end(), [&](const CGUIMessage& m) {
            return ofNumber(m);
        });
        std::move(list.begin(), rest, std::back_inserter(taken));
        list.erase(list.begin(), rest);
    };
    SList front;
    takeFrom(m_main, front);
    takeFrom(m_enter, front);
    // No match means that neither partition changed an order and nothing was erased, so the lists
    // are as they were.
    if (front.empty()) return;
    std::move(m_main.begin(), m_main.end(), std::back_inserter(front));
    m_main = std::move(front);
}

std::string CGUIMessageList::Dump(bool withUserValue) const {
    std::string out;
    for (const SList* list : {&m_main, &m_enter})
        for (const CGUIMessage& message : *list) out += message.ToText(withUserValue) + "\r\n";
    return out;
}

// The list's kind is not written, so the caller must load the lists in the same order as it saved
// them.
void CGUIMessageList::SaveList(EList list, fileimage::CFileImageMaker& maker) const {
    const SList& messages = GetList(list);
    maker.WriteInt32(int32_t(messages.size()));
    for (const CGUIMessage& message : messages) message.Save(maker);
}

bool CGUIMessageList::LoadList(EList list, int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // The list is not cleared first; a caller that wants to replace its content must call Clear or
    // ClearAll before.
    SList& messages = list == kMainList ? m_main : m_enter;
    // Read one at a time: every message takes bytes of the image, so a
    // count larger than the image ends at its end.
    for (int32_t i = 0; i < count; ++i) {
        CGUIMessage message;
        if (!message.Load(dataVersion, reader)) return false;
        messages.push_back(std::move(message));
    }
    return true;
}

}  // namespace partsengine
