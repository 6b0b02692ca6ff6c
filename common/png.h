// A small PNG writer: 8-bit palette (colour type 3) or RGB (colour type 2)
// pictures, no interlace, the image data compressed with zlib's deflate.
//
// Filters: palette pictures use filter 0 (none) on every row, since their
// bytes are indices, not intensities, and differences between neighbours
// mean nothing to the compressor. RGB pictures choose a filter per row, the
// one whose output bytes, read as signed, have the smallest sum of absolute
// values: the usual heuristic, which picks "up" or "sub" on smooth rows.
//
// File layout: the 8-byte signature, then chunks of (length, big-endian;
// 4-byte type; data; CRC-32 of type and data, big-endian): IHDR, PLTE (palette
// pictures only), one IDAT, IEND.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/rgb.h"

namespace common {

inline constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr uint8_t png_colour_rgb = 2;
inline constexpr uint8_t png_colour_palette = 3;

// CRC-32 of the PNG and zlib specifications (reflected polynomial
// 0xEDB88320, initial and final XOR 0xFFFFFFFF). Pass the previous result to
// continue over a further block.
uint32_t crc32(std::span<const uint8_t> data, uint32_t previous = 0);

// Adler-32 checksum of a zlib stream's uncompressed data. Pass the previous
// result (1 for a new stream) to continue over a further block.
uint32_t adler32(std::span<const uint8_t> data, uint32_t previous = 1);

// Appends one chunk (length, type, data, CRC) to out.
void png_put_chunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data);

// The 13 data bytes of an IHDR chunk: 8 bits per sample, deflate, filter
// method 0, no interlace.
std::vector<uint8_t> png_ihdr(int width, int height, uint8_t colour_type);

// The data bytes of a PLTE chunk: red, green, blue per entry.
std::vector<uint8_t> png_plte(std::span<const Rgb> palette);

// The filtered scanlines of a picture whose rows are row_bytes apart: each
// row preceded by its filter type byte, chosen as the header describes
// (bytes_per_pixel 1: palette indices, filter none).
std::vector<uint8_t> png_filter_rows(const uint8_t* rows, size_t row_bytes, size_t stride,
                                     size_t height, size_t bytes_per_pixel);

// The zlib stream of data at a deflate level (0-9). No value when zlib
// fails (out of memory).
std::optional<std::vector<uint8_t>> zlib_compress(std::span<const uint8_t> data, int level);

// A width x height picture of palette indices, top row first, width bytes a
// row. No value when width or height is not positive, the image data would
// not fit a chunk (about 2 GB), pixels holds fewer than width x height bytes,
// the palette is empty or longer than 256 entries, or a pixel indexes past
// the end of the palette (a reader must reject such a file).
std::optional<std::vector<uint8_t>> png_encode_indexed8(int width, int height,
                                                        std::span<const uint8_t> pixels,
                                                        std::span<const Rgb> palette);

// A width x height picture of (red, green, blue) byte triples, top row
// first. No value when width or height is not positive, the image data would
// not fit a chunk, or pixels holds fewer than width x height x 3 bytes.
std::optional<std::vector<uint8_t>> png_encode_rgb8(int width, int height,
                                                    std::span<const uint8_t> pixels);

}  // namespace common
