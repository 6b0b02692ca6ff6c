// Screenshots as compressed PNG, and the recordings of picture and sound:
// what the files hold is read back by readers written apart from the
// writers (png_decode.h, the WAV reader), and by a real decoder where one is
// installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/file_util.h"
#include "common/wav_reader.h"
#include "fake_host.h"
#include "headless_runner.h"
#include "host/recording.h"
#include "host/screenshot.h"
#include "host/sound.h"
#include "png_decode.h"
#include "running_machine.h"

namespace trivo {
namespace {

using test::InScratchFolder;
using test::run_headless;
using test::RunningMachine;

std::vector<uint8_t> read_bytes(const std::string& path) {
    return common::read_file(path, size_t{1} << 26).value_or(std::vector<uint8_t>{});
}

std::vector<uint8_t> palette_bytes(const Machine& m) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < palette_entries; ++i) {
        bytes.push_back(m.video_palette[i].red);
        bytes.push_back(m.video_palette[i].green);
        bytes.push_back(m.video_palette[i].blue);
    }
    return bytes;
}

TEST(PngScreenshot, SystemRomScreenIsSmallAndDecodesToItsPixels) {
    RunningMachine t;
    t.frames(120);
    video_render_frame(t.m);
    const auto png = display_frame_png(t.m);
    ASSERT_TRUE(png.has_value());
    EXPECT_LT(png->size(), 5000u) << "the stored picture took 61 KB";

    const std::vector<png_test::Chunk> chunks = png_test::read_chunks(*png);
    ASSERT_EQ(chunks.size(), 4u);
    ASSERT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, palette_bytes(t.m));
    const auto raw = png_test::inflate_all(chunks[2].data, (frame_width + 1) * frame_height);
    const auto pixels = png_test::unfilter(raw, frame_width, frame_height, 1);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), t.m.frame_pixels.begin(),
                           t.m.frame_pixels.end()));
}

// A real decoder from a Debian package, when installed: Python's imaging
// library (python3-pil) counts the frames of an animated PNG.
bool pil_frame_count(const std::string& path, int& frames) {
    if (!std::filesystem::exists("/usr/bin/python3")) return false;
    const std::string out = path + ".frames";
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "print(im.format, getattr(im, 'n_frames', 1))\" '" + path + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(out);
    std::string format;
    return static_cast<bool>(in >> format >> frames) && format == "PNG";
}

TEST(HeadlessRecording, OneHundredTwentyFramesOfPictureAndSound) {
    InScratchFolder dir;
    const auto r = run_headless({"--frames", "120", "--record-video", "run.png", "--record-sound",
                                 "run.wav", "--screenshot", "last.png"});
    ASSERT_EQ(r.status, 0) << r.err;

    const png_test::Animation a = png_test::read_apng(read_bytes("run.png"));
    EXPECT_EQ(a.width, unsigned{frame_width});
    EXPECT_EQ(a.height, unsigned{frame_height});
    EXPECT_EQ(a.declared_frames, 120u);
    ASSERT_EQ(a.frames.size(), 120u);
    for (const auto& d : a.delays) ASSERT_EQ(d, (std::pair<uint16_t, uint16_t>(1, 60)));
    // The check screen counts frames: the recording moves, and its last
    // frame is the picture the run ends on.
    EXPECT_NE(a.frames.front(), a.frames.back());
    const auto shot = png_test::read_chunks(read_bytes("last.png"));
    ASSERT_EQ(shot.size(), 4u);
    const auto raw = png_test::inflate_all(shot[2].data, (frame_width + 1) * frame_height);
    EXPECT_EQ(png_test::unfilter(raw, frame_width, frame_height, 1), a.frames.back());
    // Streamed: the changed rectangles keep a check screen small.
    EXPECT_LT(std::filesystem::file_size("run.png"), 120u * 3000u);

    int frames = 0;
    if (pil_frame_count(std::filesystem::absolute("run.png").string(), frames)) {
        EXPECT_EQ(frames, 120) << "as a real decoder counts them";
    }

    common::WavReader wav;
    ASSERT_EQ(wav.open("run.wav", common::WavAccept::pcm8_or_16), common::WavOpenResult::ok);
    EXPECT_EQ(wav.sample_rate(), unsigned{sound_rate});
    EXPECT_EQ(wav.channels(), 1);
    EXPECT_EQ(wav.bits_per_sample(), 16);
    EXPECT_EQ(wav.frame_count(), 120u * 735u) << "one frame of samples per frame run";
}

