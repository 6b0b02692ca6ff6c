// A small PNG reader for the tests, written apart from the writer: splits
// a file into chunks (checking the signature, every length and every CRC
// with a bit-by-bit CRC-32), inflates image data with zlib and undoes the
// five scanline filters. Failures are test failures.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace png_test {

// Reads four bytes most significant first, as PNG stores lengths, sizes and CRCs: 00 00 01 0D
// gives 269.
inline uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Two bytes most significant first, used for each fcTL's delay numerator and denominator.
inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// CRC-32 by its definition rather than a table.
inline uint32_t reference_crc(const uint8_t* data, size_t size) {
    // The register starts at all ones, and the result is inverted at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the reversed
        // polynomial is XORed in only on a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// type holds the four type letters; data holds the payload without its length and CRC.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

inline std::vector<Chunk> read_chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) {
        ADD_FAILURE() << "bad signature";
        return chunks;
    }
    size_t at = 8;
    while (at < png.size()) {
        // Every chunk needs at least 12 bytes: length, type and CRC, even with no data.
        if (png.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk at " << at;
            return chunks;
        }
        const uint32_t length = be32(&png[at]);
        // Written as a subtraction after the 12-byte check so the sum never wraps: with 100 bytes,
        // at 8 and length 90, 100 - 8 - 12 = 80 < 90 is refused.
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            return chunks;
        }
        Chunk c;
        c.type.assign(png.begin() + static_cast<ptrdiff_t>(at + 4),
                      png.begin() + static_cast<ptrdiff_t>(at + 8));
        c.data.assign(png.begin() + static_cast<ptrdiff_t>(at + 8),
                      png.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        // The CRC covers the type and the data, length + 4 bytes from at + 4, but not the length
        // field.
        EXPECT_EQ(be32(&png[at + 8 + length]), reference_crc(&png[at + 4], length + 4))
            << "CRC of " << c.type << " at " << at;
        chunks.push_back(std::move(c));
        // The next chunk starts after 4 length, 4 type, length data and 4 CRC bytes.
        at += 12 + length;
    }
    return chunks;
}

// The whole zlib stream inflated; a stream that is broken, does not end, or
// has bytes after its end is a failure.
inline std::vector<uint8_t> inflate_all(const std::vector<uint8_t>& z, size_t expected_size) {
    // One byte beyond the expected size, so a stream that inflates to more shows up as a longer
    // result instead of being cut to fit exactly.
    std::vector<uint8_t> out(expected_size + 1);
    z_stream s{};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A single call with all input and all output room given, so anything other than Z_STREAM_END
    // means the stream was cut, broken or too large.
    const int result = inflate(&s, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END) << "the zlib stream ends";
    EXPECT_EQ(s.avail_in, 0u) << "nothing after the zlib stream";
    out.resize(s.total_out);
    inflateEnd(&s);
    return out;
}

// Undoes the filters of height rows of row_bytes bytes (bpp bytes a pixel).
inline std::vector<uint8_t> unfilter(const std::vector<uint8_t>& raw, size_t row_bytes,
                                     size_t height, size_t bpp) {
    std::vector<uint8_t> out(row_bytes * height);
    // Each row carries one filter-type byte before its bytes: 3 rows of 4 bytes need 15.
    if (raw.size() != (row_bytes + 1) * height) {
        ADD_FAILURE() << "scanlines of " << raw.size() << " bytes, expected "
                      << (row_bytes + 1) * height;
        return out;
    }
    for (size_t y = 0; y < height; ++y) {
        const uint8_t type = raw[y * (row_bytes + 1)];
        EXPECT_LE(type, 4) << "filter type of row " << y;
        for (size_t i = 0; i < row_bytes; ++i) {
            const int x = raw[y * (row_bytes + 1) + 1 + i];
            // a is the byte bpp to the left, b the byte above, c the one above-left, all read from
            // rows already unfiltered; outside the picture they count as 0.
            const int a = i >= bpp ? out[y * row_bytes + i - bpp] : 0;
            const int b = y > 0 ? out[(y - 1) * row_bytes + i] : 0;
            const int c = (i >= bpp && y > 0) ? out[(y - 1) * row_bytes + i - bpp] : 0;
            int predicted = 0;
            switch (type) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                // The average rounds down: a = 3 and b = 4 predict 3.
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    // Paeth: ties go to a, then b. With a = 10, b = 20 and c = 15, p = 15 gives pa
                    // = 5, pb = 5 and pc = 0, so c is chosen.
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                // Type 0 adds nothing, and so does an out-of-range type, which the check above has
                // already reported.
                default: break;
            }
            // The cast wraps the sum modulo 256: x = 200 with prediction 100 gives 44.
            out[y * row_bytes + i] = static_cast<uint8_t>(x + predicted);
        }
    }
    return out;
}

struct Animation {
    uint32_t width = 0, height = 0;
    uint32_t declared_frames = 0;            // acTL's count
    // Each entry is a copy of the whole canvas after that frame, width × height palette indices.
    std::vector<std::vector<uint8_t>> frames;  // every frame composed in full
    // One numerator and denominator pair per fcTL, in order.
    std::vector<std::pair<uint16_t, uint16_t>> delays;
    std::vector<uint8_t> palette;            // PLTE's bytes
};

