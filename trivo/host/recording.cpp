/*
 * Records the machine's picture and sound to files while it runs. VideoRecorder renders and hands
 * every m_step-th frame to its writer. SoundRecorder puts itself in front of the machine's sound
 * device: it forwards every device call to the device behind it, copies the samples it gets into
 * its writer, and fills frames that brought no samples with silence. Each recorder needs start,
 * then frame once per machine frame, then stop; a false from frame means the file was abandoned.
 */
#include "host/recording.h"

#include <algorithm>
#include <array>

#include "machine/machine.h"
#include "video/video.h"

namespace trivo {

// ---------------------------------------------------------------- picture

bool VideoRecorder::start(const Machine& m, const std::string& path) {
    // The palette is taken from the machine once, when the recording starts.
    std::array<common::Rgb, palette_entries> palette{};
    for (int i = 0; i < palette_entries; ++i) {
        const PaletteEntry& e = m.video_palette[i];
        palette[i] = common::Rgb{e.red, e.green, e.blue};
    }
    // Above 60 frames a second, players show frames late or not at all;
    // every n-th frame keeps the recording at most 60 a second and at the
    // machine's speed.
    const int fps = std::max(1, m.timing.frames_per_second);
    // A ceiling division: if the limit is 60, 50 fps gives a step of 1 and 120 fps gives 2. Both
    // the step and the machine rate go to the writer.
    m_step = (fps + recording_max_fps - 1) / recording_max_fps;
    // Zero, so the first frame after start is recorded.
    m_countdown = 0;
    m_path = path;
    return m_writer.open(path, frame_width, frame_height, palette, static_cast<uint16_t>(m_step),
                         static_cast<uint16_t>(fps));
}

bool VideoRecorder::frame(Machine& m) {
    if (!m_writer.is_open()) return true;
    if (m_countdown > 0) {
        --m_countdown;
        return true;
    }
    // After each recorded frame, the next m_step - 1 frames are skipped.
    m_countdown = m_step - 1;
    video_render_frame(m);
    if (m_writer.add_frame(m.frame_pixels)) return true;
    // On a write failure the file is dropped, and false tells the caller to stop.
    m_writer.abandon();
    return false;
}

bool VideoRecorder::stop(Machine& m) {
    if (!m_writer.is_open()) return false;
    // A recording that never reached a frame still gets one picture. The result of that write is
    // not checked; finish decides the outcome.
    if (m_writer.frames() == 0) {
        video_render_frame(m);
        m_writer.add_frame(m.frame_pixels);
    }
    return m_writer.finish();
}

// ---------------------------------------------------------------- sound

SoundRecorder::~SoundRecorder() {
    // A machine that outlives the recorder must not keep a dangling device.
    if (m_installed && m_machine != nullptr) m_machine->sound.sink = m_inner;
}

bool SoundRecorder::start(Machine& m, const std::string& path) {
    // A second start while recording is refused.
    if (m_writer.is_open()) return false;
    if (!m_writer.open(path, 1, sound_rate)) return false;
    m_path = path;
    m_failed = false;
    m_wrote_this_frame = false;
    // The silence block holds half the machine's lock size in samples.
    m_silence.assign(static_cast<size_t>(sound_lock_size(m.timing.frames_per_second) / 2), 0);
    // The tap is installed only once, and sound_redo rebuilds the sound output through it.
    if (!m_installed) {
        m_machine = &m;
        m_inner = m.sound.sink;
        m.sound.sink = this;
        m_installed = true;
        sound_redo(m);
    }
    return true;
}

bool SoundRecorder::frame(Machine& m) {
    if (!m_writer.is_open()) return true;
    bool ok = true;
    if (!m_wrote_this_frame) {
        // A frame with no samples from write gets silence sized by the current lock size, at least
        // one sample, so the file keeps the machine's time.
        m_silence.resize(static_cast<size_t>(std::max(2, m.sound.lock_size) / 2), 0);
        ok = m_writer.write(m_silence);
    }
    m_wrote_this_frame = false;
    if (ok && !m_failed) return true;
    m_writer.abandon();
    return false;
}

bool SoundRecorder::stop(Machine& m) {
    const bool was_recording = m_writer.is_open();
    // The file is finished only if it is open and no write has failed; otherwise it is abandoned.
    // The tap is removed either way.
    const bool ok = was_recording && !m_failed && m_writer.finish();
    if (!ok) m_writer.abandon();
    remove_tap(m);
    return ok;
}

void SoundRecorder::remove_tap(Machine& m) {
    if (!m_installed) return;
    // Released while this tap is the device, then rebuilt on the device
    // behind it.
    sound_release(m);
    m.sound.sink = m_inner;
    m_installed = false;
    m_inner = nullptr;
    sound_initialise(m);
}

bool SoundRecorder::open() {
    m_inner_open = m_inner != nullptr && m_inner->open();
    m_playing = false;
    // With no device behind, the tap plays nothing but takes every frame.
    return true;
}

bool SoundRecorder::create_buffer(uint32_t ring_bytes) {
    // A device that cannot make its buffer is released, but true is still returned so the
    // recording goes on without playback.
    if (m_inner_open && !m_inner->create_buffer(ring_bytes)) {
        // The device cannot play; the recording still gets its sound.
        m_inner->release();
        m_inner_open = false;
    }
    return true;
}

// Without a device behind it, the tap reports its own flag, which play_looping sets.
bool SoundRecorder::is_playing() { return m_inner_open ? m_inner->is_playing() : m_playing; }

bool SoundRecorder::play_looping() {
    if (m_inner_open) return m_inner->play_looping();
    m_playing = true;
    return true;
}

void SoundRecorder::stop() {
    if (m_inner_open) m_inner->stop();
    m_playing = false;
}

// Without a device, the cursor stays at 0.
uint32_t SoundRecorder::play_cursor() { return m_inner_open ? m_inner->play_cursor() : 0; }

void SoundRecorder::set_play_position(uint32_t offset) {
    if (m_inner_open) m_inner->set_play_position(offset);
}

void SoundRecorder::clear() {
    if (m_inner_open) m_inner->clear();
}

void SoundRecorder::write(uint32_t offset, const int16_t* samples, uint32_t count) {
    // Samples go to the device first and are then recorded. After one failed write, m_failed stops
    // further writes, and the next frame abandons the file.
    if (m_inner_open) m_inner->write(offset, samples, count);
    if (!m_writer.is_open() || m_failed) return;
    m_wrote_this_frame = true;
    if (!m_writer.write(std::span<const int16_t>(samples, count))) m_failed = true;
}

void SoundRecorder::release() {
    if (m_inner_open) m_inner->release();
    // After release, the calls forward nothing until open succeeds again.
    m_inner_open = false;
    m_playing = false;
}

}  // namespace trivo
