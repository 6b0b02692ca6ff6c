/*
 * Saves and loads whole machine states. state_capture copies the CPU, clock, memory, keys, sound
 * pulse and video mode log out of a Machine into a MachineState, and state_apply puts them back
 * after stopping quick-typing, the tape, cassette output and the printer. One StateArchive writes
 * a MachineState as a little-endian payload or reads one back, checking each bounded field's range
 * as it goes. state_file_bytes puts a header in front of the payload (magic, format version,
 * payload length, CRC-32), and state_parse_file checks these in that order before decoding. The
 * file and dialog functions add file access, a check that the saved configuration matches the
 * present one, and a message box for each failure.
 */
#include "machine/state.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>

#include "automation/automation.h"
#include "cassette/deck.h"
#include "cassette/printer.h"
#include "common/file_util.h"
#include "common/png.h"
#include "machine/machine.h"
#include "machine/states_extras.h"

namespace trivo {

namespace {

// One archive for both directions: saving appends every field to a byte
// vector, loading reads the same fields back in the same order. Each struct
// has one serialize function that names its fields once, so saving and
// loading cannot drift apart.
class StateArchive {
public:
    // Saving mode: fields are appended to `out`, which must outlive the archive. Nothing in this
    // mode can fail a read.
    explicit StateArchive(std::vector<uint8_t>& out) : out_(&out) {}
    // Loading mode: reads `in` from offset 0. The span must outlive the archive.
    explicit StateArchive(std::span<const uint8_t> in) : in_(in) {}

    bool ok() const { return ok_; }
    // Saving has nothing to use up, so this is always true there. Loading needs every byte
    // consumed, so state_decode_payload refuses a payload with bytes left over.
    bool at_end() const { return out_ != nullptr || read_ == in_.size(); }

    // Writes exactly sizeof(T) bytes, lowest byte first, through the unsigned type so negative
    // values survive the round trip: int32_t -2 is written FE FF FF FF and read back as -2.
    template <class T>
    void integer(T& value) {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        if (out_ != nullptr) {
            const U u = static_cast<U>(value);
            for (size_t i = 0; i < sizeof(T); ++i) out_->push_back(static_cast<uint8_t>(u >> (8 * i)));
            return;
        }
        // After a failure, later reads stop and leave their values untouched. The subtraction
        // cannot wrap because read_ only grows by sizes already checked against what remains.
        if (!ok_ || in_.size() - read_ < sizeof(T)) {
            ok_ = false;
            return;
        }
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | U{in_[read_ + i]} << (8 * i));
        read_ += sizeof(T);
        value = static_cast<T>(u);
    }

    // An integer that must lie in [low, high] (checked when loading).
    template <class T>
    void ranged(T& value, T low, T high) {
        integer(value);
        // On loading, a failed read leaves `value` as it was and ok_ already false. A value read
        // outside [low, high] fails the whole load.
        if (value < low || value > high) ok_ = false;
    }

    void flag(bool& value) {
        // A flag takes one byte that must read as 0 or 1, so a stored 2 fails the load instead of
        // reading as true.
        uint8_t byte = value ? 1 : 0;
        ranged<uint8_t>(byte, 0, 1);
        value = byte != 0;
    }

    // Writes no length: the block's own size decides how many bytes are written or read, so both
    // directions must pass a buffer of the same fixed size.
    void bytes(std::span<uint8_t> block) {
        if (out_ != nullptr) {
            out_->insert(out_->end(), block.begin(), block.end());
            return;
        }
        if (!ok_ || in_.size() - read_ < block.size()) {
            ok_ = false;
            return;
        }
        std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(read_), block.size(), block.begin());
        read_ += block.size();
    }

    void fail() { ok_ = false; }

private:
    std::vector<uint8_t>* out_ = nullptr;
    std::span<const uint8_t> in_;
    size_t read_ = 0;
    bool ok_ = true;
};

// Checked against the running machine by state_load_file. The cartridge range 0..4 matches
// cartridge_text and the clamp in state_config_of.
void serialize(StateArchive& a, StateConfig& c) {
    a.ranged<uint8_t>(c.enhanced, 0, 1);
    a.ranged<uint8_t>(c.expander, 0, 1);
    a.ranged<uint8_t>(c.writable_rom, 0, 1);
    a.ranged<uint8_t>(c.cartridge, 0, 4);
    a.ranged<uint8_t>(c.rom_hacks, 0, 1);
}

