// The animated PNG writer, read back strictly by png_decode.h: frames
// composed from their changed rectangles must equal the pictures given, the
// frame count is patched in at the end, and failures leave nothing behind.
#include "common/apng.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/file_util.h"
#include "png_decode.h"
#include "scratch_folder.h"

namespace {

using common::Rgb;

constexpr int width = 24, height = 10;
const std::array<Rgb, 3> palette = {{{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}};

std::vector<uint8_t> read_bytes(const std::string& path) {
    return common::read_file(path, 1 << 24).value_or(std::vector<uint8_t>{});
}

TEST(ApngWriter, FramesComposeBackToThePicturesGiven) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("anim.png");
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> p(width * height, 0);
    pictures.push_back(p);
    p[3 * width + 5] = 1;  // one pixel
    pictures.push_back(p);
    pictures.push_back(p);  // unchanged
    for (int x = 0; x < width; ++x) p[9 * width + x] = 2;  // the last row
    p[0] = 2;  // and the first pixel: the whole picture changes
    pictures.push_back(p);

    common::ApngWriter writer;
    ASSERT_TRUE(writer.open(path, width, height, palette, 1, 50));
    for (const auto& picture : pictures) ASSERT_TRUE(writer.add_frame(picture));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears only when it is whole";
    ASSERT_TRUE(writer.finish());

    const std::vector<uint8_t> bytes = read_bytes(path);
    const png_test::Animation a = png_test::read_apng(bytes);
    EXPECT_EQ(a.width, unsigned{width});
    EXPECT_EQ(a.height, unsigned{height});
    EXPECT_EQ(a.declared_frames, 4u);
    ASSERT_EQ(a.frames.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(a.frames[i], pictures[i]) << "frame " << i;
    for (const auto& d : a.delays) EXPECT_EQ(d, (std::pair<uint16_t, uint16_t>(1, 50)));
    EXPECT_EQ(a.palette, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 0, 255}));
}

TEST(ApngWriter, RefusalsAndFailuresLeaveNothingBehind) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("kept.png");
    { std::ofstream(path) << "an earlier file"; }
    common::ApngWriter writer;

    // Nothing to make a picture of.
    EXPECT_FALSE(writer.open(path, 0, height, palette, 1, 60));
    EXPECT_FALSE(writer.open(path, width, height, {}, 1, 60));
    EXPECT_FALSE(writer.open(path, width, height, palette, 1, 0));
    EXPECT_FALSE(writer.open(dir.file("no/such/folder/x.png"), width, height, palette, 1, 60));

    // A recording without frames is no picture: the earlier file stays.
    ASSERT_TRUE(writer.open(path, width, height, palette, 1, 60));
    EXPECT_FALSE(writer.finish());
    // A pixel past the palette is refused, the recording goes on.
    ASSERT_TRUE(writer.open(path, width, height, palette, 1, 60));
    std::vector<uint8_t> bad(width * height, 0);
    bad[7] = 3;
    EXPECT_FALSE(writer.add_frame(bad));
    EXPECT_FALSE(writer.add_frame(std::vector<uint8_t>(5, 0))) << "too few pixels";
    EXPECT_TRUE(writer.add_frame(std::vector<uint8_t>(width * height, 1)));
    writer.abandon();
    EXPECT_EQ(read_bytes(path), (std::vector<uint8_t>{'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r',
                                                     ' ', 'f', 'i', 'l', 'e'}));

    // A device that takes no bytes: the failure shows at the latest when
    // the recording ends.
    if (std::filesystem::exists("/dev/full")) {
        common::ApngWriter full;
        bool all_written = full.open("/dev/full", width, height, palette, 1, 60);
        std::vector<uint8_t> noise(width * height);
        for (int i = 0; i < 2000 && all_written; ++i) {
            for (size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<uint8_t>((k * 7 + i * 13 + k / 5) % 3);
            all_written = full.add_frame(noise);
        }
        EXPECT_FALSE(all_written && full.finish());
    }
}

}  // namespace
