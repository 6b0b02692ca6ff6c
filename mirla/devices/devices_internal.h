// What the device files share inside devices/: the run loop's flag, the
// write-failure report and the tape's sound.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace mirla::detail {

// Recomputes DeviceState::timed after a command, the tape or the sound
// mode changed.
inline void update_timed(Machine& m) noexcept {
    DeviceState& d = m.devices;
    d.timed = d.disk.command != DiskCommand::none || d.deck.moving || d.sound.mode == 2;
}

// Counts a failed write and describes it (printf format) for the window.
[[gnu::format(printf, 2, 3)]] void report_write_failure(Machine& m, const char* format, ...) noexcept;

void disk_advance(Machine& m, int cycles) noexcept;
void deck_advance(Machine& m, int cycles) noexcept;
void sound_advance(Machine& m, int cycles) noexcept;

// The tape heard through the sound card: the level of a sample byte itself
// (.APW from the file), or 127 plus the line value for any other tape level.
void sound_tape_level(Machine& m, uint8_t level) noexcept;

// Writes back the cached tape block's changed bytes; false when that failed.
bool deck_write_back(Machine& m) noexcept;
// Stops the sound-card input if it runs.
void deck_stop_capture(Machine& m) noexcept;

}  // namespace mirla::detail