// Interrupt entry charges 12 cycles (4 out of WAI) to the next slice, and
// only a few interrupts can be taken between two slices; a countdown runs
// from -2 up to 0. cycles_left only lives inside cpu_execute but is kept so
// a state taken anywhere restores the registers exactly.
constexpr int32_t extra_cycles_max = 1 << 16;

// The register fields are stored whole with no check. Only the interrupt lines and the cycle
// counters are range-checked.
void serialize(StateArchive& a, CpuState& c) {
    a.integer(c.pc);
    a.integer(c.ppc);
    a.integer(c.s);
    a.integer(c.x);
    a.integer(c.a);
    a.integer(c.b);
    a.integer(c.cc);
    a.integer(c.ea);
    a.integer(c.wait_state);
    a.ranged<uint8_t>(c.nmi_line, 0, 2);
    a.ranged<uint8_t>(c.irq_line, 0, 2);
    a.ranged<int32_t>(c.extra_cycles, 0, extra_cycles_max);
    a.ranged<int32_t>(c.irq_check_countdown, -2, 0);
    a.ranged<int32_t>(c.cycles_left, -extra_cycles_max, extra_cycles_max);
}

// count is checked before the loop uses it, and the early return skips the loop when that check
// failed, so a bad count never indexes past entries. Saving writes only the first count entries.
void serialize(StateArchive& a, VideoModeLog& log) {
    a.integer(log.frame_start_clock);
    a.ranged<int32_t>(log.count, 0, mode_map_size);
    if (!a.ok()) return;
    // The log is in position order: the map builder walks it forwards.
    int32_t previous = -1;
    for (int i = 0; i < log.count; ++i) {
        VideoModeLogEntry& e = log.entries[i];
        a.ranged<uint16_t>(e.position, 0, mode_map_size - 1);
        a.integer(e.mode);
        // Positions must rise strictly. 3 then 5 passes; 3 then 3, or 5 then 2, fails the load.
        // The first entry only needs to be in range.
        if (e.position <= previous && i > 0) a.fail();
        previous = e.position;
    }
}

// The order and width of these fields is the payload layout. Reordering or resizing any of them
// means files saved before no longer decode.
void serialize(StateArchive& a, MachineState& s) {
    serialize(a, s.config);
    serialize(a, s.cpu);
    a.integer(s.machine_clock);
    a.ranged<uint8_t>(s.speaker_level, 0, 1);
    a.bytes(s.memory_image);
    a.bytes(s.key_state);
    a.ranged<int32_t>(s.pulse, -1, 1);
    a.ranged<int32_t>(s.pulse_index, 0, pulse_length);
    // Last: the only part whose length varies, so the fixed parts of two
    // states line up byte for byte (rewinding stores their differences).
    serialize(a, s.video_mode_log);
}

const char* cartridge_text(int cartridge) {
    switch (cartridge) {
        case 0: return "no cartridge";
        case 1: return "built-in BASIC";
        case 2: return "BASIC from a file";
        case 3: return "game cartridge from a file";
        case 4: return "S19 program";
    }
    return "unknown cartridge";
}

void show(Machine& m, const char* caption, const std::string& text) {
    m.host->message_box(caption, text, MessageIcon::warning);
}

std::vector<FileFilter> state_filters() {
    return {{"trivo machine states (*.sta)", "*.sta"}, {"All Files (*.*)", "*.*"}};
}

}  // namespace

// The expander only counts in the normal layout, and writable ROM only in the enhanced one. A
// carttype outside 0..4 is clamped, so 7 is stored as 4 and -1 as 0.
StateConfig state_config_of(const Machine& m) {
    const Settings& s = m.settings;
    StateConfig c;
    c.enhanced = s.enhancedflag != 0;
    c.expander = !c.enhanced && s.expandertype == 1;
    c.writable_rom = c.enhanced && s.writeROMflag != 0;
    c.cartridge = static_cast<uint8_t>(std::clamp(s.carttype, 0, 4));
    c.rom_hacks = m.rom_hacks_armed;
    return c;
}

std::string state_config_text(const StateConfig& c) {
    std::string text = c.enhanced ? "enhanced layout" : "normal layout";
    if (c.expander) text += " with the 8K RAM expansion";
    if (c.writable_rom) text += " with writable ROM";
    text += ", ";
    text += cartridge_text(c.cartridge);
    if (c.rom_hacks) text += " with fast I/O";
    return text;
}

