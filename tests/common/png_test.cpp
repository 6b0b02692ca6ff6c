// The PNG writer, checked by an independent reader (png_decode.h): chunk
// order and lengths, every chunk's CRC, the IHDR and PLTE fields, and the
// compressed scanlines inflated and unfiltered back to the pixels.
#include "common/png.h"

#include "png_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using common::Rgb;

// Adler-32 by its definition, reducing after every byte.
uint32_t reference_adler(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::span<const uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

using png_test::Chunk;
using png_test::be32;
using png_test::read_chunks;

TEST(PngChecksums, KnownAnswersAndContinuation) {
    EXPECT_EQ(common::crc32(bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(common::crc32(bytes("IEND")), 0xAE426082u);  // every PNG ends with it
    EXPECT_EQ(common::crc32(bytes("")), 0u);
    EXPECT_EQ(common::crc32(bytes("6789"), common::crc32(bytes("12345"))), 0xCBF43926u);

    EXPECT_EQ(common::adler32(bytes("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(common::adler32(bytes("")), 1u);
    EXPECT_EQ(common::adler32(bytes("pedia"), common::adler32(bytes("Wiki"))), 0x11E60398u);
    // Long runs of 0xFF are where a late modulus would overflow.
    const std::vector<uint8_t> ones(100000, 0xFF);
    EXPECT_EQ(common::adler32(ones), reference_adler(ones));
}

TEST(PngWriter, PalettePictureStructure) {
    constexpr int width = 5, height = 3;
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 0, 3, 3, 3, 3, 3, 2, 1, 0, 1, 2};
    const std::array<Rgb, 4> palette = {{{1, 2, 3}, {40, 224, 40}, {255, 0, 128}, {9, 8, 7}}};
    const auto png = common::png_encode_indexed8(width, height, pixels, palette);
    ASSERT_TRUE(png.has_value());

    const std::vector<Chunk> chunks = read_chunks(*png);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_TRUE(chunks[3].data.empty());

    const std::vector<uint8_t> expected_header = {0, 0, 0, width, 0, 0, 0, height,
                                                  8,  // bit depth
                                                  3,  // colour type: palette
                                                  0, 0, 0};
    EXPECT_EQ(chunks[0].data, expected_header);
    const std::vector<uint8_t> expected_palette = {1, 2, 3, 40, 224, 40, 255, 0, 128, 9, 8, 7};
    EXPECT_EQ(chunks[1].data, expected_palette);

    // Palette indices are left unfiltered: every row has filter type 0.
    const std::vector<uint8_t> raw = png_test::inflate_all(chunks[2].data, (width + 1) * height);
    ASSERT_EQ(raw.size(), size_t{(width + 1) * height});
    for (int y = 0; y < height; ++y) EXPECT_EQ(raw[y * (width + 1)], 0) << "row " << y;
    EXPECT_EQ(png_test::unfilter(raw, width, height, 1), pixels);
}

// A picture whose rows suit different filters: a horizontal ramp (sub), a
// copy of the row above (up), noise (none), a smooth gradient (average or
// Paeth). Whatever filter each row gets, the pixels must come back, and the
// smooth picture must compress well below its raw size.
TEST(PngWriter, RgbPictureRoundTripsThroughEveryFilter) {
    constexpr int width = 200, height = 200;
    std::vector<uint8_t> pixels(width * height * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            uint8_t& p = pixels[static_cast<size_t>(y * width * 3 + x)];
            switch (y % 4) {
                case 0: p = static_cast<uint8_t>(x * 3); break;
                case 1: p = pixels[static_cast<size_t>((y - 1) * width * 3 + x)]; break;
                case 2:
                    noise = noise * 1103515245u + 12345u;
                    p = static_cast<uint8_t>(noise >> 16);
                    break;
                default: p = static_cast<uint8_t>(x / 3 + y); break;
            }
        }
    }
    const auto png = common::png_encode_rgb8(width, height, pixels);
    ASSERT_TRUE(png.has_value());

    const std::vector<Chunk> chunks = read_chunks(*png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_EQ(be32(chunks[0].data.data()), 200u);
    EXPECT_EQ(be32(chunks[0].data.data() + 4), 200u);
    EXPECT_EQ(chunks[0].data[9], 2);  // colour type: RGB

    const std::vector<uint8_t> raw =
        png_test::inflate_all(chunks[1].data, (width * 3 + 1) * height);
    EXPECT_EQ(png_test::unfilter(raw, width * 3, height, 3), pixels);
    std::array<int, 5> used{};
    for (int y = 0; y < height && raw.size() == size_t{(width * 3 + 1) * height}; ++y) {
        ++used[std::min<size_t>(raw[static_cast<size_t>(y * (width * 3 + 1))], 4)];
    }
    EXPECT_GT(used[0], 0) << "noise rows stay unfiltered";
    EXPECT_GT(used[2], 0) << "copied rows use up";
    // A quarter of the rows are noise that cannot shrink.
    EXPECT_LT(png->size(), pixels.size() / 2);
}

TEST(PngWriter, RefusesBadInput) {
    const std::vector<uint8_t> four = {0, 1, 1, 0};
    const std::array<Rgb, 2> two_colours{};
    const std::vector<Rgb> too_many(257);
    EXPECT_FALSE(common::png_encode_indexed8(0, 2, four, two_colours));
    EXPECT_FALSE(common::png_encode_indexed8(2, -1, four, two_colours));
    EXPECT_FALSE(common::png_encode_indexed8(3, 2, four, two_colours));  // too few pixels
    EXPECT_FALSE(common::png_encode_indexed8(2, 2, four, {}));
    EXPECT_FALSE(common::png_encode_indexed8(2, 2, four, too_many));
    const std::vector<uint8_t> past_palette = {0, 1, 2, 0};
    EXPECT_FALSE(common::png_encode_indexed8(2, 2, past_palette, two_colours));
    EXPECT_FALSE(common::png_encode_rgb8(2, 2, std::vector<uint8_t>(11)));
    EXPECT_FALSE(common::png_encode_rgb8(-2, 2, std::vector<uint8_t>(12)));
    EXPECT_FALSE(common::png_encode_rgb8(1 << 30, 1 << 30, std::vector<uint8_t>(12)));
}

}  // namespace
