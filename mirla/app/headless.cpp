/*
 * Parses the arguments that follow --headless and runs one machine without a window.
 * headless_parse checks each option's value as it reads it. headless_run then prepares the
 * machine, resolves key names, loads the board's program and an optional S19 file, resets the CPU
 * and attaches files to the devices. It runs frames of slices, then flushes the devices and writes
 * the outputs that were asked for. Errors before the run return 1 or 2 at once; errors after it
 * are reported, turn the exit status into 1, and do not stop the later outputs from being written.
 */
#include "app/headless.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <thread>

#include "common/file_util.h"
#include "common/png.h"
#include "common/riff.h"
#include "cpu/cpu.h"
#include "devices/devices.h"
#include "display/display.h"
#include "machine/keys.h"
#include "machine/machine.h"
#include "machine/run.h"
#include "machine/s19.h"
#include "machine/startup.h"

namespace mirla {

namespace {

// Succeeds only when from_chars takes up the whole text, so "12x" and " 12" fail. A value that
// does not fit T fails through the error code. An empty text is turned away before the call.
template <typename T>
bool parse_number(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// True only for a non-empty run of '0'-'9', with no sign. parse_key uses it to decide whether a
// trailing field is a hold count or part of the key.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// FRAME:KEY or FRAME:KEY:HOLD; the key may itself be ":".
std::variant<KeyEvent, std::string> parse_key(std::string_view text) {
    KeyEvent event;
    // The frame is the text before the first colon. A negative frame, or one that is not a whole
    // number, is an error.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || !parse_number(text.substr(0, colon), event.frame) || event.frame < 0) {
        return std::string("--key wants FRAME:KEY[:HOLD], not \"") + std::string(text) + "\"";
    }
    std::string_view rest = text.substr(colon + 1);
    const size_t last = rest.rfind(':');
    // A hold is split off only at a last colon that is not the first character of the rest and has
    // only digits after it. "10:A:5" gives key "A" and hold 5. "10::" leaves the rest ":", whose
    // colon is at 0, so the key is ":" with the default hold 3. "10:::4" gives key ":" and hold 4.
    // "10:5" gives key "5", a key number.
    if (last != std::string_view::npos && last > 0 && all_digits(rest.substr(last + 1))) {
        // Digits that overflow int64, or a hold of 0, are errors; they are not read as part of the
        // key.
        if (!parse_number(rest.substr(last + 1), event.hold) || event.hold < 1) {
            return std::string("--key: bad hold in \"") + std::string(text) + "\"";
        }
        rest = rest.substr(0, last);
    }
    // "10:" leaves nothing for the key.
    if (rest.empty()) return std::string("--key: no key in \"") + std::string(text) + "\"";
    event.key = std::string(rest);
    return event;
}

std::string write_screenshot(const Machine& m, const HeadlessOptions& o) {
    const DisplayState& d = m.display;
    // Scales by repeating pixels: output pixel (x, y) reads source pixel (x / scale, y / scale).
    // At scale 2, output (5, 3) reads source (2, 1). Source rows are image_max_width apart, not
    // d.width. Returns an empty string on success and a message otherwise.
    const int w = d.width * o.scale;
    const int h = d.height * o.scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = d.pixels[(y / o.scale) * image_max_width + x / o.scale];
    // The colour palette unless --grey was given.
    const auto palette = display_palette(!o.grey);
    const auto png = common::png_encode_indexed8(w, h, pixels, palette);
    if (!png) return "cannot encode the screenshot";
    if (!common::write_file_atomic(o.screenshot, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))) {
        return "cannot write " + o.screenshot;
    }
    return {};
}

// The sound card of a batch run: every buffer sent, kept for a WAV file.
struct WavCollector : SoundOutput {
    std::vector<uint8_t> samples;
    // A buffer that would take the total past wav_max_data_size is dropped whole, not cut short,
    // so the data always fits a WAV file; a later, smaller buffer may still fit.
    void send(const uint8_t* data, int count) override {
        if (samples.size() + static_cast<size_t>(count) <= common::wav_max_data_size) {
            samples.insert(samples.end(), data, data + count);
        }
    }
};

// Milliseconds since start, as a double; in real-time mode this is the clock the run loop is
// given.
double now_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

const char* headless_usage() {
    return "  --headless MACHINE     run without a window; MACHINE is Vendel1, QLumen1,\n"
           "                         QLumen2 or anything else for the APF (e.g. APF)\n"
           "  --frames N             frames to run (default 600; on Q.Lumen II a frame is 10 slices)\n"
           "  --seconds S            emulated seconds instead of frames\n"
           "  --realtime             pace slices by the clock instead of running flat out\n"
           "  --s19 FILE             load an S19 program after the machine's own, before reset\n"
           "  --key FRAME:KEY[:HOLD] press KEY (legend or number) at FRAME for HOLD frames (3)\n"
           "  --screenshot FILE.png  the window image at the end\n"
           "  --scale 1|2            screenshot pixel size (the x2 setting)\n"
           "  --grey                 grey palette, grey LEDs\n"
           "  --memory-dump FILE     the 64K memory image at the end\n"
           "  --speed                print how fast the machine ran\n"
           "  --folder DIR           look for a board's monitor here first (repeatable)\n"
           "  --disk0 FILE.APD       image of drive A; --disk1 FILE.APD drive B\n"
           "  --tape FILE            tape image (.APT, .APB, .APW; created when missing);\n"
           "                         the cassette buttons are keys 240 play, 241 sound-card\n"
           "                         input, 242 rewind, 243 fast forward\n"
           "  --serial-in FILE       serial input; --serial-out FILE serial output (appended)\n"
           "  --sound-wav FILE.wav   what the sound card is sent (11,025 Hz 8-bit; silence\n"
           "                         after three unchanged buffers is not sent)\n";
}

std::variant<HeadlessOptions, std::string> headless_parse(const std::vector<std::string>& args) {
    HeadlessOptions o;
    // The machine must come first and must not look like an option.
    if (args.empty() || args[0].starts_with("--")) return std::string("--headless wants the machine first");
    o.machine = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so a value is never read again as an option; null when the
        // option is the last argument.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--speed") {
            o.print_speed = true;
        } else if (a == "--grey") {
            o.grey = true;
        } else if (a == "--frames" || a == "--seconds" || a == "--s19" || a == "--key" || a == "--screenshot" ||
                   a == "--scale" || a == "--memory-dump" || a == "--folder" || a == "--disk0" ||
                   a == "--disk1" || a == "--tape" || a == "--serial-in" || a == "--serial-out" ||
                   a == "--sound-wav") {
            const std::string* v = value();
            if (!v) return a + " wants a value";
            // A repeated option replaces the earlier value, except --key and --folder, which add
            // to a list.
            if (a == "--frames") {
                if (!parse_number(*v, o.frames) || o.frames < 0) return "--frames wants a whole number, not " + *v;
            } else if (a == "--seconds") {
                char* end = nullptr;
                o.seconds = std::strtod(v->c_str(), &end);
                // Turns away an empty text and trailing characters. !(seconds >= 0) rejects both
                // negatives and NaN; the upper bound caps the run at a million seconds.
                if (v->empty() || *end != '\0' || !(o.seconds >= 0) || o.seconds > 1e6) {
                    return "--seconds wants a number of seconds, not " + *v;
                }
                o.seconds_given = true;
            } else if (a == "--s19") {
                o.s19 = *v;
            } else if (a == "--key") {
                auto key = parse_key(*v);
                if (auto* error = std::get_if<std::string>(&key)) return *error;
                o.keys.push_back(std::get<KeyEvent>(key));
            } else if (a == "--screenshot") {
                if (!common::has_extension(*v, ".png")) return "--screenshot writes PNG: name it .png";
                o.screenshot = *v;
            } else if (a == "--scale") {
                if (*v != "1" && *v != "2") return "--scale is 1 or 2";
                o.scale = *v == "2" ? 2 : 1;
            } else if (a == "--memory-dump") {
                o.memory_dump = *v;
            } else if (a == "--disk0") {
                o.disk0 = *v;
            } else if (a == "--disk1") {
                o.disk1 = *v;
            } else if (a == "--tape") {
                o.tape = *v;
            } else if (a == "--serial-in") {
                o.serial_input = *v;
            } else if (a == "--serial-out") {
                o.serial_output = *v;
            } else if (a == "--sound-wav") {
                if (!common::has_extension(*v, ".wav")) return "--sound-wav writes WAV: name it .wav";
                o.sound_wav = *v;
            } else {
                // Only --folder reaches this branch.
                o.folders.emplace_back(*v);
            }
        } else {
            return "unknown option " + a;
        }
    }
    return o;
}

