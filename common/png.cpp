/*
 * Builds PNG files in memory. encode filters the rows with png_filter_rows and deflates them with
 * zlib_compress. It then builds the file from the signature, IHDR, PLTE for palette pictures, one
 * IDAT and IEND, each chunk appended by png_put_chunk with a CRC from a table computed at compile
 * time. The two public encoders check the size, the palette and the pixel count before calling
 * encode. The chunk, header and row helpers are also what the APNG writer uses to build its
 * frames.
 */
#include "common/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace common {

namespace {

// Each entry is one byte value run through eight shift steps, so crc32 then needs only one table
// lookup per byte.
constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// These values are the filter type bytes written at the start of each row.
enum Filter : uint8_t { filter_none = 0, filter_sub, filter_up, filter_average, filter_paeth };

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The prediction is whichever of left a, above b or upper-left c is closest to a+b-c, with ties
// going to a, then b. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so the result is 15.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row through one filter: row and the row above it (zeros for the
// first row), bpp bytes to the pixel on the left.
void filter_row(Filter f, const uint8_t* row, const uint8_t* above, size_t n, size_t bpp,
                uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        // The first bpp bytes have no pixel on the left, so a and c are 0 there.
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above[i];
        const int c = i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (f) {
            case filter_none: predicted = 0; break;
            case filter_sub: predicted = a; break;
            case filter_up: predicted = b; break;
            case filter_average: predicted = (a + b) / 2; break;
            case filter_paeth: predicted = paeth(a, b, c); break;
        }
        // The difference wraps modulo 256: a byte of 5 predicted as 10 becomes 251.
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

uint64_t signed_sum(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    // Read as signed, 251 counts as 5, so small differences in either direction score low.
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

std::optional<std::vector<uint8_t>> encode(int width, int height, uint8_t colour_type,
                                           std::span<const uint8_t> pixels, size_t bytes_per_pixel,
                                           std::span<const Rgb> palette) {
    const size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel;
    // For whole pictures the stride equals row_bytes.
    const std::vector<uint8_t> raw = png_filter_rows(pixels.data(), row_bytes, row_bytes,
                                                     static_cast<size_t>(height), bytes_per_pixel);
    // Screenshots are small: the best compression costs a few milliseconds.
    std::optional<std::vector<uint8_t>> z = zlib_compress(raw, Z_BEST_COMPRESSION);
    if (!z) return std::nullopt;

    std::vector<uint8_t> out(png_signature, png_signature + 8);
    png_put_chunk(out, "IHDR", png_ihdr(width, height, colour_type));
    if (colour_type == png_colour_palette) png_put_chunk(out, "PLTE", png_plte(palette));
    png_put_chunk(out, "IDAT", *z);
    png_put_chunk(out, "IEND", {});
    return out;
}

// The scanline data, even when deflate cannot shrink it, must fit a 32-bit
// chunk length: zlib's bound for incompressible data adds a few bytes per 16K.
bool size_fits(int width, int height, size_t bytes_per_pixel) {
    if (width <= 0 || height <= 0) return false;
    // Each row gains one filter byte. Example: RGB 1000x1000 gives 3001 x 1000 = 3,001,000 bytes,
    // plus a margin of a thousandth and 64 for deflate's worst case.
    const uint64_t raw = (static_cast<uint64_t>(width) * bytes_per_pixel + 1) *
                         static_cast<uint64_t>(height);
    return raw + raw / 1000 + 64 < UINT32_MAX / 2;
}

}  // namespace

uint32_t crc32(std::span<const uint8_t> data, uint32_t previous) {
    // Inverting before and after lets a previous result be passed back in to continue the checksum
    // over more data.
    uint32_t c = previous ^ 0xFFFFFFFFu;
    for (uint8_t byte : data) c = crc_table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(std::span<const uint8_t> data, uint32_t previous) {
    constexpr uint32_t modulus = 65521;
    uint32_t a = previous & 0xFFFF;
    uint32_t b = previous >> 16;
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits
    // before the modulus is taken.
    size_t at = 0;
    while (at < data.size()) {
        const size_t end = std::min(data.size(), at + 5552);
        for (; at < end; ++at) {
            a += data[at];
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    // The sum of a is in the low half and b in the high half. Empty data returns previous
    // unchanged, which is 1 for a new stream.
    return b << 16 | a;
}

void png_put_chunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
    // The length counts only the data, while the CRC covers the type and the data; type_at records
    // where the type starts because out may already hold earlier chunks.
    put_be32(out, static_cast<uint32_t>(data.size()));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(std::span<const uint8_t>(out.data() + type_at, 4 + data.size())));
}

std::vector<uint8_t> png_ihdr(int width, int height, uint8_t colour_type) {
    std::vector<uint8_t> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        // Width and height are written big-endian, and bytes 10 to 12 stay zero from the
        // initialisation.
        header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth
    header[9] = colour_type;
    // 10-12: compression 0 (deflate), filter method 0, no interlace
    return header;
}

std::vector<uint8_t> png_plte(std::span<const Rgb> palette) {
    std::vector<uint8_t> plte;
    plte.reserve(palette.size() * 3);
    for (const Rgb& c : palette) {
        plte.push_back(c.red);
        plte.push_back(c.green);
        plte.push_back(c.blue);
    }
    return plte;
}

std::vector<uint8_t> png_filter_rows(const uint8_t* rows, size_t row_bytes, size_t stride,
                                     size_t height, size_t bytes_per_pixel) {
    // Each row is stored with one extra leading byte for its filter type.
    std::vector<uint8_t> raw((row_bytes + 1) * height);
    if (bytes_per_pixel == 1) {
        for (size_t y = 0; y < height; ++y) {
            raw[y * (row_bytes + 1)] = filter_none;
            // stride may be larger than row_bytes, which lets a sub-rectangle of a wider picture
            // be copied out.
            std::memcpy(&raw[y * (row_bytes + 1) + 1], rows + y * stride, row_bytes);
        }
        return raw;
    }
    // Every filter is tried on each row. The comparison is strict, so on equal sums the earlier
    // filter in the list is kept.
    const std::vector<uint8_t> zeros(row_bytes, 0);
    std::vector<uint8_t> trial(row_bytes);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + y * stride;
        const uint8_t* above = y == 0 ? zeros.data() : rows + (y - 1) * stride;
        uint8_t* out = &raw[y * (row_bytes + 1)];
        uint64_t best = UINT64_MAX;
        for (Filter f : {filter_none, filter_sub, filter_up, filter_average, filter_paeth}) {
            filter_row(f, row, above, row_bytes, bytes_per_pixel, trial.data());
            const uint64_t sum = signed_sum(trial.data(), row_bytes);
            if (sum < best) {
                best = sum;
                out[0] = f;
                std::memcpy(out + 1, trial.data(), row_bytes);
            }
        }
    }
    return raw;
}

std::optional<std::vector<uint8_t>> zlib_compress(std::span<const uint8_t> data, int level) {
    // compressBound gives the worst-case size so that compress2 has room, and compress2 updates
    // size to the real length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                  std::clamp(level, 0, 9)) != Z_OK) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::optional<std::vector<uint8_t>> png_encode_indexed8(int width, int height,
                                                        std::span<const uint8_t> pixels,
                                                        std::span<const Rgb> palette) {
    if (!size_fits(width, height, 1) || palette.empty() || palette.size() > 256) {
        return std::nullopt;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels.size() < count) return std::nullopt;
    // Every index is checked, because one past the end of the palette would make the file invalid.
    for (size_t i = 0; i < count; ++i) {
        if (pixels[i] >= palette.size()) return std::nullopt;
    }
    return encode(width, height, png_colour_palette, pixels.first(count), 1, palette);
}

std::optional<std::vector<uint8_t>> png_encode_rgb8(int width, int height,
                                                    std::span<const uint8_t> pixels) {
    if (!size_fits(width, height, 3)) return std::nullopt;
    // Three bytes per pixel, so width x height x 3 bytes are required.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (pixels.size() < count) return std::nullopt;
    return encode(width, height, png_colour_rgb, pixels.first(count), 3, {});
}

}  // namespace common
