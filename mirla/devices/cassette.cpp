// The keyboard unit's cassette deck on a tape image, in three formats chosen
// by the file's extension:
//   .APT  interpreted bytes: each byte is sent most significant bit first as
//         a square wave, every bit one full cycle of two half-periods, 446
//         cycles each for a 1 and 223 for a 0. Recording measures the time
//         between changes of the output level: a half-period longer than 334
//         cycles is a 1; two half-periods of one class make a bit.
//   .APW  audio: one byte per sample at 11,025 Hz (every 81.17 cycles); bit 1
//         is the tape signal. Recording sets bit 1 of the byte at the
//         position and keeps its other bits.
//   .APB  packed bits: one bit per sample at the same rate, eight to a
//         byte, most significant first.
// The file is cached a block at a time (8,192 bytes for .APT, 512 for the
// others); a block past the file's end reads as 0 (.APT, .APB) or 128 (.APW),
// the mid level, and recording there fills the file up to the recording
// with that filler. Only the bytes that changed are written back: when the
// tape leaves the block, when the motor goes off or the deck stops, when
// another tape is chosen and in devices_flush.
//
// PIA2 register 2 carries the lines: bit 4 motor, bit 5 play (1) or record
// (0), bit 6 the output level; bit 7 of its read is the tape signal. The
// tape moves only while the motor is on and a transport button is down;
// play and record stop at the end position.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices/device_file.h"
#include "devices/devices.h"
#include "devices/devices_internal.h"

