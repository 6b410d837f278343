// A scene's layers on the test host with the input engine's answers in the
// test's hands: parts are test views with a rectangle to hit, frames run the
// layers as the engine does (the enter list merged after each), and the
// messages of the main list come out as "number Name(parameters)" lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parts/core/gui_controller.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/input_controller.h"
#include "parts/core/parts_names.h"
#include "parts_test_host.h"
#include "tools/parts/test_views.h"

namespace partstest {

class PartsInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.input = SInputState();
        host.SetScale(1.0f);
        m_z = 0;
        partstools::RegisterTestViewsForAllTypes();
        stack = std::make_unique<partsengine::CGUIControllerStack>(&messages, nullptr);
        Frame();
        stack->BeginInput();
        messages.ClearAll();
    }
    void TearDown() override {
        stack.reset();
        partsengine::ResetViewTypes();
    }

    // A clickable part with a rectangle at (x, y), drawn above those made before.
    partstools::CTestView& Part(int32_t number, int32_t x, int32_t y, int32_t width, int32_t height,
                                bool clickable = true) {
        const std::shared_ptr<partsengine::CGUIComponent> component = stack->GetComponent(number);
        component->GetModel().Clickable = clickable;
        component->GetModel().PosZ = ++m_z;
        auto& view = *component->ViewAs<partstools::CTestView>();
        view.hitRect = true;
        view.hitLeft = x;
        view.hitTop = y;
        view.hitWidth = width;
        view.hitHeight = height;
        return view;
    }
    partsengine::CGUIModel& Model(int32_t number) { return stack->FindComponent(number)->GetModel(); }
    partsengine::CGUIInputController& Input() { return stack->GetCurrent()->GetInput(); }
    int32_t AuxNumber() { return stack->GetCurrent()->GetAuxRoot()->GetNumber(); }

    void Frame(int32_t elapsed = 16) {
        stack->UpdateAll(elapsed, elapsed, partsengine::SMessageWindowState());
        messages.MergeEnterList();
    }
    void MoveTo(int32_t x, int32_t y) {
        host.input.x = x;
        host.input.y = y;
    }
    void Press(int32_t key) { host.input.down[key] = true; }
    void Release(int32_t key) { host.input.down[key] = false; }
    // The messages of the main list since the last call.
    std::vector<std::string> Drain() {
        std::vector<std::string> lines;
        for (const partsengine::CGUIMessage& m : messages.GetList(partsengine::CGUIMessageList::kMainList)) {
            std::string line = std::to_string(m.Number) + (m.UserValue1 >= 0 ? "/" + std::to_string(m.UserValue1) : "") + " " + partsengine::GUIEventNames[m.Code] + "(";
            for (size_t i = 0; i < m.Variables.size(); ++i) line += (i ? "," : "") + m.Variables[i].ToText();
            lines.push_back(line + ")");
        }
        messages.ClearAll();
        return lines;
    }
    // Only the lines of one number (0: the layer's own).
    static std::vector<std::string> Of(const std::vector<std::string>& lines, int32_t number) {
        std::vector<std::string> out;
        const std::string prefix = std::to_string(number) + " ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
    // Without the lines of these event names.
    static std::vector<std::string> Without(const std::vector<std::string>& lines,
                                            const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            bool drop = false;
            for (const std::string& name : names)
                if (line.find(" " + name + "(") != std::string::npos || line.rfind(name + "(", 0) == 0) drop = true;
            if (!drop) out.push_back(line);
        }
        return out;
    }

    CPartsTestHost host;
    partsengine::CGUIMessageList messages;
    std::unique_ptr<partsengine::CGUIControllerStack> stack;

private:
    int32_t m_z = 0;
};

}  // namespace partstest
