// The APF speaker on the sound card ("sonido" 2). The speaker bit (PIA1
// register 3 bit 3) sets the level 64 or 192; the tape, while it moves, sets
// it too (devices/cassette.cpp). The level is sampled every 81.17 processor
// cycles (11,025 Hz at 894,900 Hz) into buffers of 1,100 samples. A full
// buffer goes to the sound card when the level changed within it, or when
// fewer than three buffers have gone since the last change; otherwise it is
// dropped, so a silent machine sends nothing and the card plays silence.
//
// Mode 1 drove the PC speaker's port directly, which only old Windows hosts
// allow; it is never available here (speaker_port_available).
#include "devices/devices.h"
#include "devices/devices_internal.h"

namespace mirla {

namespace {

constexpr int32_t sample_hundredths = 8117;
constexpr int buffers_after_change = 3;

void finish_buffer(SoundState& s) {
    if (s.changed || s.sent_since_change < buffers_after_change) {
        if (s.output) s.output->send(s.buffer.data(), sound_buffer_samples);
        s.sent_since_change = s.changed ? 1 : s.sent_since_change + 1;
        ++s.buffers_sent;
    } else {
        ++s.buffers_dropped;
    }
    s.fill = 0;
    s.changed = false;
}

}  // namespace

void sound_set_output(Machine& m, SoundOutput* output) noexcept {
    m.devices.sound.output = output;
    if (!output && m.devices.sound.mode == sound_card) sound_set_mode(m, sound_card);
}

uint8_t sound_set_mode(Machine& m, int mode) noexcept {
    SoundState& s = m.devices.sound;
    if (mode == sound_card && !s.output) mode = sound_pc_speaker;
    if (mode == sound_pc_speaker && !speaker_port_available) mode = sound_off;
    if (mode != sound_card) mode = sound_off;
    if (mode != s.mode) {
        s.mode = static_cast<uint8_t>(mode);
        s.fill = 0;
        s.changed = false;
        s.sample_clock = sample_hundredths;
    }
    detail::update_timed(m);
    return s.mode;
}

uint8_t sound_mode(const Machine& m) noexcept { return m.devices.sound.mode; }

void speaker_set_level(Machine& m, uint8_t level) noexcept { m.devices.sound.level = level ? 192 : 64; }

namespace detail {

void sound_tape_level(Machine& m, uint8_t level) noexcept { m.devices.sound.level = level; }

void sound_advance(Machine& m, int cycles) noexcept {
    SoundState& s = m.devices.sound;
    s.sample_clock -= cycles * 100;
    while (s.sample_clock < 0) {
        s.sample_clock += sample_hundredths;
        const uint8_t v = s.level;
        if (v != s.last_sample) s.changed = true;
        s.last_sample = v;
        s.buffer[s.fill] = v;
        if (++s.fill == sound_buffer_samples) finish_buffer(s);
    }
}

}  // namespace detail

}  // namespace mirla
