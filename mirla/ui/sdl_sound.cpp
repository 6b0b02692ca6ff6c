#include "ui/sdl_sound.h"

namespace mirla::ui {

namespace {

SDL_AudioDeviceID open_device(bool capture, std::string& error) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = sound_rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // queued, not pulled
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (device == 0) error = SDL_GetError();
    return device;
}

}  // namespace

SoundOutput::~SoundOutput() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
}

bool SoundOutput::open() {
    if (m_device != 0) return true;
    m_device = open_device(false, m_error);
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
    return m_device != 0;
}

void SoundOutput::play(const uint8_t* samples, size_t count) {
    if (m_device == 0 || count == 0) return;
    SDL_QueueAudio(m_device, samples, static_cast<Uint32>(count));
}

void SoundOutput::reset() {
    if (m_device != 0) SDL_ClearQueuedAudio(m_device);
}

size_t SoundOutput::queued() const { return m_device != 0 ? SDL_GetQueuedAudioSize(m_device) : 0; }

SoundInput::~SoundInput() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
}

bool SoundInput::open() {
    if (m_device != 0) return true;
    m_device = open_device(true, m_error);
    return m_device != 0;
}

void SoundInput::start() {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
}

void SoundInput::stop() {
    if (m_device == 0) return;
    SDL_PauseAudioDevice(m_device, 1);
    SDL_ClearQueuedAudio(m_device);
}

size_t SoundInput::read(uint8_t* samples, size_t count) {
    if (m_device == 0 || count == 0) return 0;
    return SDL_DequeueAudio(m_device, samples, static_cast<Uint32>(count));
}

}  // namespace mirla::ui
