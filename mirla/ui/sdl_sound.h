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

namespace mirla::ui {

inline constexpr int sound_rate = 11025;

class SoundOutput {
public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool open();
    bool isOpen() const { return m_device != 0; }
    // Queues samples to play after those already queued.
    void play(const uint8_t* samples, size_t count);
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

class SoundInput {
public:
    SoundInput() = default;
    ~SoundInput();
    SoundInput(const SoundInput&) = delete;
    SoundInput& operator=(const SoundInput&) = delete;

    bool open();
    bool isOpen() const { return m_device != 0; }
    // Recording runs between start and stop; stop drops what was not taken.
    void start();
    void stop();
    // Takes up to count recorded samples; returns how many it gave.
    size_t read(uint8_t* samples, size_t count);
    const std::string& error() const { return m_error; }

private:
    SDL_AudioDeviceID m_device = 0;
    std::string m_error;
};

}  // namespace mirla::ui