namespace mirla {

namespace {

constexpr uint8_t line_motor = 0x10;
constexpr uint8_t line_play = 0x20;
constexpr uint8_t line_output = 0x40;

constexpr int32_t sample_hundredths = 8117;  // 81.17 cycles between samples
constexpr int32_t wind_cycles = 150;
constexpr int32_t apt_one_half = 446;
constexpr int32_t apt_zero_half = 223;
constexpr int32_t apt_one_threshold = 334;
constexpr int32_t tape_end = 285700;

int32_t block_size(TapeFormat f) { return f == TapeFormat::apt ? tape_block_max : 512; }

uint8_t filler(TapeFormat f) { return f == TapeFormat::apw ? 128 : 0; }

int32_t wind_step(TapeFormat f) {
    switch (f) {
        case TapeFormat::apw: return 64;
        case TapeFormat::apb: return 8;
        case TapeFormat::apt: break;
    }
    return 1;
}

bool motor_on(const DeckState& d) { return d.lines & line_motor; }

// Forgets the byte in flight: the tape moved, or play turned to record.
void reset_stream(DeckState& d) {
    d.byte_loaded = false;
    d.play_bit = 0;
    d.play_half = 0;
    d.record_byte = 0;
    d.record_bits = 0;
    d.since_change = -1;
    d.pending_half = -1;
    d.sample_clock = sample_hundredths;
    d.wind_clock = wind_cycles;
}

// Loads the block holding position into the cache, writing back the one
// it replaces.
void ensure_block(Machine& m, int32_t position) {
    DeckState& d = m.devices.deck;
    const int32_t size = block_size(d.format);
    const int32_t number = position / size;
    if (number == d.block_number) return;
    detail::deck_write_back(m);
    const int64_t n = device_file::read_at(d.file.c_str(), int64_t{number} * size, d.block.data(), size);
    // A block the file could not give at all keeps no bytes of it, so a
    // write-back never overwrites the file's bytes with the filler.
    d.block_file_bytes = n < 0 ? size : static_cast<int32_t>(n);
    std::memset(d.block.data() + (n < 0 ? 0 : n), filler(d.format), static_cast<size_t>(size - (n < 0 ? 0 : n)));
    d.block_number = number;
}

uint8_t tape_byte(Machine& m, int32_t position) {
    ensure_block(m, position);
    return m.devices.deck.block[position % block_size(m.devices.deck.format)];
}

void set_tape_byte(Machine& m, int32_t position, uint8_t value) {
    ensure_block(m, position);
    DeckState& d = m.devices.deck;
    const int32_t i = position % block_size(d.format);
    d.block[i] = value;
    if (!d.dirty) {
        d.dirty = true;
        d.dirty_begin = i;
        d.dirty_end = i + 1;
    } else {
        if (i < d.dirty_begin) d.dirty_begin = i;
        if (i + 1 > d.dirty_end) d.dirty_end = i + 1;
    }
}

void set_input(Machine& m, bool high) { m.apf.tape_input = high ? 0x80 : 0x00; }

// A new tape level heard at low volume: 0, 1 or 2 above 127.
void tape_line(Machine& m, uint8_t line) {
    DeckState& d = m.devices.deck;
    if (line == d.tape_line) return;
    d.tape_line = line;
    detail::sound_tape_level(m, static_cast<uint8_t>(127 + line));
}

bool live_input(const DeckState& d) { return d.sound_input_on && d.format == TapeFormat::apw; }

// The sound card's input runs while the tape plays .APW with it switched on.
void update_capture(Machine& m) {
    DeckState& d = m.devices.deck;
    const bool want = d.sound_input && live_input(d) && motor_on(d) && d.transport == Transport::play &&
                      (d.lines & line_play);
    if (want == d.capturing) return;
    d.capturing = want;
    d.input_count = d.input_next = 0;
    if (want) {
        d.sound_input->start();
    } else {
        d.sound_input->stop();
    }
}

void update_moving(Machine& m) {
    DeckState& d = m.devices.deck;
    const bool moving = motor_on(d) && d.transport != Transport::stopped;
    if (d.moving && !moving) detail::deck_write_back(m);
    d.moving = moving;
    update_capture(m);
    detail::update_timed(m);
}

void set_transport(Machine& m, Transport t) {
    DeckState& d = m.devices.deck;
    if (d.transport == t) return;
    d.transport = t;
    reset_stream(d);
    update_moving(m);
}

uint8_t live_sample(DeckState& d) {
    if (d.input_next == d.input_count) {
        d.input_next = 0;
        d.input_count = d.sound_input ? d.sound_input->read(d.input.data(), static_cast<int>(d.input.size())) : 0;
        if (d.input_count < 0 || d.input_count > static_cast<int32_t>(d.input.size())) d.input_count = 0;
        if (d.input_count == 0) return 128;  // nothing captured yet: the mid level
    }
    return d.input[d.input_next++];
}

void play_apt(Machine& m, int cycles) {
    DeckState& d = m.devices.deck;
    const int32_t end = cassette_end_position(d.format);
    auto half_of = [&d] { return ((d.play_byte >> (7 - d.play_bit)) & 1) ? apt_one_half : apt_zero_half; };
    if (!d.byte_loaded) {
        d.play_byte = tape_byte(m, d.position);
        d.byte_loaded = true;
        d.play_bit = 0;
        d.play_half = 0;
        d.half_left = half_of();
    }
    d.half_left -= cycles;
    while (d.half_left <= 0) {
        set_input(m, !(m.apf.tape_input & 0x80));
        tape_line(m, (m.apf.tape_input & 0x80) ? 1 : 0);
        if (++d.play_half == 2) {
            d.play_half = 0;
            if (++d.play_bit == 8) {
                d.play_bit = 0;
                if (++d.position >= end) {
                    d.byte_loaded = false;
                    return;
                }
                d.play_byte = tape_byte(m, d.position);
            }
        }
        d.half_left += half_of();
    }
}

void play_sampled(Machine& m) {
    DeckState& d = m.devices.deck;
    if (d.format == TapeFormat::apw) {
        if (live_input(d)) {
            const uint8_t sample = live_sample(d);
            set_input(m, sample & 2);
            tape_line(m, sample & 2);
        } else {
            const uint8_t sample = tape_byte(m, d.position);
            set_input(m, sample & 2);
            detail::sound_tape_level(m, sample);  // the recording itself is heard
        }
        ++d.position;
        return;
    }
    if (!d.byte_loaded) {
        d.play_byte = tape_byte(m, d.position);
        d.byte_loaded = true;
        d.play_bit = 0;
    }
    const uint8_t bit = (d.play_byte >> (7 - d.play_bit)) & 1;
    set_input(m, bit);
    tape_line(m, bit);
    if (++d.play_bit == 8) {
        d.byte_loaded = false;
        ++d.position;
    }
}

void record_sampled(Machine& m) {
    DeckState& d = m.devices.deck;
    const uint8_t level = (d.lines & line_output) ? 2 : 0;
    tape_line(m, level);
    if (d.format == TapeFormat::apw) {
        const uint8_t old = tape_byte(m, d.position);
        set_tape_byte(m, d.position, static_cast<uint8_t>((old & ~2) | level));
        ++d.position;
        return;
    }
    d.record_byte = static_cast<uint8_t>(d.record_byte << 1 | (level >> 1));
    if (++d.record_bits == 8) {
        set_tape_byte(m, d.position, d.record_byte);
        d.record_bits = 0;
        d.record_byte = 0;
        ++d.position;
    }
}

// .APT record: a change of the output level closes a half-period.
void record_apt_edge(Machine& m) {
    DeckState& d = m.devices.deck;
    const int32_t length = d.since_change;
    d.since_change = 0;
    if (length < 0) return;  // the first change only starts the clock
    const int8_t half = length > apt_one_threshold ? 1 : 0;
    if (d.pending_half < 0 || d.pending_half != half) {
        d.pending_half = half;  // a half that differs starts a new pair
        return;
    }
    d.pending_half = -1;
    d.record_byte = static_cast<uint8_t>(d.record_byte << 1 | half);
    if (++d.record_bits == 8) {
        set_tape_byte(m, d.position, d.record_byte);
        d.record_bits = 0;
        d.record_byte = 0;
        ++d.position;
    }
}

bool recording(const DeckState& d) {
    return d.moving && d.transport == Transport::play && !(d.lines & line_play) &&
           d.position < cassette_end_position(d.format);
}

}  // namespace

TapeFormat tape_format_of(std::string_view path) noexcept {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return TapeFormat::apt;
    std::string_view ext = path.substr(dot);
    auto is = [ext](std::string_view upper) {
        if (ext.size() != upper.size()) return false;
        for (size_t i = 0; i < ext.size(); ++i) {
            char c = ext[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != upper[i]) return false;
        }
        return true;
    };
    if (is(".APW")) return TapeFormat::apw;
    if (is(".APB")) return TapeFormat::apb;
    return TapeFormat::apt;
}

int32_t cassette_end_position(TapeFormat format) noexcept {
    switch (format) {
        case TapeFormat::apw: return tape_end * 64;
        case TapeFormat::apb: return tape_end * 8;
        case TapeFormat::apt: break;
    }
    return tape_end;
}

bool cassette_set_file(Machine& m, std::string path, bool create_if_missing) {
    DeckState& d = m.devices.deck;
    detail::deck_write_back(m);
    d.transport = Transport::stopped;
    d.sound_input_on = false;
    d.file = std::move(path);
    d.format = tape_format_of(d.file);
    d.position = 0;
    d.block_number = -1;
    d.dirty = false;
    reset_stream(d);
    update_moving(m);
    if (create_if_missing && !device_file::exists(d.file.c_str())) return device_file::create_if_missing(d.file.c_str());
    return true;
}

const std::string& cassette_file(const Machine& m) { return m.devices.deck.file; }

TapeFormat cassette_format(const Machine& m) noexcept { return m.devices.deck.format; }

bool cassette_button(Machine& m, uint8_t key) noexcept {
    DeckState& d = m.devices.deck;
    auto toggle = [&](Transport t) { set_transport(m, d.transport == t ? Transport::stopped : t); };
    switch (key) {
        case 240: toggle(Transport::play); return true;
        case 241:
            if (d.sound_input && d.sound_input->available()) {
                d.sound_input_on = !d.sound_input_on;
                update_capture(m);
            }
            return true;
        case 242: toggle(Transport::rewind); return true;
        case 243: toggle(Transport::fast_forward); return true;
        default: return false;
    }
}

bool cassette_button_down(const Machine& m, uint8_t key) noexcept {
    const DeckState& d = m.devices.deck;
    switch (key) {
        case 240: return d.transport == Transport::play;
        case 241: return d.sound_input_on;
        case 242: return d.transport == Transport::rewind;
        case 243: return d.transport == Transport::fast_forward;
        default: return false;
    }
}

Transport cassette_transport(const Machine& m) noexcept { return m.devices.deck.transport; }

int cassette_counter(const Machine& m) noexcept {
    const DeckState& d = m.devices.deck;
    switch (d.format) {
        case TapeFormat::apw: return d.position / 4096;
        case TapeFormat::apb: return d.position / 512;
        case TapeFormat::apt: break;
    }
    return d.position / 64;
}

std::string cassette_counter_text(const Machine& m) {
    const int counter = cassette_counter(m);
    char text[16];
    std::snprintf(text, sizeof text, "%3.3d:%1.1d", counter / 10, counter % 10);
    return text;
}

void cassette_set_lines(Machine& m, uint8_t value) noexcept {
    DeckState& d = m.devices.deck;
    const uint8_t old = d.lines;
    d.lines = value;
    if ((old ^ value) & line_play) reset_stream(d);
    if ((old ^ value) & line_motor) update_moving(m);
    else if ((old ^ value) & line_play) update_capture(m);
    if (((old ^ value) & line_output) && d.format == TapeFormat::apt && recording(d)) {
        tape_line(m, (value & line_output) ? 2 : 0);
        record_apt_edge(m);
    }
}

void cassette_set_sound_input(Machine& m, TapeSoundInput* input) noexcept {
    detail::deck_stop_capture(m);
    m.devices.deck.sound_input = input;
    if (!input) m.devices.deck.sound_input_on = false;
}

namespace detail {

bool deck_write_back(Machine& m) noexcept {
    DeckState& d = m.devices.deck;
    if (!d.dirty) return true;
    d.dirty = false;
    // Bytes between the file's end and the first change are written too, as
    // the filler the tape played there, so the file never gets a gap of
    // zeros in place of the filler.
    const int32_t begin = d.dirty_begin < d.block_file_bytes ? d.dirty_begin : d.block_file_bytes;
    const int64_t offset = int64_t{d.block_number} * block_size(d.format) + begin;
    const char* path = d.file.c_str();
    bool ok = true;
    const auto size = device_file::regular_size(path);
    int64_t end = size ? *size : 0;
    if (end < offset) {
        std::array<uint8_t, tape_block_max> fill;
        fill.fill(filler(d.format));
        while (ok && end < offset) {
            const int64_t n = offset - end < tape_block_max ? offset - end : tape_block_max;
            ok = device_file::write_at(path, end, fill.data(), static_cast<size_t>(n), true);
            end += n;
        }
    }
    if (ok && device_file::write_at(path, offset, d.block.data() + begin, static_cast<size_t>(d.dirty_end - begin), true)) {
        return true;
    }
    report_write_failure(m, "No se pudo grabar en la cinta %s: %s", d.file.empty() ? "(ninguna)" : path,
                         std::strerror(errno));
    return false;
}

void deck_stop_capture(Machine& m) noexcept {
    DeckState& d = m.devices.deck;
    if (!d.capturing) return;
    d.capturing = false;
    if (d.sound_input) d.sound_input->stop();
}

void deck_advance(Machine& m, int cycles) noexcept {
    DeckState& d = m.devices.deck;
    switch (d.transport) {
        case Transport::play: {
            const int32_t end = cassette_end_position(d.format);
            if (d.position >= end) return;
            if (d.lines & line_play) {
                if (d.format == TapeFormat::apt) {
                    play_apt(m, cycles);
                    return;
                }
            } else if (d.format == TapeFormat::apt) {
                if (d.since_change >= 0 && d.since_change < (1 << 30)) d.since_change += cycles;
                return;
            }
            d.sample_clock -= cycles * 100;
            while (d.sample_clock < 0 && d.position < end) {
                d.sample_clock += sample_hundredths;
                if (d.lines & line_play) {
                    play_sampled(m);
                } else {
                    record_sampled(m);
                }
            }
            return;
        }
        case Transport::rewind:
        case Transport::fast_forward: {
            d.wind_clock -= cycles;
            while (d.wind_clock <= 0) {
                d.wind_clock += wind_cycles;
                const int32_t step = wind_step(d.format);
                if (d.transport == Transport::rewind) {
                    d.position = d.position > step ? d.position - step : 0;
                    if (d.position == 0) {
                        set_transport(m, Transport::stopped);
                        return;
                    }
                } else {
                    const int32_t end = cassette_end_position(d.format);
                    d.position = d.position < end - step ? d.position + step : end;
                    if (d.position == end) {
                        set_transport(m, Transport::stopped);
                        return;
                    }
                }
            }
            return;
        }
        case Transport::stopped: return;
    }
}

}  // namespace detail

}  // namespace mirla