int headless_run(const HeadlessOptions& o, std::ostream& out, std::ostream& err) {
    auto machine = make_machine();
    Machine& m = *machine;
    const MachineKind kind = machine_from_argument(o.machine);
    machine_prepare(m, kind);

    // Key names are resolved before anything is loaded, so an unknown key ends the run with status
    // 2. keys[k] is the code for o.keys[k].
    std::vector<uint8_t> keys;
    for (const KeyEvent& e : o.keys) {
        const auto key = key_by_name(kind, e.key);
        if (!key) {
            err << "mirla: " << machine_caption(kind) << " has no key \"" << e.key << "\"\n";
            return 2;
        }
        keys.push_back(*key);
    }

    const auto loaded = machine_load_program(m, o.folders);
    // A board program that cannot be read ends the run with status 1. Checksum and malformed lines
    // are only reported, as file:line.
    if (!loaded) {
        err << "mirla: cannot read " << board_program_name(kind) << " (looked in";
        for (const auto& f : o.folders) err << ' ' << f.string();
        err << ")\n";
        return 1;
    }
    for (int line : loaded->s19.checksum_lines)
        err << loaded->file.string() << ':' << line << ": " << s19_checksum_message << '\n';
    for (int line : loaded->s19.malformed_lines)
        err << loaded->file.string() << ':' << line << ": not an S1 record\n";
    // The extra S19 program is loaded after the board's program and before cpu_reset; a file that
    // cannot be read ends the run with status 1.
    if (!o.s19.empty()) {
        const auto program = s19_load_file(m, o.s19);
        if (!program) {
            err << "mirla: cannot read " << o.s19 << '\n';
            return 1;
        }
        for (int line : program->checksum_lines) err << o.s19 << ':' << line << ": " << s19_checksum_message << '\n';
        for (int line : program->malformed_lines) err << o.s19 << ':' << line << ": not an S1 record\n";
    }
    // The grey setting is applied before the reset.
    if (o.grey) display_set_colour(m, false);
    cpu_reset(m);

    disk_set_file(m, 0, o.disk0);
    disk_set_file(m, 1, o.disk1);
    // A tape or serial file that cannot be created is only reported; the run goes on.
    if (!o.tape.empty() && !cassette_set_file(m, o.tape, true)) {
        err << "mirla: cannot create the tape " << o.tape << '\n';
    }
    if (!o.serial_input.empty()) serial_set_input_file(m, o.serial_input);
    if (!o.serial_output.empty() && !serial_set_output_file(m, o.serial_output)) {
        err << "mirla: cannot create the serial output " << o.serial_output << '\n';
    }
    // The collector lives until the function returns, so it covers both the run and the WAV write.
    WavCollector sound;
    if (!o.sound_wav.empty()) {
        sound_set_output(m, &sound);
        sound_set_mode(m, sound_card);
    }

    int64_t frames = o.frames;
    if (o.seconds_given) {
        // Converts seconds to frames, rounding to the nearest frame. With 10 slices per frame of 2
        // ms each, one frame is 0.02 s, so --seconds 1 gives 50 frames.
        const double frame_seconds = m.run.slices_per_frame * m.run.slice_period_ms / 1000.0;
        frames = static_cast<int64_t>(o.seconds / frame_seconds + 0.5);
    }

    const auto start = std::chrono::steady_clock::now();
    // Flat out, the run loop sees a clock that advances one slice period per
    // slice, so its own speed display reads as on a machine keeping time.
    double fake_ms = 0;
    // The start time matches the clock the slices will see: real milliseconds in real time,
    // otherwise 0 for the counted clock.
    run_start(m, o.realtime ? now_ms(start) : 0);
    for (int64_t frame = 0; frame < frames; ++frame) {
        // Keys are pressed and released at the start of a frame, before its slices. A key goes
        // down at its frame and comes up hold frames later; a release that falls after the last
        // frame never happens.
        for (size_t k = 0; k < o.keys.size(); ++k) {
            if (o.keys[k].frame == frame) key_press(m, keys[k]);
            if (o.keys[k].frame + o.keys[k].hold == frame) key_release(m, keys[k]);
        }
        for (int s = 0; s < m.run.slices_per_frame; ++s) {
            if (o.realtime) {
                for (;;) {
                    // run_pace gives the milliseconds until the next slice is due. The loop sleeps
                    // and asks again until none are left, then runs the slice with the current
                    // time.
                    const double wait = run_pace(m, now_ms(start));
                    if (wait <= 0) break;
                    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
                }
                run_slice(m, now_ms(start));
            } else {
                // The counted clock moves exactly one slice period per slice, so the first slice
                // sees one period.
                fake_ms += m.run.slice_period_ms;
                run_slice(m, fake_ms);
            }
        }
    }
    // Measured before the flush, so the speed covers the run only.
    const double elapsed_s = now_ms(start) / 1000.0;
    // Flushed before the device write error is taken, so writes made during the flush are counted
    // too.
    devices_flush(m);

    // An undefined opcode is reported but does not change the exit status.
    if (m.undefined.label_visible) err << "mirla: undefined opcode " << undefined_label_text(m) << '\n';
    int status = 0;
    if (const auto failure = devices_take_write_error(m)) {
        err << "mirla: " << *failure << '\n';
        status = 1;
    }
    if (!o.sound_wav.empty()) {
        const auto header = common::wav_header({1, sound_sample_rate, 8}, static_cast<uint32_t>(sound.samples.size()));
        std::string file(header.begin(), header.end());
        // The file is the header followed by the raw sample bytes collected during the run.
        file.append(sound.samples.begin(), sound.samples.end());
        if (!common::write_file_atomic(o.sound_wav, file)) {
            err << "mirla: cannot write " << o.sound_wav << '\n';
            status = 1;
        }
    }
    if (!o.screenshot.empty()) {
        const std::string error = write_screenshot(m, o);
        if (!error.empty()) {
            err << "mirla: " << error << '\n';
            status = 1;
        }
    }
    // The dump is the raw bytes of the memory image.
    if (!o.memory_dump.empty() &&
        !common::write_file_atomic(o.memory_dump, std::string_view(reinterpret_cast<const char*>(m.memory_image.data()),
                                                                   m.memory_image.size()))) {
        err << "mirla: cannot write " << o.memory_dump << '\n';
        status = 1;
    }
    if (o.print_speed) {
        // Emulated time comes from the number of slices actually run times the slice period.
        const double emulated_s = static_cast<double>(m.run.slices) * m.run.slice_period_ms / 1000.0;
        char line[160];
        std::snprintf(line, sizeof line, "%lld frames, %.3f emulated s in %.3f s: %.1f times real time; speed label %d\n",
                      static_cast<long long>(frames), emulated_s, elapsed_s,
                      elapsed_s > 0 ? emulated_s / elapsed_s : 0.0, m.run.speed_fps);
        out << line;
    }
    return status;
}

}  // namespace mirla