TEST(HeadlessRecording, ARecordingThatCannotBeWrittenFailsTheRunAndNothingElse) {
    InScratchFolder dir;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--record-video", "no/such/folder/v.png"}, "cannot write recording no/such/folder/v.png"},
        {{"--record-sound", "no/such/folder/s.wav"}, "cannot write recording no/such/folder/s.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = {"--frames", "10", "--ram-dump", "ram.bin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_headless(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A disk that fills during the run: the recording stops with a message,
    // the run goes on to its end and its other files.
    if (std::filesystem::exists("/dev/full")) {
        const auto r = run_headless({"--frames", "300", "--record-sound", "/dev/full", "--ram-dump",
                                     "ram.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::file_size("ram.bin"), 65536u);
    }
    EXPECT_EQ(run_headless({"--record-video"}).status, 2);
    EXPECT_EQ(run_headless({"--record-sound", ""}).status, 2);
}

// The tap hands on exactly what the renderer writes, and takes the place of
// a missing device without changing the sound path's output.
TEST(SoundRecorder, RecordsTheRenderedClicksAndSilenceForUnwrittenFrames) {
    InScratchFolder dir;
    auto machine = make_machine();
    Machine& m = *machine;
    test::FakeHost host;
    m.host = &host;
    host.frequency = 1'000'000;
    timing_recompute(m);
    frame_scheduler_start(m);
    test::FakeSink device;
    m.sound.sink = &device;
    sound_initialise(m);

    SoundRecorder tap;
    ASSERT_TRUE(tap.start(m, "clicks.wav"));
    EXPECT_EQ(m.sound.sink, &tap);
    const int per_frame = m.sound.lock_size / 2;
    std::vector<int16_t> played;
    auto frame = [&](std::initializer_list<uint32_t> edges) {
        const uint32_t start = m.machine_clock;
        sound_frame_start(m, start);
        int rising = 1;  // edges alternate, rising first
        for (uint32_t offset : edges) {
            sound_record_edge(m, rising, start + offset);
            rising ^= 1;
        }
        m.machine_clock += frame_cycles;
        sound_frame_end(m);
        const uint32_t at = device.write_offsets.back() / 2;
        played.insert(played.end(), device.ring.begin() + at, device.ring.begin() + at + per_frame);
        ASSERT_TRUE(tap.frame(m));
    };
    frame({100, 5000});
    frame({});
    frame({14000});
    // A suspended output writes nothing: the frame is recorded as silence.
    sound_suspend(m);
    m.machine_clock += frame_cycles;
    sound_frame_end(m);
    ASSERT_TRUE(tap.frame(m));
    played.insert(played.end(), per_frame, 0);

    ASSERT_TRUE(tap.stop(m));
    EXPECT_EQ(m.sound.sink, &device) << "the device is back in place";
    common::WavReader wav;
    ASSERT_EQ(wav.open("clicks.wav", common::WavAccept::pcm8_or_16), common::WavOpenResult::ok);
    std::vector<int16_t> recorded;
    int16_t s;
    while (wav.next_sample16(s)) recorded.push_back(s);
    EXPECT_EQ(recorded, played);
    EXPECT_NE(std::count(recorded.begin(), recorded.end(), 0), static_cast<long>(recorded.size()));
}

}  // namespace
}  // namespace trivo
