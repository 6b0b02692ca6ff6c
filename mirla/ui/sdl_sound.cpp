/*
 * Wraps SDL2 audio devices in queue mode as the speaker output and the tape's capture input. Both
 * classes open through open_device, which starts the audio subsystem on first need, asks for mono
 * unsigned 8-bit sound at sound_sample_rate with no callback, and keeps SDL's error text on
 * failure. A device id of 0 means no device, so each method checks it first and does nothing or
 * returns 0 without one. open() returns true at once if a device is already held.
 */
#include "ui/sdl_sound.h"

namespace mirla::ui {

namespace {

SDL_AudioDeviceID open_device(bool capture, std::string& error) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = sound_sample_rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    // 512 sample frames make up each buffer SDL moves between the card and the queue.
    want.samples = 512;
    want.callback = nullptr;  // queued, not pulled
    SDL_AudioSpec have{};
    // With allowed_changes 0, SDL converts to the wanted format itself, so have is filled but
    // never needs to be read.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (device == 0) error = SDL_GetError();
    return device;
}

}  // namespace

SdlSoundOutput::~SdlSoundOutput() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
}

bool SdlSoundOutput::open() {
    if (m_device != 0) return true;
    m_device = open_device(false, m_error);
    // SDL opens devices paused. Unpausing the output here lets queued samples play at once, while
    // the input waits for start().
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
    return m_device != 0;
}

void SdlSoundOutput::send(const uint8_t* samples, int count) {
    if (m_device == 0 || count <= 0) return;
    SDL_QueueAudio(m_device, samples, static_cast<Uint32>(count));
}

void SdlSoundOutput::reset() {
    if (m_device != 0) SDL_ClearQueuedAudio(m_device);
}

size_t SdlSoundOutput::queued() const { return m_device != 0 ? SDL_GetQueuedAudioSize(m_device) : 0; }

SdlSoundInput::~SdlSoundInput() {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
}

bool SdlSoundInput::open() {
    if (m_device != 0) return true;
    m_device = open_device(true, m_error);
    return m_device != 0;
}

void SdlSoundInput::start() {
    if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
}

void SdlSoundInput::stop() {
    if (m_device == 0) return;
    SDL_PauseAudioDevice(m_device, 1);
    // Dropping the queue keeps old recorded sound from reaching the next read after a later
    // start().
    SDL_ClearQueuedAudio(m_device);
}

int SdlSoundInput::read(uint8_t* samples, int max) {
    if (m_device == 0 || max <= 0) return 0;
    return static_cast<int>(SDL_DequeueAudio(m_device, samples, static_cast<Uint32>(max)));
}

}  // namespace mirla::ui
