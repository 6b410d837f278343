// The main window's text input as the text controls see it, in process: the
// test types committed text and switches composition and candidates on and
// off, and reads back what the controls asked of it.
#pragma once

#include <string>
#include <vector>

#include "foundation/main_system.h"

namespace partstest {

class CFakeInputString final : public mainwindow::IInputString {
public:
    void AppendText(const char* text) override {
        if (enabled) m_text += text;
    }
    void SetTransform(int, int, float, float) override {}
    void SetFont(int size, const char* face, int weight) override {
        fontSize = size;
        fontFace = face;
        fontWeight = weight;
    }
    void SetPosition(int x, int y) override {
        positionX = x;
        positionY = y;
    }
    void Enable() override {
        enabled = true;
        calls.push_back("Enable");
    }
    void Disable() override {
        enabled = false;
        calls.push_back("Disable");
    }
    void Open() override {
        open = true;
        calls.push_back("Open");
    }
    void Close() override {
        open = false;
        composing = false;
        calls.push_back("Close");
    }
    bool IsOpen() override { return open; }
    const char* GetText() override { return m_text.c_str(); }
    void Clear() override { m_text.clear(); }
    bool IsComposing() override { return composing; }
    bool UpdateCandidates() override { return candidates; }

    // Typed text arrives whether or not collection was switched on, as a
    // test wants it to.
    void Type(const std::string& text) { m_text += text; }
    const std::string& Typed() const { return m_text; }

    bool enabled = false;
    bool open = false;
    bool composing = false;
    bool candidates = false;
    int fontSize = 0;
    std::string fontFace;
    int fontWeight = -1;
    int positionX = -1;
    int positionY = -1;
    std::vector<std::string> calls;

private:
    std::string m_text;
};

}  // namespace partstest
