// The APF keyboard unit's devices as mirla emulates them on host files and
// the host's sound: two disk drives on an FD1771 controller, the cassette
// deck with its three image formats and the sound card as a live input, the
// serial port on an input and an output file, and the speaker on the sound
// card.
//
// Portable code: the window reaches the host's sound through the two small
// interfaces below (SoundOutput, TapeSoundInput) and reads the device state
// for its labels. Everything here runs on the one user-interface thread,
// inside the run loop or between its slices.
//
// Bus wiring (machine/bus.cpp): page 64 serial, page 65 disk controller,
// page 66 drive select, PIA2 register 2 the cassette lines, PIA1 register 3
// bit 3 the speaker.
//
// Time: the devices run on the processor's cycles, instruction by
// instruction, but catch up only when it matters: before the processor
// touches one of their registers (the disk controller, PIA2 register 2, a
// change of the speaker bit) and at the end of every slice (devices_sync).
// What the processor and the window see is the same as if each
// instruction's cycles were handed over as it finished, and the run loop's
// instruction loop carries no device work at all.
//
// Files are never corrupted: every sector and tape block goes out through a
// checked positioned write of exactly the bytes that changed; a tape block
// that changed is written back when the tape leaves it, when the motor or
// the deck stops, when another tape is chosen and in devices_flush. A write
// that fails is dropped (the emulation never stops), counted and described
// in DeviceState::errors; the window collects it with
// devices_take_write_error and shows it in a message box.
//
// The window's part, in order:
//   start-up     devices_attach (the files from the settings, or
//                devices_default_files), sound_set_output and
//                cassette_set_sound_input with its SDL devices (or none),
//                then sound_set_mode with the "sonido" setting, keeping the
//                mode it returns;
//   keys         key_press(m, 240..243) for the cassette buttons;
//   after slices cassette_counter_text, disk_drive_busy, the serial and
//                cassette button states for the labels, and
//                devices_take_write_error for a message box;
//   file choice  disk_set_file, cassette_set_file, serial_set_input_file,
//                serial_set_output_file;
//   F12, power-off, closing   devices_flush.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace mirla {

// ---- host interfaces (the window implements them, tests fake them) ----

inline constexpr int sound_sample_rate = 11025;  // Hz, unsigned 8-bit mono

// The sound card's output. The device calls send with one full buffer of
// sound_buffer_samples (1,100) unsigned 8-bit mono samples at 11,025 Hz, from
// inside run_slice. The samples must be copied (queued) before send returns:
// the device reuses its buffer at once. Buffers of unchanged level are not
// sent beyond the third (silence is never queued), so the sink must treat a
// queue that runs dry as silence.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void send(const uint8_t* samples, int count) = 0;
};

// The sound card's input, the live tape signal of key 241. Samples are
// captured at 11,025 Hz, unsigned 8-bit mono.
class TapeSoundInput {
public:
    virtual ~TapeSoundInput() = default;
    // A capture device exists; key 241 toggles only then.
    virtual bool available() const = 0;
    // Capture starts when play begins with the input switched on, and stops
    // when play ends, the input is switched off or devices_flush runs.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Up to max captured samples not taken yet, oldest first; returns how
    // many. Never waits: 0 when none are ready (the tape then reads the
    // mid level 128).
    virtual int read(uint8_t* samples, int max) = 0;
};

