/*
 * Streams 16-bit PCM samples into a WAV file through a ReplacingFile. open writes a header whose
 * data size is 0, write appends samples little-endian and counts their bytes, and finish seeks
 * back to rewrite the header with that count before moving the file into place. A failed write
 * sets failed_, after which write refuses everything and finish does not move the file; abandon
 * drops the file and clears the count and flag.
 */
#include "common/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/file_util.h"

namespace common {

bool WavWriter::open(const std::string& path, uint16_t channels, uint32_t sample_rate) {
    abandon();
    // Zero channels or a zero rate is refused before any file is created.
    if (channels == 0 || sample_rate == 0) return false;
    file_ = std::make_unique<ReplacingFile>(path);
    if (!file_->is_open()) {
        file_.reset();
        return false;
    }
    format_ = WavFormat{channels, sample_rate, 16};
    data_bytes_ = 0;
    const auto header = wav_header(format_, 0);
    // Until finish rewrites it, this header says the data chunk is empty.
    failed_ = std::fwrite(header.data(), 1, header.size(), file_->get()) != header.size();
    if (failed_) {
        abandon();
        return false;
    }
    return true;
}

bool WavWriter::write(std::span<const int16_t> samples) {
    if (file_ == nullptr || failed_) return false;
    const uint64_t bytes = uint64_t{samples.size()} * 2;
    // Checked before any byte is written, so a refused call leaves the file's contents and
    // data_bytes_ unchanged.
    if (data_bytes_ + bytes > wav_max_data_size) {
        failed_ = true;
        return false;
    }
    // Little-endian whatever the host's order.
    uint8_t block[4096];
    size_t at = 0;
    while (at < samples.size()) {
        // The 4096-byte block holds 2048 samples, so 5000 samples go out as 2048, 2048 and 904.
        const size_t n = std::min(samples.size() - at, sizeof block / 2);
        for (size_t i = 0; i < n; ++i) put_le16(block + 2 * i, static_cast<uint16_t>(samples[at + i]));
        // A failed flush of the stream's buffer may show only in its error flag.
        if (std::fwrite(block, 1, 2 * n, file_->get()) != 2 * n || std::ferror(file_->get())) {
            failed_ = true;
            return false;
        }
        at += n;
    }
    // Counted only after every block went out; the check above bounds the sum by
    // wav_max_data_size.
    data_bytes_ += static_cast<uint32_t>(bytes);
    return true;
}

bool WavWriter::finish() {
    if (file_ == nullptr) return false;
    bool ok = !failed_;
    if (ok) {
        const auto header = wav_header(format_, data_bytes_);
        ok = std::fseek(file_->get(), 0, SEEK_SET) == 0 &&
             std::fwrite(header.data(), 1, header.size(), file_->get()) == header.size();
    }
    // The file is closed even after a failure, and only a fully written, closed file is moved into
    // place.
    ok = file_->close() && ok;
    ok = ok && file_->move_into_place();
    file_.reset();
    return ok;
}

void WavWriter::abandon() {
    file_.reset();
    data_bytes_ = 0;
    failed_ = false;
}

}  // namespace common
