// File access of the devices: each operation opens the file, moves its bytes
// with positioned reads or writes checked to the last byte, and closes it
// again, so that a file is never held open between sectors, tape blocks or
// serial bytes, and a file changed or replaced meanwhile is simply the file
// from then on.
//
// No open ever waits (a FIFO without its other end fails at once), images
// and tapes must be regular files, and a file without any write bit is
// never written, even by root: its owner protected it. Failures come back
// as an errno value, for the message the window shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mirla::device_file {

// Reads up to size bytes at offset of a regular file. Returns the bytes
// read (fewer at the end of the file), or -1 with errno set.
int64_t read_at(const char* path, int64_t offset, uint8_t* data, size_t size) noexcept;

// Writes exactly size bytes at offset of a regular file; with create a
// missing file is created first. False (errno set) when any byte could not
// be written or the file could not be closed cleanly.
bool write_at(const char* path, int64_t offset, const uint8_t* data, size_t size, bool create) noexcept;

// Appends one byte at the end of a file (created when missing; a FIFO with
// a reader or a terminal takes it too). False with errno set on failure.
bool append(const char* path, uint8_t byte) noexcept;

// Creates an empty file when none exists, leaving an existing one as it is.
// True when the name then holds something writable.
bool create_if_missing(const char* path) noexcept;

// The size of a regular file; no value when there is none.
std::optional<int64_t> regular_size(const char* path) noexcept;

// Something exists under the name.
bool exists(const char* path) noexcept;

}  // namespace mirla::device_file
