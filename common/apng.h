// A streaming writer of animated PNG files of 8-bit palette pictures.
//
// An animated PNG is a PNG whose image data is the first frame, so a reader
// without animation support shows that frame. After IHDR and PLTE, an acTL
// chunk gives the number of frames and of plays (0: forever); each frame is
// an fcTL chunk (its sequence number, the rectangle it covers, its delay as
// a fraction of a second, how it is disposed of and blended) followed by its
// compressed rows: IDAT for the first frame, fdAT chunks (a sequence number,
// then the data) for the others. fcTL and fdAT chunks share one sequence
// count starting at 0.
//
// Frames go to the file as they come; only the last frame's pixels stay in
// memory. Each later frame covers only the rectangle of pixels that differ
// from the frame before it and is drawn over that one (dispose none, blend
// source), so an unchanged screen costs a few dozen bytes a frame. The
// frame count is written into acTL when the recording ends.
//
// The file is written under a temporary name and renamed at the end, so a
// recording that fails (disk full) leaves no broken file and no earlier file
// of that name is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/rgb.h"

namespace common {

class ApngWriter {
public:
    ApngWriter() = default;
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Starts a file of width x height pictures with a palette of 1-256
    // entries, each frame shown for delay_numerator / delay_denominator
    // seconds. False (nothing left behind) when the file cannot be created
    // or the arguments make no picture.
    bool open(const std::string& path, int width, int height, std::span<const Rgb> palette,
              uint16_t delay_numerator, uint16_t delay_denominator);

    // Appends a frame of width x height palette indices (top row first).
    // False when it could not be written; the writer is then failed and
    // finish() removes the file.
    bool add_frame(std::span<const uint8_t> pixels);

    // Ends the file (IEND), writes the frame count and puts it in place.
    // False when anything failed or no frame was added; the file is then
    // removed.
    bool finish();

    // Drops the recording: the file is removed.
    void abandon();

    bool is_open() const { return file_ != nullptr; }
    uint32_t frames() const { return frames_; }

private:
    bool write_chunk(const char type[4], std::span<const uint8_t> data);

    std::unique_ptr<ReplacingFile> file_;
    int width_ = 0;
    int height_ = 0;
    size_t palette_size_ = 0;
    uint16_t delay_numerator_ = 1;
    uint16_t delay_denominator_ = 60;
    long actl_offset_ = 0;       // file offset of the acTL chunk's length field
    uint32_t sequence_ = 0;      // next fcTL/fdAT sequence number
    uint32_t frames_ = 0;
    bool failed_ = false;
    std::vector<uint8_t> previous_;  // the last frame's pixels
};

}  // namespace common
