// The sound card through SDL2 at 11,025 Hz, 8-bit unsigned, mono: the
// output that "Windows" sound plays the speaker on, and the capture that
// the tape reads when its sound-card input is on.
//
// Whole buffers cross: the output queues each one the devices hand it (SDL
// plays the queue from its audio thread and frees what it played), and the
// capture collects what the card recorded until the devices take it. Both
// run on the GUI thread; SDL's queue functions do their own locking.
//
// No audio subsystem, or a device that will not open, is no device: open()
// says false and the program runs on without it.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/devices.h"

namespace mirla::ui {

class SdlSoundOutput : public SoundOutput {
public:
    SdlSoundOutput() = default;
    ~SdlSoundOutput() override;
    SdlSoundOutput(const SdlSoundOutput&) = delete;
    SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

    bool open();
    bool isOpen() const { return m_device != 0; }
    // Queues samples to play after those already queued.
    void send(const uint8_t* samples, int count) override;
    // Drops whatever is still queued (power-off, a stopped run loop).
    void reset();
    // Bytes queued and not yet played.
    size_t queued() const;
    // The reason the last open failed.
    const std::string& error() const { return m_error; }

private:
    SDL_AudioDeviceID m_device = 0;
    std::string m_error;
};

class SdlSoundInput : public TapeSoundInput {
public:
    SdlSoundInput() = default;
    ~SdlSoundInput() override;
    SdlSoundInput(const SdlSoundInput&) = delete;
    SdlSoundInput& operator=(const SdlSoundInput&) = delete;

    bool open();
    bool available() const override { return m_device != 0; }
    // Recording runs between start and stop; stop drops what was not taken.
    void start() override;
    void stop() override;
    // Takes up to max recorded samples; returns how many it gave.
    int read(uint8_t* samples, int max) override;
    const std::string& error() const { return m_error; }

private:
    SDL_AudioDeviceID m_device = 0;
    std::string m_error;
};

}  // namespace mirla::ui
