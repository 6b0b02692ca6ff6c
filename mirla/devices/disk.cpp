// The FD1771 floppy-disk controller of the keyboard unit and its two drives,
// on raw .APD images.
//
// The controller sits on an inverted data bus: the processor writes and
// reads the ones' complement of the controller's values. The track register
// holds 255 minus the track, the sector register 255 minus the sector, and a
// status bit reads 1 where the controller's bit is 0:
//   bit 0  busy (0 while a command runs)
//   bit 1  data request (0 while a byte waits to be read or written)
//   bit 2  track 0 after restore; lost data after a transfer
//   bit 3  CRC error
//   bit 4  record not found: 0 when a sector lies outside the image
//   bit 5  write fault: 0 when a written sector could not be stored
// The sector buffer and the image hold the bytes as the processor reads and
// writes them.
//
// Commands (register 0) run for a number of processor cycles: restore F4
// 624,000, seek E4 104,000, force interrupt 2F 52,000; read sector 73, write
// sector 53 and write track 0B start after 52 cycles and then move one byte
// every two steps of 26 cycles, the data request toggling at each step.
// Other values are ignored. A new command replaces a running one.
//
// Not emulated: index pulses, head load and step rates, the controller's
// other commands, CRCs. Departures from the bare controller model: a sector
// that cannot be read (no image, or an image too short to hold it) ends the
// read at once with record not found instead of streaming the old buffer as
// if it had been read, and a sector that cannot be stored ends the write
// with write fault instead of reporting success; the window is told of the
// failed write as well.
#include <cerrno>
#include <cstring>

#include "devices/device_file.h"
#include "devices/devices.h"
#include "devices/devices_internal.h"

