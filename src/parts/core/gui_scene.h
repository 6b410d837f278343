// One complete GUI: the message list the script reads, the activity
// instances and the controller stack with its registry. The engine keeps a
// main scene, which every lookup by number goes to, and a second scene that
// is updated and drawn before it. The scene forwards lookups to its stack,
// keeps the two user values the script attaches to components, and reads
// and writes its part of the GUI state image. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "parts/core/activity_files.h"
#include "parts/core/activity_table.h"
#include "parts/core/gui_controller.h"
#include "parts/core/gui_message_list.h"

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIScene {
public:
    CGUIScene(CActivityFileManager* activityFiles, SPartsContext* context);
    // The layers go first, then the messages.
    virtual ~CGUIScene();
    CGUIScene(const CGUIScene&) = delete;
    CGUIScene& operator=(const CGUIScene&) = delete;

    std::shared_ptr<CGUIComponent> GetComponent(int32_t number) { return m_stack.GetComponent(number); }
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const { return m_stack.FindComponent(number); }
    std::shared_ptr<CGUIComponent> GetComponentChecked(int32_t number) { return m_stack.GetComponentChecked(number); }
    // The number's block exists and its slot is used; never creates.
    bool IsNumberInUse(int32_t number) const { return m_stack.GetRegistry().IsInUse(number); }
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& function) const {
        m_stack.ForEachComponent(function);
    }

    // Made when missing.
    void SetUserValues(int32_t number, int32_t a, int32_t b);
    // The first user value; -1 for a number not in use (nothing is made).
    int32_t GetUserValue(int32_t number) const;
    std::string DumpMessages(bool withUserValue) const { return m_messages.Dump(withUserValue); }

    // The scene's part of a scene image: the stack record, both message
    // records, the activity record.
    bool Save(fileimage::CFileImageMaker& maker, bool filtered) const;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);
    // As a failed Load leaves the scene: empty, with its base layer.
    void ClearAfterFailedLoad();
    // One component record, of the component made when missing; a load keeps
    // its user values.
    bool SaveComponent(int32_t number, fileimage::CFileImageMaker& maker);
    bool LoadComponent(int32_t number, int32_t dataVersion, fileimage::CFileImageAnalyser& reader);

    CGUIMessageList& GetMessages() { return m_messages; }
    const CGUIMessageList& GetMessages() const { return m_messages; }
    CGUIControllerStack& GetStack() { return m_stack; }
    const CGUIControllerStack& GetStack() const { return m_stack; }
    CActivityTable& GetActivities() { return m_activities; }
    CActivityFileManager* GetActivityFiles() const { return m_activityFiles; }

private:
    CGUIMessageList m_messages;
    CActivityTable m_activities;
    CActivityFileManager* m_activityFiles;
    CGUIControllerStack m_stack;
};

}  // namespace partsengine
