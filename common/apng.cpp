/*
 * Writes an animated PNG as frames arrive. open writes the signature, IHDR, PLTE and an acTL whose
 * frame count is 0, and remembers where that acTL starts. add_frame compares each frame with the
 * copy in previous_, writes an fcTL for the changed rectangle, then that rectangle's compressed
 * rows: IDAT for the first frame, fdAT after it. finish appends IEND, seeks back to overwrite acTL
 * with the real count, and moves the file into place. Every chunk goes through write_chunk, which
 * sets failed_ on the first error so that every later write returns false at once.
 */
#include "common/apng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/png.h"

namespace common {

namespace {

// With dispose none and blend source, each frame's rectangle replaces those pixels over the
// previous frame, so a small rectangle still shows the whole current picture.
constexpr uint8_t dispose_none = 0;
constexpr uint8_t blend_source = 0;
// Frames are compressed as they come, 60 a second: the default level
// compresses the machine's pictures nearly as well as the best at a
// fraction of the time.
constexpr int frame_level = Z_DEFAULT_COMPRESSION;

// Most significant byte first: 0x12345678 becomes 12 34 56 78.
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// The data is always 8 bytes, so finish can rewrite the chunk with the real count in exactly the
// space the placeholder took.
std::vector<uint8_t> actl(uint32_t frames) {
    std::vector<uint8_t> data(8, 0);
    put_be32(data.data(), frames);
    put_be32(data.data() + 4, 0);  // plays: forever
    return data;
}

}  // namespace

bool ApngWriter::open(const std::string& path, int width, int height,
                      std::span<const Rgb> palette, uint16_t delay_numerator,
                      uint16_t delay_denominator) {
    // Any earlier recording is dropped before the new one starts.
    abandon();
    if (width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000 || palette.empty() ||
        palette.size() > 256 || delay_denominator == 0) {
        return false;
    }
    file_ = std::make_unique<ReplacingFile>(path);
    if (!file_->is_open()) {
        file_.reset();
        return false;
    }
    width_ = width;
    height_ = height;
    palette_size_ = palette.size();
    delay_numerator_ = delay_numerator;
    delay_denominator_ = delay_denominator;
    sequence_ = 0;
    frames_ = 0;
    failed_ = false;
    // All zeros; the contents are not compared for the first frame, which always covers the whole
    // picture.
    previous_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    // A failed signature write makes the three write_chunk calls below return at once, so the
    // single check after them covers every step.
    failed_ = std::fwrite(png_signature, 1, sizeof png_signature, file_->get()) !=
              sizeof png_signature;
    write_chunk("IHDR", png_ihdr(width, height, png_colour_palette));
    write_chunk("PLTE", png_plte(palette));
    // Taken before acTL is written, so this is the offset of its length field, where finish seeks
    // back to.
    actl_offset_ = std::ftell(file_->get());
    write_chunk("acTL", actl(0));
    if (failed_ || actl_offset_ < 0) {
        abandon();
        return false;
    }
    return true;
}

bool ApngWriter::write_chunk(const char type[4], std::span<const uint8_t> data) {
    if (failed_ || file_ == nullptr) return false;
    std::vector<uint8_t> chunk;
    chunk.reserve(data.size() + 12);
    png_put_chunk(chunk, type, data);
    // A failed flush of the stream's buffer may show only in its error flag.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_->get()) != chunk.size() ||
        std::ferror(file_->get())) {
        failed_ = true;
    }
    return !failed_;
}

