// A headless graphics engine of the bench's size with the sprite engine over
// it, drawing either to the device itself or through a recorder that counts
// the draws before handing them on.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "../cg/draw_recording_engine.h"
#include "cg/sprites/sprite_engine.h"
#include "graphics/graph_engine.h"
#include "platform/window/window.h"

class CSpriteBenchScreen {
public:
    CSpriteBenchScreen(const char* windowClassName, int32_t width, int32_t height, bool recorded) {
        platform::SelectWindowBackend(platform::WindowBackend::Headless);
        platform::SWindowClass windowClass;
        windowClass.name = windowClassName;
        windowClass.procedure = &platform::DefWindowProc;
        if (!platform::IsWindowClassRegistered(windowClass.name)) platform::RegisterWindowClass(windowClass);
        m_window = platform::CreateWindowEx(0, windowClass.name, "bench", platform::WS_POPUP, 0, 0, width, height,
                                            nullptr, nullptr, nullptr, nullptr);
        engine = std::make_unique<graphengined3d11::CGraphEngine>(m_window, width, height);
        if (!engine->Create() || !engine->BeginScene()) return;
        if (recorded) {
            recorder = std::make_unique<spritebench::CDrawRecordingEngine>(engine.get());
            recorder->AddRef();
        }
        dalvet::CreateSpriteEngine();
        dalvet::SSpriteEngineHost host;
        host.graphEngine = [this] { return Target(); };
        host.viewSize = [width, height] { return common::CSize(width, height); };
        host.timer = &m_timer;
        m_ready = dalvet::InitSpriteEngine(std::move(host));
    }
    ~CSpriteBenchScreen() {
        dalvet::DestroySpriteEngine();
        recorder.reset();
        engine.reset();
        if (m_window) platform::DestroyWindow(m_window);
    }
    CSpriteBenchScreen(const CSpriteBenchScreen&) = delete;
    CSpriteBenchScreen& operator=(const CSpriteBenchScreen&) = delete;

    bool Ready() const { return m_ready; }

    // The frame preparation and the draws of the list handed over; the list
    // is emptied for the next frame.
    bool PrepareAndDraw() {
        dalvet::CSpriteEngine& sprites = *dalvet::GetSpriteEngine();
        const bool ok = sprites.UpdateFrame() && sprites.Renderer()->Draw(Target());
        sprites.ClearDrawList();
        return ok;
    }

    std::unique_ptr<graphengined3d11::CGraphEngine> engine;
    // Held by a count of its own, never released to zero by the engine.
    std::unique_ptr<spritebench::CDrawRecordingEngine> recorder;

private:
    IGraphEngine* Target() const {
        return recorder ? static_cast<IGraphEngine*>(recorder.get()) : static_cast<IGraphEngine*>(engine.get());
    }

    class CStillTimer final : public ITimer {
    public:
        uint32_t GetTime() override { return 0; }
    };
    CStillTimer m_timer;
    platform::WindowHandle m_window = nullptr;
    bool m_ready = false;
};