// The message boxes of the sound devices (text, then caption), shown by the
// window when opening or running its output or input fails; the device is
// then not used.
struct SoundDeviceMessage {
    std::string_view text;
    std::string_view caption;
};
inline constexpr SoundDeviceMessage sound_play_format_message{"Error", "Play format not supported"};
inline constexpr SoundDeviceMessage sound_play_open_message{"Error", "Problem creating play handle"};
inline constexpr SoundDeviceMessage sound_record_format_message{"Error", "Record format not supported"};
inline constexpr SoundDeviceMessage sound_record_open_message{"Error", "Problem creating record handle"};
inline constexpr SoundDeviceMessage sound_out_prepare_message{"Out Prepare error", "error"};
inline constexpr SoundDeviceMessage sound_wave_out_message{"Wave out error", "error"};
inline constexpr SoundDeviceMessage sound_out_unprepare_message{"Out Un Prepare error", "error"};
inline constexpr SoundDeviceMessage sound_in_prepare_message{"In Prepare error", "error"};
inline constexpr SoundDeviceMessage sound_add_buffer_message{"Add buffer error", "error"};
inline constexpr SoundDeviceMessage sound_start_message{"Start error", "error"};
inline constexpr SoundDeviceMessage sound_in_unprepare_message{"In Un Prepare error", "error"};

// ---- start-up ----

// The device files of a machine, by default in the program folder:
// "DISCO0.APD", "DISCO1.APD", "CASSETTE.APT", and the machine's base name
// plus ".inp" and ".out" ("Mirla.inp" on the APF).
struct DeviceFiles {
    std::string disk0;
    std::string disk1;
    std::string tape;
    std::string serial_input;
    std::string serial_output;
};

DeviceFiles devices_default_files(MachineKind kind, const std::filesystem::path& program_folder);

// Start-up of the devices: the two drives, the tape (created empty if it
// does not exist; one that cannot be created is ignored), the serial input
// (available when it exists and is not empty) and output (created empty if
// it does not exist; not available when that fails). Sound stays off until
// sound_set_mode.
void devices_attach(Machine& m, const DeviceFiles& files);

// ---- lifecycle ----

// Writes back the tape's changed block and stops the sound-card input.
// The window calls it when the run loop stops (F12), before power-off and
// when the window closes; choosing another tape does it by itself. Returns
// false when a write failed (also reported in DeviceState::errors). The
// machine runs on normally afterwards.
bool devices_flush(Machine& m);

// Run loop start (run_start calls it): the sound card's count of buffers
// sent since the last change starts at 0.
void devices_run_start(Machine& m) noexcept;

// Advances the devices by a number of processor cycles: disk command
// countdowns, the moving tape, the sound sampler.
void devices_advance(Machine& m, int cycles) noexcept;

// Hands the devices the cycles the processor has run since they last caught
// up, as told by the fall of the cycle budget. The run loop sets
// m.devices.sync_budget = m.cpu.cycles_left when a slice starts and calls
// this when its instructions are done; the bus calls it before a device
// register is touched. Within an instruction the budget still holds the
// cycles before it, so a register sees the devices as they were when the
// instruction began, as with a hand-over after every instruction.
void devices_sync(Machine& m) noexcept;

// ---- write failures ----

// Caption of the message box that shows a failed write.
inline constexpr std::string_view device_write_error_caption = "Error de escritura";

// The text of the write failures the window has not shown yet (the last one
// described, with how many there were when more than one), or no value when
// there are none. Marks them shown.
std::optional<std::string> devices_take_write_error(Machine& m);

// ---- disk drives ----

// Chooses the image of drive 0 (A) or 1 (B). A raw image of 256-byte
// sectors; track t, sector s (from 1) at byte (t * 8 + s - 1) * 256. The
// file is opened for each sector and closed again; a missing file is no
// error until a command needs it.
void disk_set_file(Machine& m, int drive, std::string path);
const std::string& disk_file(const Machine& m, int drive);

// A command is running on the drive: its label shows red, else grey.
bool disk_drive_busy(const Machine& m, int drive) noexcept;

// Page 65, registers by address bits 1-0: 0 status (read) / command
// (write), 1 track, 2 sector, 3 data.
uint8_t disk_read(Machine& m, int reg) noexcept;
void disk_write(Machine& m, int reg, uint8_t value) noexcept;

// Page 66 (reads FF): the value 1E selects drive 1, any other drive 0.
void drive_select_write(Machine& m, uint8_t value) noexcept;

// ---- cassette ----

