// cgview [--frames=N] GAME_FOLDER NAME...
//
// Shows pictures of a game folder the way the runtime would: the game folder
// is opened by the runtime's own start-up (start-up ini, archives, debug
// folders), each named picture comes from the CG manager, sits centred on a
// sprite of the sprite engine and is presented through the main view. A key
// or a click shows the next picture, Escape or closing the window ends.
// Without a real window (TOVAR_BACKEND=headless) each picture is presented
// for 60 frames (N with --frames); TOVAR_FRAME_DIR then captures the frames
// as the runtime's.
//
// Exit status: 0 when every picture was shown, 1 when one could not be
// loaded or the game folder could not be opened, 2 for a wrong command line.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cg/manager/cg_manager.h"
#include "cg/sprites/sprite.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/main_system.h"
#include "platform/proc/termination.h"
#include "platform/window/window.h"
#include "shell/entry.h"
#include "shell/main_system.h"

namespace {

constexpr int kCgviewHeadlessFrames = 60;
// More input messages than this in one frame wait for the next.
constexpr int kCgviewPumpsPerFrame = 16;

// The sprite covering the picture's pixels one to one, centred in the view
// (rounded to whole pixels, so that nothing is resampled).
std::shared_ptr<dalvet::CSprite> CgviewCentredSprite(ISurface* picture, int viewWidth, int viewHeight) {
    auto sprite = std::make_shared<dalvet::CSprite>();
    sprite->SetSurface(picture);
    const int width = picture->GetWidth(), height = picture->GetHeight();
    const float left = static_cast<float>((viewWidth - width) / 2), top = static_cast<float>((viewHeight - height) / 2);
    const float right = left + static_cast<float>(width), bottom = top + static_cast<float>(height);
    const float hx = static_cast<float>(viewWidth) * 0.5f, hy = static_cast<float>(viewHeight) * 0.5f;
    const Vector4 corners[4] = {{left / hx, -top / hy, 0, 1},
                                {right / hx, -top / hy, 0, 1},
                                {left / hx, -bottom / hy, 0, 1},
                                {right / hx, -bottom / hy, 0, 1}};
    const float uv[8] = {0, 0, static_cast<float>(width), 0, 0, static_cast<float>(height),
                         static_cast<float>(width), static_cast<float>(height)};
    sprite->SetProjection(corners, corners, uv, common::CSize(viewWidth, viewHeight));
    return sprite;
}

// Key and mouse-button presses, each counted once: a key held down from
// before (the key that showed the last picture) is not a new press.
class CCgviewPresses {
public:
    CCgviewPresses() { (void)Take(); }
    // True when a key or button went down since the last call.
    bool Take() {
        bool pressed = false;
        for (int key = 1; key < 255; ++key) {
            const bool down = (platform::GetKeyState(key) & 0x8000) != 0;
            if (down && !m_down[static_cast<size_t>(key)]) pressed = true;
            m_down[static_cast<size_t>(key)] = down;
        }
        return pressed;
    }
    static bool IsEscapeDown() { return (platform::GetKeyState(platform::VK_ESCAPE) & 0x8000) != 0; }

private:
    std::array<bool, 256> m_down{};
};

enum class ECgviewShown { Next, End };

// Presents the picture until the next one is asked for (or its frames are
// done headless), or until the viewer is to end.
ECgviewShown CgviewShow(IMainWindow& window, dalvet::CSpriteEngine& sprites, const std::shared_ptr<dalvet::CSprite>& sprite,
                        bool headless, int headlessFrames) {
    auto& list = sprites.Renderer()->CurrentList().Sprites();
    list.clear();
    sprites.DrawSprite(sprite);
    CCgviewPresses presses;
    for (int frame = 0;; ++frame) {
        // The pump stops after each key or button message, so that a press
        // and its release arriving together are still seen as a press.
        for (int pump = 0; pump < kCgviewPumpsPerFrame; ++pump) {
            if (!window.PumpMessages(true) || CCgviewPresses::IsEscapeDown()) return ECgviewShown::End;
            if (presses.Take()) return ECgviewShown::Next;
        }
        if (headless && frame >= headlessFrames) return ECgviewShown::Next;
        if (!sprites.UpdateFrame() || !window.Present()) {
            std::fprintf(stderr, "cgview: the frame could not be presented\n");
            return ECgviewShown::End;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int headlessFrames = kCgviewHeadlessFrames;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--frames=", 9) == 0) {
        char* end = nullptr;
        const long frames = std::strtol(argv[1] + 9, &end, 10);
        if (*end != '\0' || frames < 1 || frames > 100000) {
            std::fprintf(stderr, "cgview: --frames needs a number from 1 to 100000\n");
            return 2;
        }
        headlessFrames = static_cast<int>(frames);
        first = 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: cgview [--frames=N] GAME_FOLDER NAME...\n");
        return 2;
    }
    const char* const folder = argv[first];
    platform::proc::CatchTerminationSignals();
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "cgview: cannot open the game folder %s: %s\n", folder, error.message().c_str());
        return 1;
    }
    if (!mainsystem::SetUpBaseFolder()) return 1;

    mainsystem::CMainSystem system;
    if (!system.Init(nullptr, std::string())) {
        system.Shutdown();
        std::fprintf(stderr, "cgview: the game in %s did not start\n", folder);
        return 1;
    }
    auto* window = static_cast<IMainWindow*>(system.QueryInterface(kIID_IMainWindow));
    cgmanager::CCGManager* pictures = cgmanager::GetCGManager();
    dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine();
    if (!window || !pictures || !sprites || !sprites->Renderer()) {
        system.Shutdown();
        std::fprintf(stderr, "cgview: the game in %s has no picture road\n", folder);
        return 1;
    }
    const bool headless = platform::ActiveWindowBackend() == platform::WindowBackend::Headless;
    int status = 0;
    for (int i = first + 1; i < argc; ++i) {
        const common::CInterfacePtr<ISurface> picture = pictures->LoadCG(argv[i]);
        if (!picture.IsValid()) {
            std::fprintf(stderr, "cgview: no picture \"%s\" in %s\n", argv[i], folder);
            status = 1;
            continue;
        }
        const auto sprite = CgviewCentredSprite(picture.Get(), window->GetViewWidth(), window->GetViewHeight());
        if (CgviewShow(*window, *sprites, sprite, headless, headlessFrames) == ECgviewShown::End) break;
    }
    sprites->Renderer()->CurrentList().Sprites().clear();
    system.Shutdown();
    return status;
}
