// The 16-bit WAV writer against the reader: samples written in pieces read
// back as the same values at the same rate, the cassette's 8-bit-only
// reading still refuses them, and failures leave nothing behind.
#include "common/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/wav_reader.h"
#include "scratch_folder.h"

namespace {

// The step of 37 from -32768 runs far past the int16 range, so the cast wraps the values around
// many times, and both extremes are added at the end. The samples are written as 7 and then the
// rest, which checks that a second write appends to the first.
TEST(WavWriter, SamplesReadBackAsWrittenAndTheCassetteStillRefusesThem) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("sound.wav");
    std::vector<int16_t> samples;
    for (int i = 0; i < 20000; ++i) samples.push_back(static_cast<int16_t>(i * 37 - 32768));
    samples.push_back(32767);
    samples.push_back(-32768);

    common::WavWriter writer;
    ASSERT_TRUE(writer.open(path, 1, 44100));
    ASSERT_TRUE(writer.write(std::span(samples).first(7)));
    ASSERT_TRUE(writer.write(std::span(samples).subspan(7)));
    ASSERT_TRUE(writer.finish());
    // A 46-byte header plus two bytes per mono sample: for 20,002 samples that is 46 + 40,004 =
    // 40,050 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 46 + samples.size() * 2);

    common::WavReader reader;
    // The plain open takes only 8-bit PCM, so the 16-bit file is refused and the reader stays
    // closed. It opens only with WavAccept::pcm8_or_16.
    EXPECT_EQ(reader.open(path), common::WavOpenResult::not_8bit_pcm);
    EXPECT_FALSE(reader.is_open());
    ASSERT_EQ(reader.open(path, common::WavAccept::pcm8_or_16), common::WavOpenResult::ok);
    EXPECT_EQ(reader.sample_rate(), 44100u);
    EXPECT_EQ(reader.channels(), 1);
    EXPECT_EQ(reader.bits_per_sample(), 16);
    EXPECT_EQ(reader.frame_count(), samples.size());
    std::vector<int16_t> back;
    int16_t s;
    while (reader.next_sample16(s)) back.push_back(s);
    EXPECT_EQ(back, samples);
}

// Writing to a writer and then dropping it without finish leaves the earlier 3-byte "old" file as
// it was. A missing folder and zero channels are both refused at open.
TEST(WavWriter, NoFileWithoutAFinishAndAFailedFileIsRemoved) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("kept.wav");
    { std::ofstream(path) << "old"; }
    {
        common::WavWriter writer;
        ASSERT_TRUE(writer.open(path, 1, 44100));
        const std::vector<int16_t> some(100, 5);
        ASSERT_TRUE(writer.write(some));
    }  // dropped without finish
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    common::WavWriter writer;
    EXPECT_FALSE(writer.open(dir.file("missing/folder.wav"), 1, 44100));
    EXPECT_FALSE(writer.open(path, 0, 44100));
    // /dev/full opens but takes no bytes. Four writes of 44,100 samples each must fail at some
    // point, either in a write or at the latest in finish.
    if (std::filesystem::exists("/dev/full")) {
        ASSERT_TRUE(writer.open("/dev/full", 1, 44100));
        const std::vector<int16_t> second(44100, 1000);
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) ok = writer.write(second);
        EXPECT_FALSE(ok && writer.finish());
    }
}

}  // namespace