// Copies only the first count log entries; entries past count keep whatever `state` held before.
void state_capture(const Machine& m, MachineState& state) {
    state.config = state_config_of(m);
    state.cpu = m.cpu;
    state.machine_clock = m.machine_clock;
    state.speaker_level = m.speaker_level != 0;
    state.memory_image = m.memory_image;
    state.key_state = m.key_state;
    state.pulse = m.sound.pulse;
    state.pulse_index = m.sound.pulse_index;
    state.video_mode_log.frame_start_clock = m.video_mode_log.frame_start_clock;
    state.video_mode_log.count = m.video_mode_log.count;
    std::copy_n(m.video_mode_log.entries.begin(), m.video_mode_log.count,
                state.video_mode_log.entries.begin());
}

void state_apply(Machine& m, const MachineState& state) {
    // What a reset stops, stops: the files and the text typed belong to the
    // present, not to the moment the state was taken. They are stopped
    // before the state goes in, so what they leave behind (the cassette
    // input bit falling, the keys quick-typing held) is overwritten.
    quicktype_stop(m);
    deck_stop_tape(m);
    deck_close_output(m);
    printer_close(m);

    // The state's configuration is not applied here. state_load_file refuses a mismatch before
    // calling this.
    m.cpu = state.cpu;
    m.machine_clock = state.machine_clock;
    m.speaker_level = state.speaker_level;
    m.memory_image = state.memory_image;
    m.key_state = state.key_state;
    // The clicks of the frame under way are dropped; the one sounding goes on.
    m.sound.click_count = 0;
    m.sound.pulse = state.pulse;
    m.sound.pulse_index = state.pulse_index;
    m.video_mode_log.frame_start_clock = state.video_mode_log.frame_start_clock;
    m.video_mode_log.count = state.video_mode_log.count;
    std::copy_n(state.video_mode_log.entries.begin(), state.video_mode_log.count,
                m.video_mode_log.entries.begin());
}

// Appends to `out` without clearing it. state_file_bytes relies on this to keep its header space
// in front of the payload.
void state_encode_payload(const MachineState& state, std::vector<uint8_t>& out) {
    StateArchive a(out);
    // Saving reads the fields only; serialize takes them by reference for
    // both directions.
    serialize(a, const_cast<MachineState&>(state));
}

// True only when every field decoded within its range and no byte is left over. On false, `state`
// may be partly overwritten.
bool state_decode_payload(std::span<const uint8_t> payload, MachineState& state) {
    StateArchive a(payload);
    serialize(a, state);
    return a.ok() && a.at_end();
}

// The header starts as zeros and is filled in after the payload, because the length and CRC need
// the finished payload. The payload span covers everything past the header.
std::vector<uint8_t> state_file_bytes(const MachineState& state) {
    std::vector<uint8_t> bytes(state_header_size);
    bytes.reserve(state_header_size + sizeof(MachineState));
    state_encode_payload(state, bytes);
    const std::span<const uint8_t> payload(bytes.begin() + state_header_size, bytes.end());
    std::copy(state_magic.begin(), state_magic.end(), bytes.begin());
    common::put_le32(&bytes[8], state_format_version);
    common::put_le32(&bytes[12], static_cast<uint32_t>(payload.size()));
    common::put_le32(&bytes[16], common::crc32(payload));
    return bytes;
}

// Checks in order: empty, size bounds and magic, version, announced length, CRC, then decoding.
// Only the first failure is reported, with the sizes and version kept for the message. Example: a
// header announcing 100 payload bytes on a file holding 90 gives expected_size header+100 > actual
// size → truncated.
StateRead state_parse_file(std::span<const uint8_t> bytes, MachineState& state) {
    StateRead r;
    r.actual_size = bytes.size();
    if (bytes.empty()) {
        r.error = StateError::empty;
        return r;
    }
    if (bytes.size() < state_header_size || bytes.size() > state_file_max_size ||
        !std::equal(state_magic.begin(), state_magic.end(), bytes.begin())) {
        r.error = StateError::not_a_state;
        return r;
    }
    r.version = common::get_le32(&bytes[8]);
    if (r.version != state_format_version) {
        r.error = StateError::version;
        return r;
    }
    const uint32_t length = common::get_le32(&bytes[12]);
    r.expected_size = state_header_size + size_t{length};
    if (r.expected_size > bytes.size()) {
        r.error = StateError::truncated;
        return r;
    }
    if (r.expected_size < bytes.size()) {
        r.error = StateError::too_long;
        return r;
    }
    const std::span<const uint8_t> payload = bytes.subspan(state_header_size);
    if (common::crc32(payload) != common::get_le32(&bytes[16])) {
        r.error = StateError::checksum;
        return r;
    }
    // This is the only step that writes to `state`; every earlier error leaves it untouched.
    if (!state_decode_payload(payload, state)) r.error = StateError::damaged;
    return r;
}

