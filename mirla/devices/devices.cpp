// Start-up, flushing, the run loop's hand-over and the write-failure report
// of the keyboard unit's devices. The devices themselves: disk.cpp,
// cassette.cpp, serial.cpp, sound.cpp.
#include "devices/devices.h"

#include <cstdarg>
#include <cstdio>

#include "devices/devices_internal.h"
#include "machine/startup.h"

namespace mirla {

DeviceFiles devices_default_files(MachineKind kind, const std::filesystem::path& program_folder) {
    const std::string base(machine_base_name(kind));
    DeviceFiles f;
    f.disk0 = (program_folder / "DISCO0.APD").string();
    f.disk1 = (program_folder / "DISCO1.APD").string();
    f.tape = (program_folder / "CASSETTE.APT").string();
    // The serial names come from machine_base_name(kind), so each machine kind gets its own input
    // and output file in the same folder.
    f.serial_input = (program_folder / (base + ".inp")).string();
    f.serial_output = (program_folder / (base + ".out")).string();
    return f;
}

void devices_attach(Machine& m, const DeviceFiles& files) {
    disk_set_file(m, 0, files.disk0);
    disk_set_file(m, 1, files.disk1);
    // Only the tape is created when missing; its result is dropped, so a tape that cannot be
    // created stays chosen.
    cassette_set_file(m, files.tape, true);
    serial_set_input_file(m, files.serial_input);
    serial_set_output_file(m, files.serial_output);
}

bool devices_flush(Machine& m) {
    // Capture stops first, and only the write-back's result decides the return value.
    detail::deck_stop_capture(m);
    return detail::deck_write_back(m);
}

void devices_run_start(Machine& m) noexcept { m.devices.sound.sent_since_change = 0; }

void devices_advance(Machine& m, int cycles) noexcept {
    DeviceState& d = m.devices;
    if (d.disk.command != DiskCommand::none) detail::disk_advance(m, cycles);
    // Outside sound-card mode the tape advances alone; with the sound card and a tape at rest,
    // only the sampler runs.
    if (d.sound.mode != sound_card) {
        if (d.deck.moving) detail::deck_advance(m, cycles);
        return;
    }
    if (!d.deck.moving) {
        detail::sound_advance(m, cycles);
        return;
    }
    // The tape is heard: its level and the sampler go forward together, a
    // few cycles at a time, as they would instruction by instruction.
    while (cycles > 0) {
        // Steps of at most 4 cycles: 10 cycles run as 4, 4 and 2, each handed to the deck before
        // the sampler.
        const int step = cycles < 4 ? cycles : 4;
        detail::deck_advance(m, step);
        detail::sound_advance(m, step);
        cycles -= step;
    }
}

void devices_sync(Machine& m) noexcept {
    // cycles_left falls as instructions run: a budget of 1000 and 940 left gives 60 cycles. The
    // budget moves on even when timed is false, so those cycles are dropped, not handed over
    // later.
    const int32_t elapsed = m.devices.sync_budget - m.cpu.cycles_left;
    m.devices.sync_budget = m.cpu.cycles_left;
    if (elapsed > 0 && m.devices.timed) devices_advance(m, elapsed);
}

std::optional<std::string> devices_take_write_error(Machine& m) {
    DeviceErrors& e = m.devices.errors;
    if (e.reported == e.write_failures) return std::nullopt;
    const uint32_t count = e.write_failures - e.reported;
    e.reported = e.write_failures;
    // Only the last failure's text is kept; earlier ones survive only in the count.
    std::string text(e.last_text.data());
    if (count > 1) text += " (" + std::to_string(count) + " escrituras fallidas)";
    return text;
}

namespace detail {

void report_write_failure(Machine& m, const char* format, ...) noexcept {
    DeviceErrors& e = m.devices.errors;
    ++e.write_failures;
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to last_text's size, so a long path shortens the message rather than
    // overrunning it.
    std::vsnprintf(e.last_text.data(), e.last_text.size(), format, args);
    va_end(args);
}

}  // namespace detail

}  // namespace mirla
