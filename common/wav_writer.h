// A streaming writer of 16-bit PCM WAV files.
//
// The header (common/riff.h) goes first with a data size of 0; samples are
// appended as they come, little-endian; the end writes the real sizes into
// the RIFF and data chunk headers. The file is written under a temporary
// name and renamed at the end, so a recording that fails (disk full) leaves
// no broken file and no earlier file of that name is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/file.h"
#include "common/riff.h"

namespace common {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts a file of 16-bit samples with the given channels and rate
    // (the format's bits are taken as 16). False, nothing left behind, when
    // it cannot be created.
    bool open(const std::string& path, uint16_t channels, uint32_t sample_rate);

    // Appends samples (interleaved when there are two channels). False when
    // they could not be written or the file would outgrow the 32-bit sizes
    // of its header; the writer is then failed and finish() removes the file.
    bool write(std::span<const int16_t> samples);

    // Writes the sizes and puts the file in place; false when anything
    // failed (the file is then removed).
    bool finish();

    // Drops the recording: the file is removed.
    void abandon();

    bool is_open() const { return file_ != nullptr; }
    uint32_t data_bytes() const { return data_bytes_; }

private:
    std::unique_ptr<ReplacingFile> file_;
    WavFormat format_{};
    uint32_t data_bytes_ = 0;
    bool failed_ = false;
};

}  // namespace common