namespace mirla {

namespace {

constexpr uint8_t st_busy = 0x01;  // inverted: the bit is 0 while busy
constexpr uint8_t st_request = 0x02;
constexpr uint8_t st_track0 = 0x04;
constexpr uint8_t st_done = 0x1D;  // busy, track 0 / lost data, CRC, not found: all clear
constexpr uint8_t st_not_found = 0x10;
constexpr uint8_t st_write_fault = 0x20;

constexpr int32_t step_cycles = 26;
constexpr int32_t transfer_start_cycles = 52;
constexpr int write_track_bytes = 6000;

uint8_t& status(Machine& m) { return m.devices.disk.registers[0]; }

// Byte offset of the command's sector in the image, or -1 for sector 0 of
// track 0, which lies before the image.
int64_t sector_offset(const DiskState& d) {
    const int64_t sector = int64_t{d.command_track} * 8 + d.command_sector - 1;
    return sector < 0 ? -1 : sector * 256;
}

void end_command(Machine& m, uint8_t set, uint8_t clear) {
    DiskState& d = m.devices.disk;
    status(m) = static_cast<uint8_t>((status(m) | set) & ~clear);
    d.command = DiskCommand::none;
    detail::update_timed(m);
}

bool load_sector(Machine& m) {
    DiskState& d = m.devices.disk;
    const int64_t offset = sector_offset(d);
    if (offset < 0) return false;
    std::array<uint8_t, 256> sector;
    const int64_t n = device_file::read_at(d.files[d.command_drive].c_str(), offset, sector.data(), sector.size());
    if (n != 256) return false;  // no image, or too short to hold the sector
    d.buffer = sector;
    return true;
}

bool store_sector(Machine& m) {
    DiskState& d = m.devices.disk;
    const int64_t offset = sector_offset(d);
    const std::string& file = d.files[d.command_drive];
    if (offset >= 0 && device_file::write_at(file.c_str(), offset, d.buffer.data(), d.buffer.size(), false)) return true;
    const char* why = offset < 0 ? "no existe el sector 0" : std::strerror(errno);
    detail::report_write_failure(m, "No se pudo escribir la pista %d, sector %d del disco %c en %s: %s",
                                 d.command_track, d.command_sector, d.command_drive == 0 ? 'A' : 'B',
                                 file.empty() ? "(ninguno)" : file.c_str(), why);
    return false;
}

// One step of a transfer command: the data request toggles; while it is
// asserted the processor moves the next byte.
void transfer_step(Machine& m) {
    DiskState& d = m.devices.disk;
    const bool was_clear = status(m) & st_request;  // no request before this step
    status(m) ^= st_request;
    const bool first = !d.first_step_done;
    d.first_step_done = true;
    switch (d.command) {
        case DiskCommand::read_sector:
            if (!d.sector_loaded) {
                if (!load_sector(m)) {
                    end_command(m, st_done | st_request, st_not_found);
                    return;
                }
                d.sector_loaded = true;
            }
            if (was_clear) {
                d.registers[3] = d.buffer[d.index++];
            } else if (d.index == 256) {
                // The last byte has had its request: the command ends.
                end_command(m, st_done | st_request, 0);
            }
            break;
        case DiskCommand::write_sector:
            if (!was_clear || first) break;
            d.buffer[d.index++] = d.registers[3];
            if (d.index == 256) {
                const bool stored = store_sector(m);
                end_command(m, st_done | st_request, stored ? 0 : st_write_fault);
            }
            break;
        case DiskCommand::write_track:
            if (!was_clear || first) break;
            if (++d.index == write_track_bytes) end_command(m, st_done | st_request, 0);
            break;
        default: break;
    }
}

void command_finished(Machine& m) {
    DiskState& d = m.devices.disk;
    switch (d.command) {
        case DiskCommand::restore:
            d.registers[1] = 0xFF;  // track 0
            // Track 0 is found on a drive that has its image.
            if (device_file::exists(d.files[d.command_drive].c_str())) {
                end_command(m, st_busy, st_track0);
            } else {
                end_command(m, st_busy | st_track0, 0);
            }
            break;
        case DiskCommand::seek:
            d.registers[1] = d.registers[3];
            end_command(m, st_busy, 0);
            break;
        case DiskCommand::force_interrupt: end_command(m, st_busy, 0); break;
        default: break;
    }
}

}  // namespace

void disk_set_file(Machine& m, int drive, std::string path) { m.devices.disk.files[drive & 1] = std::move(path); }

const std::string& disk_file(const Machine& m, int drive) { return m.devices.disk.files[drive & 1]; }

bool disk_drive_busy(const Machine& m, int drive) noexcept {
    const DiskState& d = m.devices.disk;
    return d.command != DiskCommand::none && d.command_drive == (drive & 1);
}

uint8_t disk_read(Machine& m, int reg) noexcept { return m.devices.disk.registers[reg & 3]; }

void disk_write(Machine& m, int reg, uint8_t value) noexcept {
    DiskState& d = m.devices.disk;
    if ((reg & 3) != 0) {
        d.registers[reg & 3] = value;
        return;
    }
    DiskCommand command;
    int32_t countdown;
    switch (value) {
        case 0xF4: command = DiskCommand::restore, countdown = 624000; break;
        case 0xE4: command = DiskCommand::seek, countdown = 104000; break;
        case 0x2F: command = DiskCommand::force_interrupt, countdown = 52000; break;
        case 0x73: command = DiskCommand::read_sector, countdown = transfer_start_cycles; break;
        case 0x53: command = DiskCommand::write_sector, countdown = transfer_start_cycles; break;
        case 0x0B: command = DiskCommand::write_track, countdown = transfer_start_cycles; break;
        default: return;
    }
    d.command = command;
    d.countdown = countdown;
    d.command_drive = d.drive;
    d.command_track = static_cast<uint8_t>(255 - d.registers[1]);
    d.command_sector = static_cast<uint8_t>(255 - d.registers[2]);
    d.index = 0;
    d.first_step_done = false;
    d.sector_loaded = false;
    // Busy; the errors of an earlier command are gone.
    status(m) = static_cast<uint8_t>((status(m) & ~st_busy) | st_not_found | st_write_fault);
    if (command == DiskCommand::read_sector || command == DiskCommand::write_sector ||
        command == DiskCommand::write_track) {
        status(m) |= st_request;
    }
    detail::update_timed(m);
}

void drive_select_write(Machine& m, uint8_t value) noexcept { m.devices.disk.drive = value == 0x1E ? 1 : 0; }

namespace detail {

void disk_advance(Machine& m, int cycles) noexcept {
    DiskState& d = m.devices.disk;
    d.countdown -= cycles;
    while (d.command != DiskCommand::none && d.countdown <= 0) {
        switch (d.command) {
            case DiskCommand::read_sector:
            case DiskCommand::write_sector:
            case DiskCommand::write_track:
                d.countdown += step_cycles;
                transfer_step(m);
                break;
            default: command_finished(m); break;
        }
    }
}

}  // namespace detail

}  // namespace mirla
