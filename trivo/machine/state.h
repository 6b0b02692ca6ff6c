// Machine states: the whole emulated machine saved to a file and loaded
// back, and the same picture of the machine kept in memory for rewinding.
//
// A state holds what the emulated hardware holds and nothing the program
// around it keeps:
//
//   in a state                          not in a state
//   ---------------------------------   ---------------------------------------
//   the processor's registers and       the settings (memory layout, cartridge,
//   lines, machine_clock                palette, keys, timing) -- see below
//   all 64K of memory_image: RAM, the   the attribute and pointer tables, which
//   ROM copies, the PIA, printer-port   are built from the memory settings
//   and spare latches                   the tape image, the WAV recording, the
//   the keys held (key_state)           recording and printer files
//   the speaker level and the click     quick-typing, the script, the debugger
//   now sounding                        (break conditions, history, listings)
//   the video mode log of the frame     the picture (redrawn from the state)
//
// The memory map and the BASIC ROM traps depend on the memory and cartridge
// settings. A state records those settings and is refused under other ones,
// with a message naming both: changing the user's settings behind his back
// would be worse than asking him to choose them.
//
// The file: all numbers little-endian.
//
//   offset  size  field
//   0       8     magic "trivoST" and 0x1A
//   8       4     format version (state_format_version)
//   12      4     payload length in bytes
//   16      4     CRC-32 of the payload
//   20      n     payload (the serialize functions in state.cpp, in order)
//
// A file is accepted only when all of it checks out: magic, version, a
// length equal to what follows the header, the checksum, and every value
// within its range. It is read into a scratch MachineState first, so a
// refusal leaves the running machine exactly as it was.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/scheduler.h"

namespace trivo {

struct Machine;

inline constexpr std::array<uint8_t, 8> state_magic = {'t', 'r', 'i', 'v', 'o', 'S', 'T', 0x1A};
inline constexpr uint32_t state_format_version = 1;
inline constexpr size_t state_header_size = 20;
// No state comes near this; a longer file is not a state.
inline constexpr size_t state_file_max_size = size_t{1} << 20;

// Captions of the state messages, in the program's style.
inline constexpr const char* state_save_caption = "trivo - Save State";
inline constexpr const char* state_load_caption = "trivo - Load State";

// What the memory map and the BASIC ROM traps were built from, reduced to
// what has an effect: the expander counts only in the normal layout, the
// writable ROM only in the enhanced one.
struct StateConfig {
    uint8_t enhanced = 0;
    uint8_t expander = 0;
    uint8_t writable_rom = 0;
    uint8_t cartridge = 0;
    uint8_t rom_hacks = 0;
    bool operator==(const StateConfig&) const = default;
};

// The emulated machine as a state holds it: the scratch object a file is
// read into before anything of the machine changes.
struct MachineState {
    StateConfig config;
    CpuState cpu;
    uint32_t machine_clock = 0;
    uint8_t speaker_level = 0;
    std::array<uint8_t, 0x10000> memory_image{};
    std::array<uint8_t, 128> key_state{};
    // The click the speaker is sounding: it may run on into the next frame.
    int32_t pulse = -1;
    int32_t pulse_index = 0;
    VideoModeLog video_mode_log;
};

// The configuration the machine's settings stand for now.
StateConfig state_config_of(const Machine& m);
// "Normal layout, no RAM expansion, built-in BASIC with fast I/O".
std::string state_config_text(const StateConfig& config);

// The machine into a state, and a state into the machine. state_apply
// first stops what a reset stops (quick-typing, the tape, the cassette
// recording, the printer file), then puts every field of the state into the
// machine; a running script goes on.
void state_capture(const Machine& m, MachineState& state);
void state_apply(Machine& m, const MachineState& state);

// The payload bytes of a state (no header), appended to out; and back.
// state_decode_payload is false when the bytes are cut short, run on, or
// hold a value out of its range; `state` is then partly filled and must be
// thrown away.
void state_encode_payload(const MachineState& state, std::vector<uint8_t>& out);
bool state_decode_payload(std::span<const uint8_t> payload, MachineState& state);

// Whole files in memory: header and payload.
std::vector<uint8_t> state_file_bytes(const MachineState& state);

enum class StateError {
    none,
    unreadable,    // cannot be opened or read, or is no regular file
    empty,
    not_a_state,   // too short for a header, wrong magic, or far too large
    version,       // another format version
    truncated,     // fewer bytes than the header says
    too_long,      // more bytes than the header says
    checksum,      // the payload's CRC-32 does not match
    damaged,       // checksum right but a value out of range
    configuration, // made under another memory layout or cartridge
};

struct StateRead {
    StateError error = StateError::none;
    uint32_t version = 0;         // the file's, for StateError::version
    size_t expected_size = 0;     // header + payload length, for truncated / too_long
    size_t actual_size = 0;
};

// Checks a file's bytes fully and decodes them into `state`. The machine's
// configuration is not compared here.
StateRead state_parse_file(std::span<const uint8_t> bytes, MachineState& state);

// The message shown for a refusal (caption state_load_caption).
std::string state_error_text(const StateRead& read, const std::string& path,
                             const StateConfig& saved, const StateConfig& now);

// Saves the machine to a file, replacing it atomically. A failure shows
// "Could not write the state file" and returns false.
bool state_save_file(Machine& m, const std::string& path);

// Loads a state file into the machine. A refusal shows its message box and
// leaves the machine untouched; true when the state was loaded.
bool state_load_file(Machine& m, const std::string& path);

// The file dialogs of "Save State..." and "Load State...": they start at the
// last state file used (EXTRAS statefile), which a successful save or load
// writes back. True when a state was saved or loaded.
bool state_save_dialog(Machine& m);
bool state_load_dialog(Machine& m);

}  // namespace trivo
