// The user component (component type 17): a control kind of the script's
// own, built out of ordinary components. It draws nothing and has no
// children of its own; it keeps a name and string data for the script,
// saves them with the GUI state, is as large as the first child of its
// component and hands that child its origin mode. Everything else it
// answers inertly.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "parts/controls/control_view.h"

namespace common {
class CEXTreeReader;
}
namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIUserComponentModel {
public:
    CGUIUserComponentModel() = default;
    virtual ~CGUIUserComponentModel() = default;

    void SetName(const std::string& value) { name = value; }
    const std::string& GetName() const { return name; }
    // Inserts or replaces.
    void SetData(const std::string& key, const std::string& value) { data[key] = value; }
    // Empty for a key never set.
    std::string GetData(const std::string& key) const;

    // The name, the pair count, then key and value of each pair.
    bool Save(fileimage::CFileImageMaker& maker) const;
    // A count of 0 or with its top bit set holds no pairs. A repeated key
    // keeps its first value. False at the first short read, with the name
    // and the pairs read so far kept.
    bool Load(fileimage::CFileImageAnalyser& reader);
    // The name line, then the pairs' line unless there are none.
    bool DumpText(const std::string& indent, std::string& out) const;
    // "数据" is taken two strings at a time; an odd count fails with the
    // name stored and no pairs.
    bool ReadEX(const common::CEXTreeReader& tree);

    std::string name;
    // Ordered, so that images and dumps come out the same every time.
    std::map<std::string, std::string> data;
};

class CGUIUserComponentView final : public CGUIControlView {
public:
    explicit CGUIUserComponentView(CGUIComponent& owner);
    ~CGUIUserComponentView() override = default;

    // The first child takes the owner's origin mode; Created once.
    void Update(int32_t time, const SDrawState& drawState, int32_t growWidth, int32_t growHeight) override;
    // The first child's size of state 1; 200 x 200 without one, and asked
    // too deep inside other sizes (logged once).
    void GetSize(int32_t& width, int32_t& height, int32_t state) override;
    bool SaveModel(fileimage::CFileImageMaker& maker) override { return m_model.Save(maker); }
    bool DumpModel(const std::string& indent, std::string& out, const SDumpContext&) override {
        return m_model.DumpText(indent, out);
    }

    CGUIUserComponentModel& Model() { return m_model; }

private:
    // What reaches it is raised without a sender.
    IEventSender* PassedSender(IEventSender*) override { return nullptr; }
    std::shared_ptr<CGUIComponent> Inner() const;

    CGUIUserComponentModel m_model;
    bool m_nestingReported = false;
};

// Fills the view factory's type 17 with the user component.
void RegisterUserComponentView();

}  // namespace partsengine
