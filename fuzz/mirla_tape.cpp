// mirla's cassette deck over a tape image of each format.
//
// The first input byte picks the format (.APT, .APB, .APW) and the second
// and third a starting position; the rest is the tape file. Played from
// there, the input line follows the file: .APT half-periods of 446 cycles
// for each 1 bit and 223 for each 0, most significant bit first; .APB one
// bit a sample, .APW bit 1 of each sample byte, a sample every 81.17
// cycles; past the file's end the filler (0, or 128 for .APW). Playing
// writes nothing. Recording what was played back over the same stretch
// leaves the file as it was, but for the filler it adds when the stretch
// runs past the end. The counter always reads "ddd:d".
#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/devices.h"
#include "fuzz_support.h"
#include "machine/bus.h"
#include "machine/startup.h"

namespace {

using mirla::TapeFormat;

constexpr size_t max_tape = 20 * 1024;

void lines(mirla::Machine& m, bool motor, bool play, bool out) {
    mirla::mem_write(m, 0x6002, static_cast<uint8_t>((motor ? 0x10 : 0) | (play ? 0x20 : 0) | (out ? 0x40 : 0)));
}

bool input(mirla::Machine& m) { return mirla::mem_read(m, 0x6002) & 0x80; }

void tick(mirla::Machine& m, int64_t cycles) {
    for (int64_t i = 0; i < cycles; ++i) mirla::devices_advance(m, 1);
}

int64_t sample_cycle(int64_t n) { return 8117 * n / 100 + 1; }

// Starts the deck at a position, playing or recording.
void start(mirla::Machine& m, const std::string& path, int32_t position, bool play) {
    mirla::cassette_set_file(m, path);
    m.devices.deck.position = position;
    mirla::cassette_button(m, 240);
    lines(m, true, play, false);
}

void stop(mirla::Machine& m) {
    lines(m, false, false, false);
    mirla::cassette_button(m, 240);
}

bool counter_shape(const std::string& text) {
    if (text.size() != 5 || text[3] != ':') return false;
    for (size_t i : {0u, 1u, 2u, 4u})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > max_tape + 3) return -1;
    static const auto m = mirla::make_machine();
    static bool prepared = false;
    if (!prepared) {
        mirla::machine_prepare(*m, mirla::MachineKind::apf);
        prepared = true;
    }
    m->devices = mirla::DeviceState{};
    const TapeFormat format = static_cast<TapeFormat>(data[0] % 3);
    const char* name = format == TapeFormat::apt ? "t.apt" : format == TapeFormat::apb ? "t.apb" : "t.apw";
    const std::string path = fuzz::scratch_file(name);
    const std::vector<uint8_t> tape(data + 3, data + size);
    fuzz::write_file(path, tape.data(), tape.size());
    const int32_t position = (data[1] << 8 | data[2]) % static_cast<int32_t>(tape.size() + 600);
    const uint8_t filler = format == TapeFormat::apw ? 128 : 0;
    auto byte_at = [&](size_t i) { return i < tape.size() ? tape[i] : filler; };

    // Play: the bits the input line shows, checked against the file.
    std::vector<int> bits;
    start(*m, path, position, true);
    if (format == TapeFormat::apt) {
        const int bytes = 12;
        bool last = input(*m);
        int64_t since = 0;
        std::vector<int> halves;
        while (halves.size() < 16u * bytes) {
            tick(*m, 1);
            ++since;
            if (input(*m) != last) {
                last = !last;
                fuzz::check(since == 446 || since == 223, "a half-period is 446 or 223 cycles");
                halves.push_back(since == 446);
                since = 0;
            }
            if (since > 446) fuzz::broken("the input toggles at every half-period");
        }
        for (size_t i = 0; i < halves.size(); i += 2) {
            fuzz::check(halves[i] == halves[i + 1], "a bit is two equal half-periods");
            const size_t bit = i / 2;
            fuzz::check(halves[i] == ((byte_at(position + bit / 8) >> (7 - bit % 8)) & 1),
                        "the bits are the file's, most significant first");
            bits.push_back(halves[i]);
        }
    } else {
        const int64_t samples = 1100;
        int64_t now = 0;
        for (int64_t n = 1; n <= samples; ++n) {
            mirla::devices_advance(*m, static_cast<int>(sample_cycle(n) - now));
            now = sample_cycle(n);
            const int bit = input(*m);
            const int expected = format == TapeFormat::apw
                                     ? (byte_at(position + n - 1) >> 1) & 1
                                     : (byte_at(position + (n - 1) / 8) >> (7 - (n - 1) % 8)) & 1;
            fuzz::check(bit == expected, "each sample shows the file's bit");
            bits.push_back(bit);
        }
    }
    fuzz::check(counter_shape(mirla::cassette_counter_text(*m)), "the counter reads ddd:d");
    stop(*m);
    fuzz::check(mirla::devices_flush(*m), "nothing to write after play");
    fuzz::check(fuzz::read_file(path) == tape, "playing writes nothing");

    // Record the same bits back over the same stretch.
    start(*m, path, position, false);
    if (format == TapeFormat::apt) {
        bool level = false;
        tick(*m, 50);
        lines(*m, true, false, level = !level);
        for (int bit : bits) {
            for (int half = 0; half < 2; ++half) {
                tick(*m, bit ? 446 : 223);
                lines(*m, true, false, level = !level);
            }
        }
    } else {
        int64_t now = 0;
        for (size_t n = 1; n <= bits.size(); ++n) {
            tick(*m, sample_cycle(static_cast<int64_t>(n)) - 1 - now);
            lines(*m, true, false, bits[n - 1]);
            tick(*m, 1);
            now = sample_cycle(static_cast<int64_t>(n));
        }
    }
    stop(*m);
    fuzz::check(!mirla::devices_take_write_error(*m), "the recording was written");
    const size_t units = format == TapeFormat::apw ? bits.size() : bits.size() / 8;
    std::vector<uint8_t> expected = tape;
    if (static_cast<size_t>(position) + units > expected.size()) expected.resize(position + units, filler);
    fuzz::check(fuzz::read_file(path) == expected, "recording what was played keeps the tape");
    return 0;
}