bool ApngWriter::add_frame(std::span<const uint8_t> pixels) {
    if (file_ == nullptr || failed_) return false;
    const size_t w = static_cast<size_t>(width_);
    const size_t h = static_cast<size_t>(height_);
    if (pixels.size() < w * h) return false;
    for (size_t i = 0; i < w * h; ++i) {
        // An index past the palette rejects only this frame; failed_ stays unset, so the caller
        // may still add other frames.
        if (pixels[i] >= palette_size_) return false;
    }

    // The rectangle that changed: all of the first frame; for later frames
    // the smallest one holding every changed pixel, or a single pixel when
    // nothing changed (a frame must cover at least one).
    size_t left = 0, top = 0, right = w - 1, bottom = h - 1;
    if (frames_ > 0) {
        left = w;
        top = h;
        right = 0;
        bottom = 0;
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* now = pixels.data() + y * w;
            const uint8_t* before = previous_.data() + y * w;
            // A row reached past memcmp holds at least one difference, so both scans stop inside
            // the row. Example: 256x192 with only (10,5) and (20,7) changed gives top 5, bottom 7,
            // left 10, right 20, so a frame of 11x3.
            if (std::memcmp(now, before, w) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            size_t first = 0, last = w - 1;
            while (now[first] == before[first]) ++first;
            while (now[last] == before[last]) --last;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        // When top is still h, no row changed, and the frame is the single pixel at (0,0), which
        // repeats the previous value.
        if (top == h) left = top = right = bottom = 0;
    }
    const size_t fw = right - left + 1;
    const size_t fh = bottom - top + 1;

    std::vector<uint8_t> fctl(26, 0);
    // fcTL and fdAT share one count and IDAT takes none: frame 0 uses fcTL 0, frame 1 uses fcTL 1
    // and fdAT 2.
    put_be32(&fctl[0], sequence_++);
    put_be32(&fctl[4], static_cast<uint32_t>(fw));
    put_be32(&fctl[8], static_cast<uint32_t>(fh));
    put_be32(&fctl[12], static_cast<uint32_t>(left));
    put_be32(&fctl[16], static_cast<uint32_t>(top));
    put_be16(&fctl[20], delay_numerator_);
    put_be16(&fctl[22], delay_denominator_);
    fctl[24] = dispose_none;
    fctl[25] = blend_source;
    if (!write_chunk("fcTL", fctl)) return false;

    // The rows start at the rectangle's top-left pixel and are w bytes apart, but only fw bytes of
    // each row are taken.
    const std::vector<uint8_t> rows =
        png_filter_rows(pixels.data() + top * w + left, fw, w, fh, 1);
    std::optional<std::vector<uint8_t>> z = zlib_compress(rows, frame_level);
    if (!z) {
        failed_ = true;
        return false;
    }
    if (frames_ == 0) {
        if (!write_chunk("IDAT", *z)) return false;
    } else {
        std::vector<uint8_t> fdat(4 + z->size());
        put_be32(fdat.data(), sequence_++);
        std::memcpy(fdat.data() + 4, z->data(), z->size());
        if (!write_chunk("fdAT", fdat)) return false;
    }
    // The whole frame is kept, not only the rectangle, because the next frame is compared against
    // every pixel.
    std::copy_n(pixels.begin(), w * h, previous_.begin());
    ++frames_;
    return true;
}

bool ApngWriter::finish() {
    if (file_ == nullptr) return false;
    // A recording with no frames fails here, and IEND is written before the seek so that the end
    // of the file is already complete.
    bool ok = !failed_ && frames_ > 0 && write_chunk("IEND", {});
    if (ok) {
        // The frame count, now known, over the placeholder of the start.
        std::vector<uint8_t> chunk;
        png_put_chunk(chunk, "acTL", actl(frames_));
        // The new chunk has the same length as the placeholder, so the seek and write leave the
        // chunks after it untouched.
        ok = std::fseek(file_->get(), actl_offset_, SEEK_SET) == 0 &&
             std::fwrite(chunk.data(), 1, chunk.size(), file_->get()) == chunk.size();
    }
    // close runs even when an earlier step failed, and the file is moved into place only if
    // everything succeeded.
    ok = file_->close() && ok;
    ok = ok && file_->move_into_place();
    file_.reset();  // a temporary file not in place is removed
    previous_.clear();
    previous_.shrink_to_fit();
    return ok;
}

void ApngWriter::abandon() {
    file_.reset();
    previous_.clear();
    previous_.shrink_to_fit();
    // Clearing frames_ and failed_ lets a later open start a fresh recording; open sets the other
    // fields itself.
    frames_ = 0;
    failed_ = false;
}

}  // namespace common