std::string state_error_text(const StateRead& read, const std::string& path,
                             const StateConfig& saved, const StateConfig& now) {
    const std::string file = "The file\n " + path + "\n";
    // snprintf cuts any longer text to fit these 160 bytes.
    char detail[160];
    switch (read.error) {
        case StateError::none: return {};
        case StateError::unreadable: return "Could not read the state file\n " + path;
        case StateError::empty: return file + "is empty: it is not a trivo machine state.";
        case StateError::not_a_state: return file + "is not a trivo machine state.";
        case StateError::version:
            std::snprintf(detail, sizeof detail,
                          "was saved by another version of trivo (state format %u;\n"
                          "this trivo reads format %u).",
                          static_cast<unsigned>(read.version),
                          static_cast<unsigned>(state_format_version));
            return file + detail;
        case StateError::truncated:
            std::snprintf(detail, sizeof detail,
                          "is cut short: it holds %zu of the %zu bytes its header announces.",
                          read.actual_size, read.expected_size);
            return file + detail;
        case StateError::too_long:
            std::snprintf(detail, sizeof detail,
                          "is damaged: it holds %zu bytes where its header announces %zu.",
                          read.actual_size, read.expected_size);
            return file + detail;
        case StateError::checksum: return file + "is damaged: its checksum does not match.";
        case StateError::damaged: return file + "is damaged: it holds values no machine can have.";
        case StateError::configuration:
            return file + "was saved with another machine configuration:\n saved: " +
                   state_config_text(saved) + "\n now: " + state_config_text(now) +
                   "\nChoose the same in Configure/Memory and File/Cartridge,\n"
                   "then load the state again.";
    }
    return {};
}

// Captures into a heap MachineState. A failed write shows its own message box, so callers only
// need the result.
bool state_save_file(Machine& m, const std::string& path) {
    auto state = std::make_unique<MachineState>();
    state_capture(m, *state);
    const std::vector<uint8_t> bytes = state_file_bytes(*state);
    if (!common::write_file_atomic(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        show(m, state_save_caption, "Could not write the state file\n " + path);
        return false;
    }
    return true;
}

bool state_load_file(Machine& m, const std::string& path) {
    auto state = std::make_unique<MachineState>();
    StateRead read;
    // Reading is capped at state_file_max_size, the same bound state_parse_file enforces.
    const std::optional<std::vector<uint8_t>> bytes = common::read_file(path, state_file_max_size);
    if (!bytes) {
        // read_file refuses a regular file longer than any state like a
        // missing one; such a file is readable, only no state.
        std::error_code ec;
        // The error_code overloads do not throw. A failed size query sets ec, which makes `large`
        // false and the file counts as unreadable.
        const bool large = std::filesystem::is_regular_file(path, ec) &&
                           std::filesystem::file_size(path, ec) > state_file_max_size && !ec;
        read.error = large ? StateError::not_a_state : StateError::unreadable;
    } else {
        read = state_parse_file(*bytes, *state);
    }
    const StateConfig now = state_config_of(m);
    // The configuration is compared only after a good parse. After any other error state->config
    // is still the default, and only the configuration message prints it.
    if (read.error == StateError::none && !(state->config == now)) {
        read.error = StateError::configuration;
    }
    if (read.error != StateError::none) {
        show(m, state_load_caption, state_error_text(read, path, state->config, now));
        return false;
    }
    // Reached only with a fully checked state that matches the present configuration.
    state_apply(m, *state);
    return true;
}

// The remembered path and the settings file change only after a successful save, so a cancelled or
// failed save leaves statefile as it was.
bool state_save_dialog(Machine& m) {
    FileRequest request{FilePurpose::machine_state, "Save State", state_filters(), "sta",
                        m.states_extras.statefile, true};
    const std::optional<std::string> path = m.host->choose_save_file(request);
    if (!path || !state_save_file(m, *path)) return false;
    m.states_extras.statefile = *path;
    config_write_states_extras(m.config_path, m.states_extras);
    return true;
}

// As with saving: statefile is updated and written only when the chosen file actually loaded.
bool state_load_dialog(Machine& m) {
    FileRequest request{FilePurpose::machine_state, "Load State", state_filters(), "sta",
                        m.states_extras.statefile, false};
    const std::optional<std::string> path = m.host->choose_open_file(request);
    if (!path || !state_load_file(m, *path)) return false;
    m.states_extras.statefile = *path;
    config_write_states_extras(m.config_path, m.states_extras);
    return true;
}

}  // namespace trivo