// Reads an animated PNG of 8-bit palette pictures strictly: IHDR first,
// PLTE and acTL before the image data, sequence numbers 0, 1, 2... over
// fcTL and fdAT, every frame's rectangle inside the picture, the first
// frame covering it all and carried by IDAT, IEND last. Frames are composed
// over each other (dispose none, blend source).
inline Animation read_apng(const std::vector<uint8_t>& png) {
    Animation a;
    const std::vector<Chunk> chunks = read_chunks(png);
    // An empty list means read_chunks has already reported why.
    if (chunks.empty()) return a;
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    if (chunks.front().data.size() != 13) {
        ADD_FAILURE() << "IHDR size";
        return a;
    }
    a.width = be32(chunks[0].data.data());
    a.height = be32(chunks[0].data.data() + 4);
    // The bit depth must be 8 and the colour type 3, indexed colour.
    EXPECT_EQ(chunks[0].data[8], 8);
    EXPECT_EQ(chunks[0].data[9], 3) << "palette colour type";
    // The canvas starts at index 0 and is never cleared, so pixels outside a later frame's
    // rectangle keep the earlier frames' values.
    std::vector<uint8_t> canvas(size_t{a.width} * a.height, 0);
    // One counter shared by fcTL and fdAT, raised by each in file order.
    uint32_t expected_sequence = 0;
    bool actl_seen = false, idat_seen = false;
    // Holds the current frame's rectangle and its compressed data gathered across IDAT or fdAT
    // chunks until the next fcTL or the end.
    struct Pending {
        uint32_t w, h, x, y;
        bool open = false;
        std::vector<uint8_t> z;
    } frame;
    // Decodes the open frame and pastes it into the canvas; run at each fcTL and once after the
    // loop, with open keeping it from acting twice or before the first fcTL.
    auto close_frame = [&]() {
        if (!frame.open) return;
        frame.open = false;
        // One filter byte per row and one byte per pixel: a 10 × 3 frame inflates to 33 bytes.
        const std::vector<uint8_t> raw = inflate_all(frame.z, (size_t{frame.w} + 1) * frame.h);
        const std::vector<uint8_t> pixels = unfilter(raw, frame.w, frame.h, 1);
        for (uint32_t y = 0; y < frame.h; ++y) {
            // Row y lands on canvas row frame.y + y from column frame.x: with x = 2, y = 1 and
            // width 10, row 0 starts at index 12.
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(size_t{y} * frame.w), frame.w,
                        canvas.begin() + static_cast<ptrdiff_t>((size_t{frame.y} + y) * a.width + frame.x));
        }
        a.frames.push_back(canvas);
    };
    for (const Chunk& c : chunks) {
        if (c.type == "PLTE") {
            EXPECT_FALSE(idat_seen);
            a.palette = c.data;
        } else if (c.type == "acTL") {
            EXPECT_FALSE(idat_seen) << "acTL before the image data";
            EXPECT_EQ(c.data.size(), 8u);
            if (c.data.size() == 8) a.declared_frames = be32(c.data.data());
            actl_seen = true;
        } else if (c.type == "fcTL") {
            close_frame();
            EXPECT_EQ(c.data.size(), 26u);
            // Stops before reading fields that a short chunk does not have.
            if (c.data.size() != 26) return a;
            EXPECT_EQ(be32(c.data.data()), expected_sequence++) << "fcTL sequence";
            frame.w = be32(&c.data[4]);
            frame.h = be32(&c.data[8]);
            frame.x = be32(&c.data[12]);
            frame.y = be32(&c.data[16]);
            a.delays.emplace_back(be16(&c.data[20]), be16(&c.data[22]));
            EXPECT_LE(c.data[24], 2) << "dispose op";
            EXPECT_LE(c.data[25], 1) << "blend op";
            const bool inside = frame.w > 0 && frame.h > 0 && frame.x + frame.w <= a.width &&
                                frame.y + frame.h <= a.height;
            EXPECT_TRUE(inside) << "frame rectangle inside the picture";
            if (!inside) return a;
            // Only the fcTL before IDAT must cover the whole picture.
            if (!idat_seen) {
                EXPECT_TRUE(frame.w == a.width && frame.h == a.height && frame.x == 0 && frame.y == 0)
                    << "the first frame covers the picture";
            }
            frame.open = true;
            frame.z.clear();
        } else if (c.type == "IDAT") {
            EXPECT_TRUE(actl_seen);
            // IDAT must follow the first fcTL before any frame has closed; several IDATs append to
            // one stream.
            EXPECT_TRUE(frame.open && a.frames.empty()) << "IDAT is the first frame";
            idat_seen = true;
            frame.z.insert(frame.z.end(), c.data.begin(), c.data.end());
        } else if (c.type == "fdAT") {
            EXPECT_TRUE(idat_seen) << "fdAT after IDAT";
            EXPECT_GE(c.data.size(), 4u);
            if (c.data.size() < 4) return a;
            EXPECT_EQ(be32(c.data.data()), expected_sequence++) << "fdAT sequence";
            // Skips the 4-byte sequence number; the rest continues the frame's zlib stream.
            frame.z.insert(frame.z.end(), c.data.begin() + 4, c.data.end());
        }
    }
    close_frame();
    EXPECT_EQ(a.declared_frames, a.frames.size()) << "acTL counts the frames";
    return a;
}

}  // namespace png_test
