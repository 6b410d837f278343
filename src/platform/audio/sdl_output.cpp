#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <atomic>

namespace platform::audio {
namespace {

std::atomic<bool> g_sdlAudioLeftUp{false};

class CSdlAudioOutput final : public IAudioOutput {
public:
    explicit CSdlAudioOutput(std::shared_ptr<CMixer> mixer) : m_mixer(std::move(mixer)) {}

    bool Start(std::string* error) {
        // A subsystem left up by a failed open is restarted, so that the
        // driver and the card are chosen afresh as on the first open.
        if (g_sdlAudioLeftUp.exchange(false)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &CSdlAudioOutput::FillFromMixer;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our 44100 Hz stereo to the card.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            if (error) *error = SDL_GetError();
            // Without a card the audio subsystem is left up: quitting it
            // waits for SDL's device-watching thread to wake, up to a tenth
            // of a second on the way to the first frame. It ends with the
            // process or at the next open.
            m_subsystem = false;
            g_sdlAudioLeftUp = true;
            return false;
        }
        // The callback fills the card's next period: a mix is heard over the
        // time it lasts, and the play cursors move through it with time.
        m_mixer->SetHeardLater(true);
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    ~CSdlAudioOutput() override {
        // Closing waits for a running callback.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void SDLCALL FillFromMixer(void* self, Uint8* stream, int bytes) {
        auto* output = static_cast<CSdlAudioOutput*>(self);
        output->m_mixer->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
    }

    std::shared_ptr<CMixer> m_mixer;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
};

}  // namespace

std::unique_ptr<IAudioOutput> CreateSdlOutput(std::shared_ptr<CMixer> mixer, std::string* error) {
    auto output = std::make_unique<CSdlAudioOutput>(std::move(mixer));
    if (!output->Start(error)) return nullptr;
    return output;
}

}  // namespace platform::audio