// The format by the extension, upper-cased: ".APW" audio samples, ".APB"
// packed bits, anything else interpreted bytes (".APT").
TapeFormat tape_format_of(std::string_view path) noexcept;

// Chooses the tape image: writes back the old tape's changed block, stops
// the deck, releases all four buttons, goes to position 0 and drops the
// cached block. With create_if_missing (start-up) a missing file is created
// empty; returns false when that fails (the tape is chosen anyway).
bool cassette_set_file(Machine& m, std::string path, bool create_if_missing = false);
const std::string& cassette_file(const Machine& m);
TapeFormat cassette_format(const Machine& m) noexcept;

// The cassette buttons, key numbers 240 play, 241 sound-card input, 242
// rewind, 243 fast forward. Play, rewind and fast forward each toggle and
// release the other two; 241 toggles the live input on its own, and only
// while TapeSoundInput::available(). key_press(m, 240..243) calls this: a
// front end uses one or the other, not both. Returns true when the key was
// a cassette button.
bool cassette_button(Machine& m, uint8_t key) noexcept;
bool cassette_button_down(const Machine& m, uint8_t key) noexcept;
Transport cassette_transport(const Machine& m) noexcept;

// The tape counter: position / 64 (.APT), / 4,096 (.APW), / 512 (.APB);
// shown as "%3.3d:%1.1d" of counter / 10 and counter mod 10 ("012:3").
int cassette_counter(const Machine& m) noexcept;
std::string cassette_counter_text(const Machine& m);

// The position where play and record stop: 285,700 bytes (.APT), 285,700 x
// 64 samples (.APW), 285,700 x 8 bytes (.APB).
int32_t cassette_end_position(TapeFormat format) noexcept;

// PIA2 register 2 as written: bit 4 motor on, bit 5 play (1) or record (0),
// bit 6 output level. The bus calls it.
void cassette_set_lines(Machine& m, uint8_t value) noexcept;

// Installs the sound card's input (nullptr: none).
void cassette_set_sound_input(Machine& m, TapeSoundInput* input) noexcept;

// ---- serial port ----

// Chooses the input file: available when it exists and is not empty; read
// from position 0.
void serial_set_input_file(Machine& m, std::string path);
// Chooses the output file, created empty if it does not exist; returns
// whether output is available (false when it cannot be created).
bool serial_set_output_file(Machine& m, std::string path);
const std::string& serial_input_file(const Machine& m);
const std::string& serial_output_file(const Machine& m);

// The labels: green while usable, grey when not.
bool serial_input_available(const Machine& m) noexcept;
bool serial_output_available(const Machine& m) noexcept;

// Page 64: read 0 status (bit 0 input available, bit 1 output available), 1
// the next input byte (FF when none), 2-3 the stored bytes; write 1 appends
// the byte to the output file, 0, 2, 3 store.
uint8_t serial_read(Machine& m, int reg) noexcept;
void serial_write(Machine& m, int reg, uint8_t value) noexcept;

// ---- sound ----

// Mode 1 drives the PC speaker's port directly, which only old Windows
// hosts allow: never available here.
inline constexpr bool speaker_port_available = false;

inline constexpr uint8_t sound_off = 0;
inline constexpr uint8_t sound_pc_speaker = 1;
inline constexpr uint8_t sound_card = 2;

// Installs the sound card's output (nullptr: none).
void sound_set_output(Machine& m, SoundOutput* output) noexcept;

// The "sonido" setting: 0 none, 1 PC speaker, 2 sound card. 2 becomes 1
// when no output is installed, 1 becomes 0 without the speaker port; returns
// the mode in effect.
uint8_t sound_set_mode(Machine& m, int mode) noexcept;
uint8_t sound_mode(const Machine& m) noexcept;

// The APF speaker bit (0 or 2, PIA1 register 3 bit 3); the bus calls it.
void speaker_set_level(Machine& m, uint8_t level) noexcept;

}  // namespace mirla
