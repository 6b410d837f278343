#include "platform/window/dialog.h"
#include "platform/window/window_system.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

Uint32 IconFlags(uint32_t style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

struct SButton {
    int id;
    const char* text;
    Uint32 flags;
};

constexpr int kClosed = -1;
constexpr int kNotShown = -2;

// Shows one box; the id of the pressed button, kClosed when the box was
// closed without one, kNotShown when it could not be shown at all (no
// display, or no way to draw a box on it).
int Show(WindowHandle owner, Uint32 flags, const std::string& caption, const std::string& text,
         const std::vector<SButton>& buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    data.reserve(buttons.size());
    for (const SButton& button : buttons) data.push_back({button.flags, button.id, button.text});
    SDL_MessageBoxData box{};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = static_cast<SDL_Window*>(detail::SdlWindowOf(owner));
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = kClosed;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return kNotShown;
    return pressed;
}

template <class T>
bool Offers(const std::vector<T>& items, T item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

int CSdlDialogBackend::ShowMessageBox(const SMessageBoxRequest& request) {
    const std::vector<int> answers = MessageBoxButtons(request.style);
    // Escape (and closing the box) gives Cancel where there is one, else No,
    // else the only button.
    int escape = answers.back();
    if (Offers(answers, IDCANCEL)) escape = IDCANCEL;
    else if (Offers(answers, IDNO)) escape = IDNO;
    std::vector<SButton> buttons;
    for (size_t i = 0; i < answers.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (answers[i] == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({answers[i], MessageBoxAnswerName(answers[i]), flags});
    }
    const int pressed = Show(request.owner, IconFlags(request.style), request.caption, request.text, buttons);
    // A box nobody could see must not answer for the player (a refused exit
    // question would keep the game from closing): it goes to the log and
    // takes the default, as runs without a display do.
    if (pressed == kNotShown) return CLogDialogBackend().ShowMessageBox(request);
    return Offers(answers, pressed) ? pressed : escape;
}

VMErrorChoice CSdlDialogBackend::ShowVMErrorDialog(const SVMErrorDialogRequest& request) {
    const std::vector<VMErrorChoice> choices = VMErrorDialogChoices(request);
    std::vector<SButton> buttons;
    for (VMErrorChoice choice : choices) {
        const Uint32 flags = choice == VMErrorChoice::Stop
                                 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT
                                 : 0;
        buttons.push_back({static_cast<int>(choice), VMErrorChoiceLabel(request, choice).c_str(), flags});
    }
    const int pressed = Show(request.owner, SDL_MESSAGEBOX_ERROR, request.caption, ComposeVMErrorDialogText(request),
                             buttons);
    if (pressed == kNotShown) return CLogDialogBackend().ShowVMErrorDialog(request);
    for (VMErrorChoice choice : choices) {
        if (static_cast<int>(choice) == pressed) return choice;
    }
    return VMErrorChoice::Stop;
}

}  // namespace platform
