/*
 * Each call opens the file by name through open_checked, moves its bytes, and lets the Descriptor
 * close it on every return path, so nothing stays open between calls. open_checked opens without
 * blocking, then rejects folders, anything but a regular file where one is required, and files
 * without any write bit when writing, before making the descriptor blocking again. read_at and
 * write_at loop positioned transfers until all bytes are moved, retrying on EINTR. The writing
 * calls return the result of an explicit close, so a failed close counts as a failed write.
 */
#include "devices/device_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirla::device_file {

namespace {

// Owns a descriptor; closing it is checked by close().
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // fd_ is cleared before closing, so the destructor never closes the same number again, even
    // when ::close fails.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool has_write_bits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

enum class Kind { regular, any_but_folder };

// Opens without waiting, checks what was opened, then makes the descriptor
// blocking again for ordinary reads and writes.
Descriptor open_checked(const char* path, int flags, Kind kind) {
    // O_NONBLOCK lets a FIFO without its other end fail at once instead of waiting; the 0666 mode
    // applies only when O_CREAT makes a new file, less the umask.
    Descriptor d(::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    if (!d) return d;
    struct stat st {};
    if (::fstat(d.get(), &st) != 0) return Descriptor(-1);
    // Masking with O_ACCMODE keeps only the access mode, so O_CREAT or O_APPEND in flags do not
    // decide whether this open writes.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return Descriptor(-1);
    }
    if (kind == Kind::regular && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return Descriptor(-1);
    }
    // The mode bits are checked here rather than left to open, so a process that open would let
    // write, such as root, is still refused.
    if (writes && !has_write_bits(st)) {
        errno = EACCES;
        return Descriptor(-1);
    }
    const int fl = ::fcntl(d.get(), F_GETFL);
    if (fl < 0 || ::fcntl(d.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return Descriptor(-1);
    return d;
}

}  // namespace

int64_t read_at(const char* path, int64_t offset, uint8_t* data, size_t size) noexcept {
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    Descriptor d = open_checked(path, O_RDONLY, Kind::regular);
    if (!d) return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(d.get(), data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // A zero read is the end of the file: the count so far is returned, so an offset at or
        // past the end gives 0.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool write_at(const char* path, int64_t offset, const uint8_t* data, size_t size, bool create) noexcept {
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    Descriptor d = open_checked(path, O_WRONLY | (create ? O_CREAT : 0), Kind::regular);
    if (!d) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(d.get(), data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A pwrite of zero bytes would repeat without end; it is reported as EIO instead.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return d.close();
}

bool append(const char* path, uint8_t byte) noexcept {
    Descriptor d = open_checked(path, O_WRONLY | O_APPEND | O_CREAT, Kind::any_but_folder);
    if (!d) return false;
    for (;;) {
        const ssize_t n = ::write(d.get(), &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        // A short or failed write returns false; errno keeps the value write set, or EIO for a
        // zero count.
        if (n == 0) errno = EIO;
        return false;
    }
    return d.close();
}

bool create_if_missing(const char* path) noexcept {
    Descriptor d = open_checked(path, O_WRONLY | O_CREAT, Kind::any_but_folder);
    // The && runs close only on a descriptor that opened; any_but_folder lets an existing FIFO or
    // device count as present.
    return d && d.close();
}

std::optional<int64_t> regular_size(const char* path) noexcept {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

bool exists(const char* path) noexcept {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

}  // namespace mirla::device_file
