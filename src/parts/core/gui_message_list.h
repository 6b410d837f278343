// The queue through which the script hears of GUI events: it polls instead of
// being called back. Every event that reaches a scene's message list becomes
// a message; the script reads the oldest one of the main list (the current
// message) and discards it. Entries into a component (MouseEnter, DropEnter)
// wait in the enter list until the engine merges it after the scene's update,
// so that they come after the leaves of the same update. Nothing is dropped
// while the script does not read. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "parts/core/event_subject.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIMessage {
public:
    CGUIMessage() = default;
    CGUIMessage(const CGUIMessage&) = default;
    CGUIMessage(CGUIMessage&&) noexcept = default;
    CGUIMessage& operator=(const CGUIMessage&) = default;
    CGUIMessage& operator=(CGUIMessage&&) noexcept = default;
    virtual ~CGUIMessage() = default;

    // "%10d(%10d) : %s(%s)" with the first user value, else "%10d : %s(%s)":
    // number, event name and the parameters joined by ", ".
    std::string ToText(bool withUserValue) const;
    void Save(fileimage::CFileImageMaker& maker) const;
    // Below data version 41 the record has no second user value (-1).
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    // The raising component's number and user values; 0, -1, -1 for the
    // events of a whole layer, which have no component.
    int32_t Number = 0;
    int32_t UserValue1 = -1;
    int32_t UserValue2 = -1;
    int32_t Code = 0;
    std::vector<CGUIMessageVariable> Variables;
};

class CGUIMessageList final : public IEventObserver {
public:
    // A deque: taking the current message shifts nothing.
    using SList = std::deque<CGUIMessage>;
    enum EList { kMainList, kEnterList };

    CGUIMessageList() = default;
    CGUIMessageList(const CGUIMessageList&) = delete;
    CGUIMessageList& operator=(const CGUIMessageList&) = delete;
    ~CGUIMessageList() override = default;

    // A sender is the component that raised the event (components raise as
    // themselves); none for the events of a whole layer.
    void OnEvent(IEventSender* sender, IEventArgs* args) override;

    // The enter list goes to the end of the main list, in its order.
    void MergeEnterList();
    void Clear(EList list);
    void ClearAll();

    // The current message, or the neutral values (0, -1, -1, -1) without one.
    bool HasMessage() const { return !m_main.empty(); }
    int32_t GetNumber() const;
    int32_t GetUserValue1() const;
    int32_t GetUserValue2() const;
    int32_t GetCode() const;
    // Parameter index of the current message, read as that type whatever
    // its kind; 0, 0.0, false or empty without a message or for an index
    // outside its parameters.
    int32_t GetIntParam(int32_t index) const;
    float GetFloatParam(int32_t index) const;
    bool GetFlagParam(int32_t index) const;
    std::string GetStringParam(int32_t index) const;
    // Nothing without a message.
    void RemoveCurrent();
    // The messages of the number, the main list's first, then the enter
    // list's, go to the front of the main list; nothing while the main list
    // is empty.
    void BringToFront(int32_t number);

    // Every message of the main list, then of the enter list, each line
    // ending in CR LF.
    std::string Dump(bool withUserValue) const;

    // int32 count, then the messages.
    void SaveList(EList list, fileimage::CFileImageMaker& maker) const;
    // Appends to the list; a count of 0 or less reads none. The messages read
    // before a failing one stay.
    bool LoadList(EList list, int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    const SList& GetList(EList list) const { return list == kMainList ? m_main : m_enter; }

private:
    const CGUIMessageVariable* FindParam(int32_t index) const;

    SList m_main;
    SList m_enter;
};

}  // namespace partsengine
