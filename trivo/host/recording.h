// Recordings: the picture as an animated PNG and the speaker's sound as a
// WAV file, both streamed to disk while the machine runs.
//
// The picture is taken after every emulated frame (composed afresh, so
// thinned-out painting does not thin the recording) at the machine's frame
// rate, or every n-th frame where that rate is above 60, and each frame is
// shown for its share of a second: 1/60 s at 60 frames a second, 1/50 s at
// 50. The palette is the one in use when the recording starts.
//
// The sound is tapped where the renderer hands its samples to the sound
// device: SoundRecorder is an AudioSink placed in front of the real one,
// passing everything through and keeping a copy of each frame's samples
// (16-bit mono at 44100 Hz). Without a device behind it, it stands in for
// one that plays nothing, so the renderer runs. A frame whose sound the
// renderer did not write (the clicker off, the output suspended) is
// recorded as silence, so sound and picture stay in step.
//
// Failures to write stop that recording; recording_failed tells the front
// end, which says so. Nothing else is touched by a failure, and the
// emulation never waits for the disk beyond the write of one frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/apng.h"
#include "common/wav_writer.h"
#include "host/sound.h"

namespace trivo {

struct Machine;

// Frames a second above which only every n-th frame is recorded.
inline constexpr int recording_max_fps = 60;

class VideoRecorder {
public:
    // Starts a recording into path. False (nothing created) when the file
    // cannot be made.
    bool start(const Machine& m, const std::string& path);
    // After every emulated frame: composes the picture and records it when
    // this frame is one to keep. False when the write failed: the
    // recording has then ended and its file is removed.
    bool frame(Machine& m);
    // Ends the recording and puts the file in place; a recording that got
    // no frame yet records the picture on the screen. False when the file
    // could not be finished (it is then removed).
    bool stop(Machine& m);

    bool recording() const { return m_writer.is_open(); }
    const std::string& path() const { return m_path; }
    uint32_t frames() const { return m_writer.frames(); }
    // Frames kept: every step-th emulated frame.
    int step() const { return m_step; }

private:
    common::ApngWriter m_writer;
    std::string m_path;
    int m_step = 1;
    int m_countdown = 0;
};

class SoundRecorder : public AudioSink {
public:
    SoundRecorder() = default;
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;
    ~SoundRecorder() override;

    // Starts a recording into path and puts the tap in front of the
    // machine's sound device; the sound output is rebuilt around it. False
    // (nothing created, nothing changed) when the file cannot be made.
    bool start(Machine& m, const std::string& path);
    // After every emulated frame: a frame the renderer wrote nothing for
    // becomes a frame of silence. False when a write failed: the recording
    // has then ended (the tap stays in place, passing sound through).
    bool frame(Machine& m);
    // Ends the recording, puts the file in place and takes the tap out,
    // rebuilding the sound output. False when the file could not be
    // finished (it is then removed).
    bool stop(Machine& m);

    bool recording() const { return m_writer.is_open(); }
    const std::string& path() const { return m_path; }
    // Samples recorded so far.
    uint32_t samples() const { return m_writer.data_bytes() / 2; }

    // AudioSink: everything goes on to the device behind, if any.
    bool open() override;
    bool create_buffer(uint32_t ring_bytes) override;
    bool is_playing() override;
    bool play_looping() override;
    void stop() override;
    uint32_t play_cursor() override;
    void set_play_position(uint32_t offset) override;
    void clear() override;
    void write(uint32_t offset, const int16_t* samples, uint32_t count) override;
    void release() override;

private:
    void remove_tap(Machine& m);

    Machine* m_machine = nullptr;
    AudioSink* m_inner = nullptr;
    bool m_installed = false;
    bool m_inner_open = false;
    bool m_playing = false;  // the stand-in's state when no device is behind
    common::WavWriter m_writer;
    std::string m_path;
    bool m_failed = false;
    bool m_wrote_this_frame = false;
    std::vector<int16_t> m_silence;
};

}  // namespace trivo
