/*
 * Runs the machine without a window: headless_parse turns command-line arguments into
 * HeadlessOptions or an error message, and headless_run carries a run out from them and returns
 * its exit status. headless_run builds a machine, attaches a HeadlessHost that prints messages to
 * the error stream and answers the cassette dialogs from --tape and --record, and checks every
 * input file before anything runs. Start-up comes before a loaded state, listings before
 * breakpoints, and breakpoints before the reset stop. The frame loop ends at the frame count, at a
 * script's end, on a processor stop or on a failed dump. After it come the recordings' close, the
 * debug report, the saved state, the screenshot and the RAM dump, each turning a failure into
 * status 1.
 */
#include "app/headless.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <optional>
#include <thread>
#include <utility>

#include "app/run_program.h"
#include "app/startup.h"
#include "automation/automation.h"
#include "cassette/binary_utils.h"
#include "common/file_util.h"
#include "debugger/debugger.h"
#include "machine/commands.h"
#include "machine/reset.h"
#include "host/recording.h"
#include "host/screenshot.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/scheduler.h"
#include "machine/state.h"
#include "video/video.h"

namespace trivo {

namespace {

using Clock = std::chrono::steady_clock;

// Messages to stderr, file dialogs cancelled. The counter is either the real
// clock (real time) or a count the runner advances by one frame period per
// frame, so every frame is due at once; the millisecond clock is always
// real, so the speed measurement tells how fast the host really runs.
class HeadlessHost : public Host {
public:
    // The tape and record names are copied into the host so that each can be handed out once and
    // then emptied.
    HeadlessHost(std::ostream& err, const HeadlessOptions& options)
        : err_(err), realtime_(options.realtime), tape_(options.tape), record_(options.record) {}

    // Every message is counted so headless_run can fail a start-up that spoke; nobody can answer,
    // so a yes/no question gets "no" and any other gets "ok".
    MessageAnswer message_box(const std::string& caption, const std::string& text,
                              MessageIcon, MessageButtons buttons) override {
        ++messages_shown;
        err_ << caption << ": " << text << '\n';
        return buttons == MessageButtons::yes_no ? MessageAnswer::no : MessageAnswer::ok;
    }
    // The deck's dialogs are answered from --tape and --record, each once:
    // a program that asks again finds the tape at its end, as a user who
    // cancels the dialog would.
    std::optional<std::string> choose_open_file(const FileRequest& request) override {
        // Both cassette_read and cassette_play requests are served by the single --tape name.
        if ((request.purpose == FilePurpose::cassette_read || request.purpose == FilePurpose::cassette_play) &&
            !tape_.empty()) {
            // std::exchange empties tape_, so a second request falls through to the refusal below.
            return std::exchange(tape_, std::string());
        }
        // Any other dialog, or a second cassette request, returns nullopt, as if the user
        // cancelled.
        err_ << "trivo: no file chosen for \"" << request.title << "\" (headless)\n";
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileRequest& request) override {
        // Only a cassette_record request takes the --record name, and only once, for the same
        // reason as the tape.
        if (request.purpose == FilePurpose::cassette_record && !record_.empty()) {
            return std::exchange(record_, std::string());
        }
        err_ << "trivo: no file chosen for \"" << request.title << "\" (headless)\n";
        return std::nullopt;
    }
    void debug_output(const std::string& text) override { err_ << text; }
    // Resets a script asks for are carried out between frames, as the
    // window's event loop does with posted commands.
    void post_command(int command) override { posted.push_back(command); }
    int run_program(const std::string& program, const std::string& argument) override {
        return run_host_program(program, argument);
    }
    // Milliseconds since the host was built, cut to 32 bits, so the value wraps after 2^32 ms,
    // about 49.7 days.
    uint32_t milliseconds() override {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }
    // Without --realtime the counter is fake_counter, which only headless_run moves forward; with
    // it, nanoseconds since the host was built.
    std::optional<int64_t> counter() override {
        if (!realtime_) return fake_counter;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    }
    // One billion ticks per second in both modes, so fake_counter and the scheduler's frame_period
    // and next_frame_time are all in nanoseconds.
    int64_t counter_frequency() override { return 1'000'000'000; }

    // Public so the frame loop can advance it: by one frame period after each frame run, or
    // straight to the next frame's time when none was due.
    int64_t fake_counter = 0;
    // Read once, right after machine_startup, to fail a run whose start-up showed any message.
    int messages_shown = 0;
    // Drained by the frame loop after each pass, so resets run between frames and never inside
    // frame_tick.
    std::vector<int> posted;

private:
    std::ostream& err_;
    bool realtime_;
    std::string tape_;
    std::string record_;
    // The zero point of both the millisecond clock and the real-time counter.
    Clock::time_point start_ = Clock::now();
};

// Accepts a decimal whole number from 0 to 100000000. Empty text, trailing characters ("600x"),
// negatives ("-1") and out-of-range values set by strtoll's errno all return false and leave value
// untouched; "600" gives 600.
bool parse_count(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared first so that a value left over from an earlier call cannot reject good
    // input.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 100'000'000) return false;
    value = v;
    return true;
}

// Accepts a decimal number of seconds from 0 to 1000000. strtod also reads "inf" and "nan", and
// gives an infinity on overflow, so isfinite rejects all three. No errno check is made.
bool parse_seconds(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v < 0 || v > 1'000'000) return false;
    value = v;
    return true;
}

// --type: "\n" stands for a line feed (the RETURN key) and "\\" for one
// backslash, so a whole line can be given on a command line.
std::vector<uint8_t> type_text_bytes(const std::string& text) {
    // A backslash followed by any other character, and a backslash at the very end, are kept as
    // they stand. Example: the text RUN\n gives the bytes R, U, N and 0x0A, while \t gives a
    // backslash and a t.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            // The pre-increment skips the escape letter, so the loop's own ++i moves past both
            // characters.
            bytes.push_back(text[++i] == 'n' ? '\n' : '\\');
        } else {
            bytes.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    return bytes;
}

// --break: an address ("$" and hexadecimal digits, or decimal), else a
// symbol of the loaded listings.
std::optional<uint16_t> breakpoint_address(const Machine& m, const std::string& where) {
    // A negative value from parse_number means the text is not a number; only then is it looked up
    // as a listing symbol, which is why listings must be loaded first.
    const ParsedNumber n = parse_number(where);
    if (n.value >= 0) return static_cast<uint16_t>(n.value);
    return lst_find_symbol(m.debugger.lst, where);
}

// Maps a listing load result to the wording of the error message; the empty string after the
// switch covers values outside the enum.
const char* lst_load_text_of(LstLoad result) {
    switch (result) {
        case LstLoad::loaded: return "loaded";
        case LstLoad::full: return "8 listings are loaded already";
        case LstLoad::cannot_open: return "cannot open the file";
        case LstLoad::empty: return "the file is empty";
        case LstLoad::too_large: return "the file is too large for a listing";
        case LstLoad::not_text: return "the file is not text";
    }
    return "";
}

// What the Breaks, Register and History windows would show.
void print_debug_report(const Machine& m, const HeadlessOptions& options, std::ostream& out) {
    // An empty list of reasons means the processor is not stopped, which is the case when the
    // report is asked for by --lst or --history alone.
    const std::vector<std::string> reasons = debugger_reason_lines(m);
    if (reasons.empty()) {
        out << "Running (no break)\n";
    } else {
        out << "Stopped:\n";
        for (const std::string& line : reasons) out << "  " << line << '\n';
    }
    out << "Registers: " << register_line(m.debugger.snapshot) << '\n';
    // Zero leaves the History section out; headless_parse limits the count to trace_records.
    const int count = static_cast<int>(options.history);
    if (count > 0) {
        out << "History:\n";
        for (const std::string& line : history_last_lines(m.trace_ring, count)) out << line << '\n';
    }
}

}  // namespace

const char* headless_usage() {
    return "  --headless            run without a window and end by itself; then:\n"
           "    --config FILE       configuration file to use instead of the one DI10.INI names\n"
           "    --frames N          frames to run (default 600, ten seconds at 60 Hz)\n"
           "    --seconds S         emulated seconds to run instead, at the configured frame rate\n"
           "    --realtime          run at the machine's real speed instead of flat out\n"
           "    --screenshot FILE   save the last frame: BMP, or PNG when FILE ends in .png\n"
           "    --ram-dump FILE     save the 64K address space (as memory holds it) to FILE\n"
           "    --speed             print frames per second and the emulation speed at the end\n"
           "    --tape FILE         the cassette to play when the machine asks for one: the\n"
           "                        BASIC ROM's cassette routines (fast I/O), or a script's\n"
           "                        CLOAD without a file name\n"
           "    --record FILE       the cassette file the BASIC ROM's cassette routines record\n"
           "                        into (fast I/O); other programs' tape output is not saved\n"
           "    --script FILE       run a script file; the run ends when the script ends (exit\n"
           "                        status 1 unless it ends with \"End OK\") or at the frame limit\n"
           "    --type TEXT         type TEXT on the machine's keyboard at start (\\n: RETURN)\n"
           "    --type-file FILE    type the contents of a text file at start\n"
           "    --lst FILE          load an assembler listing (.lst) or trace log (.log) for the\n"
           "                        debugger; may be given up to 8 times\n"
           "    --break WHERE       stop when the processor reaches WHERE: an address ($hex or\n"
           "                        decimal) or a symbol of a loaded listing; up to 31 times\n"
           "    --steps N           stop after N instructions\n"
           "    --history N         print the last N instructions run (default 20 when any\n"
           "                        of --lst, --break, --steps is given)\n"
           // Development loop: programs loaded from the command line, a stop at
           // the reset vector, RAM dumps frame by frame.
           "    --cartridge FILE    use FILE as the game cartridge for this run (loaded before\n"
           "                        the first hard reset, so the system ROM boots it)\n"
           "    --s19 FILE          load an S19 program; may be given more than once\n"
           "    --load-binary FILE@ADDRESS\n"
           "                        load a binary file at ADDRESS ($hex or decimal, as the\n"
           "                        Load Binary dialog reads it); may be given more than once\n"
           "                        S19 files and binaries go into memory at every hard reset,\n"
           "                        after memory is cleared and before the reset vector is\n"
           "                        read (an S19 that covers $FFFE-$FFFF sets where the\n"
           "                        processor starts); a later hard reset (Shift+F9, a\n"
           "                        script's reset) reads every file again, so a rebuilt\n"
           "                        program is in after one key press. Nothing is written to\n"
           "                        the configuration file.\n"
           "    --debug, --break-at-reset\n"
           "                        stop the processor at the reset vector, before its first\n"
           "                        instruction, and print the debug report (status 3); with\n"
           "                        --break or --steps the run then goes on to them\n"
           "    --dump-frames LIST  save the 64K address space after each listed frame, such\n"
           "                        as 10,20,100 (0: after the reset, before the first frame)\n"
           "    --dump-every N      the same after every N-th frame\n"
           "    --dump-dir DIR      folder for the dumps (created when missing; default: the\n"
           "                        current folder), one file per frame: ram_000120.bin\n"
           "    --load-state FILE   load a machine state (saved by Save State or --save-state)\n"
           "                        before the first frame\n"
           "    --save-state FILE   save the machine's state after the last frame\n"
           "    --record-video FILE record the picture of every frame run as an animated PNG\n"
           "    --record-sound FILE record the speaker's sound as a 16-bit mono WAV file\n"
           "  With --lst, --break, --steps or --history, or when the processor stops, the run\n"
           "  ends by printing why it stopped, the registers and the last instructions run.\n"
           "  Exit status: 0 success, 1 a run that failed (a ROM, cartridge, S19 or character\n"
           "  file that did not load, a file that cannot be read or written, a listing or\n"
           "  breakpoint that cannot be used, a script that did not end OK), 2 bad options,\n"
           "  3 the processor stopped on a break (a breakpoint, the step count, or another\n"
           "  break condition) before the frames ran out.\n";
}

// Reads arguments left to right and returns either the options or the first error met. Options
// that take a value consume the next argument through the value lambda. The development options
// are offered each argument first, and they are cross-checked after the whole list has been read.
std::variant<HeadlessOptions, std::string> headless_parse(const std::vector<std::string>& args) {
    HeadlessOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value, so the loop's ++i lands on the next option; it returns false
        // when the option is the last argument.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        std::string dev_error;
        // When dev_parse_option claims the argument it has already consumed any value; an error it
        // reports ends the parse.
        if (dev_parse_option(args, i, o.dev, DevFront::headless, dev_error)) {
            if (!dev_error.empty()) return dev_error;
            // --break-at-reset always prints a report, as do --lst, --break, --steps and --history
            // below.
            if (o.dev.break_at_reset) o.debug_report = true;
            continue;
        }
        if (a == "--config") {
            if (!value(o.config) || o.config.empty()) return "--config needs a file name";
        } else if (a == "--frames") {
            if (!value(v) || !parse_count(v, o.frames)) {
                return "--frames needs a whole number from 0 to 100000000";
            }
        } else if (a == "--seconds") {
            if (!value(v) || !parse_seconds(v, o.seconds)) {
                return "--seconds needs a number of seconds from 0 to 1000000";
            }
            // The flag, not the value, makes seconds override frames, so --seconds 0 means a run
            // of zero frames.
            o.seconds_given = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot) || o.screenshot.empty()) return "--screenshot needs a file name";
        } else if (a == "--ram-dump") {
            if (!value(o.ram_dump) || o.ram_dump.empty()) return "--ram-dump needs a file name";
        } else if (a == "--tape") {
            if (!value(o.tape) || o.tape.empty()) return "--tape needs a file name";
        } else if (a == "--record") {
            if (!value(o.record) || o.record.empty()) return "--record needs a file name";
        } else if (a == "--script") {
            if (!value(o.script) || o.script.empty()) return "--script needs a file name";
        } else if (a == "--type") {
            // --type and --type-file share type_given, so only one of them is accepted, once;
            // --type accepts an empty text.
            if (o.type_given) return "--type and --type-file can be given once";
            if (!value(o.type_text)) return "--type needs a text";
            o.type_given = true;
        } else if (a == "--type-file") {
            if (o.type_given) return "--type and --type-file can be given once";
            if (!value(o.type_file) || o.type_file.empty()) return "--type-file needs a file name";
            o.type_given = true;
        } else if (a == "--lst") {
            if (!value(v) || v.empty()) return "--lst needs a file name";
            // The count is limited by lst_max_files, and the message gives the number 8.
            if (o.lst_files.size() >= static_cast<size_t>(lst_max_files)) {
                return "--lst can be given at most 8 times";
            }
            o.lst_files.push_back(v);
            o.debug_report = true;
        } else if (a == "--break") {
            if (!value(v) || v.empty()) return "--break needs an address or a symbol";
            if (o.breaks.size() >= static_cast<size_t>(breakpoint_max)) {
                return "--break can be given at most 31 times";
            }
            o.breaks.push_back(v);
            o.debug_report = true;
        } else if (a == "--steps") {
            // Zero is refused because headless_run treats steps > 0 as "a step count was given".
            if (!value(v) || !parse_count(v, o.steps) || o.steps == 0) {
                return "--steps needs a whole number from 1 to 100000000";
            }
            o.debug_report = true;
        } else if (a == "--history") {
            // Limited to trace_records; the message gives the number 24000.
            if (!value(v) || !parse_count(v, o.history) || o.history > trace_records) {
                return "--history needs a whole number from 0 to 24000";
            }
            o.debug_report = true;
        } else if (a == "--load-state") {
            if (!value(o.load_state) || o.load_state.empty()) return "--load-state needs a file name";
        } else if (a == "--save-state") {
            if (!value(o.save_state) || o.save_state.empty()) return "--save-state needs a file name";
        } else if (a == "--record-video") {
            if (!value(o.record_video) || o.record_video.empty()) {
                return "--record-video needs a file name";
            }
        } else if (a == "--record-sound") {
            if (!value(o.record_sound) || o.record_sound.empty()) {
                return "--record-sound needs a file name";
            }
        } else if (a == "--speed") {
            o.print_speed = true;
        } else {
            // Anything else, including a stray value with no option before it, ends the parse.
            return "unknown option '" + a + "'";
        }
    }
    if (auto problem = dev_check_options(o.dev)) return *problem;
    return o;
}

// Returns 0, 1, 2 when a listed dump frame lies past the run's end, or headless_status_break when
// the processor stopped. The host lives on this stack frame and m.host points to it, so both are
// used only inside this call.
int headless_run(const HeadlessOptions& options, const BuiltinImages& images, std::ostream& out,
                 std::ostream& err) {
    auto machine = make_machine();
    Machine& m = *machine;
    HeadlessHost host(err, options);
    m.host = &host;

    // The error_code overload keeps a missing or unreadable path from throwing; anything that is
    // not a regular file fails the run before the machine starts.
    if (!options.config.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options.config, ec)) {
            err << "trivo: cannot read configuration file " << options.config << '\n';
            return 1;
        }
    }
    if (!options.tape.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options.tape, ec)) {
            err << "trivo: cannot read cassette file " << options.tape << '\n';
            return 1;
        }
    }
    // The text to type, read before anything runs so a missing file ends
    // the run at once.
    std::vector<uint8_t> typed;
    if (!options.type_file.empty()) {
        // At most 16 MiB of text, since size_t{16} << 20 is 16777216 bytes.
        auto text = common::read_file(options.type_file, size_t{16} << 20);
        if (!text) {
            err << "trivo: cannot read text file " << options.type_file << '\n';
            return 1;
        }
        typed = std::move(*text);
    } else if (options.type_given) {
        typed = type_text_bytes(options.type_text);
    }

    // Development loop: the files named on the command line, read before
    // anything runs so a bad one ends the run at once.
    {
        // The cartridge problem is put in front of the others so that it prints first; any problem
        // ends the run before start-up.
        std::vector<std::string> problems = dev_options_apply(m, options.dev);
        std::error_code ec;
        // ec is tested as well because file_size with an error code returns a failure value
        // instead of throwing.
        if (!options.dev.cartridge.empty() &&
            (!std::filesystem::is_regular_file(options.dev.cartridge, ec) ||
             std::filesystem::file_size(options.dev.cartridge, ec) == 0 || ec)) {
            problems.insert(problems.begin(), "cannot read cartridge file " +
                                                  options.dev.cartridge +
                                                  " (missing, empty or not a file)");
        }
        for (const std::string& problem : problems) err << "trivo: " << problem << '\n';
        if (!problems.empty()) return 1;
    }

    // No window and no sound device: frames keep the counter's pacing.
    StartupOptions startup;
    startup.config_path = options.config;
    // The cartridge choice is made after the configuration is read, so the command line's
    // cartridge takes its place for this run.
    startup.after_config = dev_choose_cartridge;
    startup.startup_directory = std::filesystem::current_path().string();
    machine_startup(m, images, startup);
    // By this point the host has counted every message start-up showed; any one of them fails the
    // run.
    if (host.messages_shown > 0) {
        // Only a ROM image, cartridge, S19 or character file that cannot be
        // used speaks up during start-up; the messages above say which. A
        // batch user must not take the run for a good one.
        err << "trivo: the configured ROM images did not all load\n";
        return 1;
    }

    // A state replaces the machine the start-up made; a refusal says why on
    // stderr and ends the run.
    if (!options.load_state.empty() && !state_load_file(m, options.load_state)) {
        err << "trivo: cannot load machine state " << options.load_state << '\n';
        return 1;
    }

    // Listings first: breakpoints may name their symbols.
    for (const std::string& path : options.lst_files) {
        const LstLoad loaded = debugger_load_lst(m, path);
        if (loaded != LstLoad::loaded) {
            err << "trivo: cannot load listing " << path << ": " << lst_load_text_of(loaded) << '\n';
            return 1;
        }
    }
    // Each --break is resolved in order, and the first that is neither a number nor a known symbol
    // ends the run with status 1.
    for (const std::string& where : options.breaks) {
        const auto address = breakpoint_address(m, where);
        if (!address) {
            err << "trivo: --break " << where
                << ": neither an address nor a symbol of the loaded listings\n";
            return 1;
        }
        debugger_add_breakpoint(m, *address);
    }
    if (!options.breaks.empty() || options.steps > 0) {
        // Example: --break START --steps 100 enables flag_breakpoint | flag_step_in; with --steps
        // alone, only flag_step_in.
        m.debugger.settings.enabled = (options.breaks.empty() ? 0 : flag_breakpoint) |
                                      (options.steps > 0 ? flag_step_in : 0);
        debugger_run_until(m);
        // The step count is stored after debugger_run_until has been called.
        if (options.steps > 0) m.debugger.step_in_left = static_cast<uint32_t>(options.steps);
    }

    // Stopped before the first instruction: the loop below ends at once on
    // the stop, unless breakpoints or a step count say how far to go, in
    // which case the report at the reset vector comes first.
    if (options.dev.break_at_reset) {
        // Without breakpoints or steps, break_flags stays set, so the first loop pass sets stopped
        // and ends the run. With them, the report at the reset vector is printed now, and
        // flag_manual is cleared so the run goes on to them.
        dev_stop_at_reset(m);
        if (!options.breaks.empty() || options.steps > 0) {
            debugger_take_snapshot(m);
            print_debug_report(m, options, out);
            m.break_flags &= ~flag_manual;
        }
    }

    // Scripts resolve their paths from the same directory that start-up recorded.
    m.script.startup_directory = startup.startup_directory;
    if (!options.script.empty() && !script_start(m, options.script)) {
        err << "trivo: cannot run script file " << options.script << '\n';
        return 1;
    }
    // Called even when nothing is to be typed, with an empty vector.
    quicktype_start(m, std::move(typed));

    // Recordings start with the first frame run and end with the last.
    VideoRecorder video;
    SoundRecorder sound;
    // A video failure returns before sound starts. A sound failure stops the video first, so its
    // file is finished.
    if (!options.record_video.empty() && !video.start(m, options.record_video)) {
        err << "trivo: cannot write recording " << options.record_video << '\n';
        return 1;
    }
    if (!options.record_sound.empty() && !sound.start(m, options.record_sound)) {
        err << "trivo: cannot write recording " << options.record_sound << '\n';
        if (video.recording()) video.stop(m);
        return 1;
    }
    bool recording_failed = false;
    // A write failure reports and marks the run failed, but the loop goes on; it is called only
    // for frames that completed.
    auto record_frame = [&] {
        if (!video.frame(m)) {
            err << "trivo: recording stopped, cannot write " << options.record_video << '\n';
            recording_failed = true;
        }
        if (!sound.frame(m)) {
            err << "trivo: recording stopped, cannot write " << options.record_sound << '\n';
            recording_failed = true;
        }
    };

    int64_t frames = options.frames;
    if (options.seconds_given) {
        // Example: --seconds 10 at 60 frames per second gives llround(600.0) = 600 frames;
        // --seconds 0.5 at 50 gives 25.
        frames = static_cast<int64_t>(std::llround(options.seconds * m.timing.frames_per_second));
    }

    // RAM dumps frame by frame: every listed frame must lie within the run.
    const DevOptions& dev = options.dev;
    // Only the last entry of the list is compared with the run's length; a run shorter than it
    // ends with status 2 before any frame runs.
    if (!dev.dump_frames.empty() && dev.dump_frames.back() > frames) {
        err << "trivo: --dump-frames: frame " << dev.dump_frames.back()
            << " is past the end of the run (" << frames << " frames)\n";
        return 2;
    }
    // Folders are created only when dumps are asked for and a folder is named; an empty name means
    // the current folder.
    if (dev.dumps() && !dev.dump_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dev.dump_dir, ec);
        if (!std::filesystem::is_directory(dev.dump_dir, ec)) {
            err << "trivo: cannot use the dump folder " << dev.dump_dir << '\n';
            return 1;
        }
    }
    bool dump_failed = false;
    // Frame 0 is the machine as the reset left it.
    auto dump_frame = [&](int64_t frame) {
        if (!dev_dump_due(dev, frame)) return;
        const std::string path = dev_dump_path(dev.dump_dir, frame);
        if (!common::write_file_atomic(
                path, std::string_view(reinterpret_cast<const char*>(m.memory_image.data()),
                                       m.memory_image.size()))) {
            err << "trivo: cannot write RAM dump " << path << '\n';
            dump_failed = true;
        }
    };

    int status = 0;
    bool stopped = false;
    const auto started = Clock::now();
    int64_t ran = 0;
    // Frame 0 is dumped before any frame runs, when dev_dump_due says it is listed.
    dump_frame(0);
    while (ran < frames && !m.script.ended && !dump_failed) {
        // frame_tick can return without completing a frame, for example when the next one is not
        // yet due in real time, so progress is read from frames_run.
        const uint64_t frames_before = m.scheduler.frames_run;
        // Nothing is painted; the debugger is kept up to date as the window does.
        if (frame_tick(m)) debugger_refresh(m);
        if (m.scheduler.frames_run != frames_before) record_frame();
        // A stop is checked before posted commands are handled, so a reset posted in the same
        // frame is not carried out.
        if (m.break_flags != 0) {
            // Nothing clears a stop here: the run ends with the frame it
            // happened in.
            stopped = true;
            status = headless_status_break;
            // The frame that stopped is counted and dumped only if it completed.
            if (m.scheduler.frames_run != frames_before) dump_frame(++ran);
            break;
        }
        // posted is emptied before its commands run, so anything posted while they run waits for
        // the next pass.
        for (const int command : std::exchange(host.posted, {})) {
            if (command == command_soft_reset) machine_reset(m, ResetKind::soft);
            if (command == command_hard_reset) {
                // The command line's programs are read again for the new power-on.
                for (const std::string& problem : dev_loads_read(m)) err << "trivo: " << problem << '\n';
                machine_reset(m, ResetKind::hard);
            }
        }
        // A completed frame moves the fake counter on by one period, so in fast mode the next
        // frame is due at once.
        if (m.scheduler.frames_run != frames_before) {
            dump_frame(++ran);
            host.fake_counter += m.scheduler.frame_period;
        } else if (options.realtime) {
            // Sleep until the next frame is due instead of spinning.
            const int64_t wait = m.scheduler.next_frame_time - *host.counter();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        } else {
            // Fast mode with no frame due: the fake counter jumps to the next frame's time instead
            // of waiting for it.
            host.fake_counter = m.scheduler.next_frame_time;
        }
    }
    // A script that is still running at the frame limit, or that ended without "End OK", fails the
    // run.
    if (!options.script.empty()) {
        if (m.script.running) {
            err << "trivo: the script was still running after " << ran
                << " frames; last line: " << script_status(m) << '\n';
            status = 1;
        } else if (m.script.end_reason != ScriptEnd::normal) {
            err << "trivo: the script stopped without \"End OK\" at the line: "
                << script_status(m) << '\n';
            status = 1;
        }
    }
    // Measured from just before the loop, so the speed leaves out start-up and loading.
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (dump_failed) status = 1;
    // Each listed frame the run never reached is reported, for example after a stop or a script's
    // end.
    for (const int64_t frame : dev.dump_frames) {
        if (frame > ran) {
            err << "trivo: no RAM dump for frame " << frame << ": the run ended after " << ran
                << " frames\n";
        }
    }

    // Closing a recording can also fail, since stop writes out the end of the file.
    if (video.recording() && !video.stop(m)) {
        err << "trivo: cannot write recording " << options.record_video << '\n';
        recording_failed = true;
    }
    if (sound.recording() && !sound.stop(m)) {
        err << "trivo: cannot write recording " << options.record_sound << '\n';
        recording_failed = true;
    }
    if (recording_failed) status = 1;

    // The snapshot is taken here so the registers show where the processor is after the last
    // frame.
    if (stopped || options.debug_report) {
        debugger_take_snapshot(m);
        print_debug_report(m, options, out);
    }

    if (!options.save_state.empty() && !state_save_file(m, options.save_state)) {
        err << "trivo: cannot write machine state " << options.save_state << '\n';
        status = 1;
    }

    if (!options.screenshot.empty()) {
        // Nothing is painted during the loop, so the last frame is rendered before it is encoded.
        video_render_frame(m);
        std::optional<std::vector<uint8_t>> bytes;
        if (common::has_extension(options.screenshot, ".png")) {
            bytes = display_frame_png(m);
        } else {
            bytes = display_frame_bmp(m);
        }
        if (!bytes || !common::write_file_atomic(
                          options.screenshot,
                          std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                           bytes->size()))) {
            err << "trivo: cannot write screenshot " << options.screenshot << '\n';
            status = 1;
        }
    }
    if (!options.ram_dump.empty() &&
        !common::write_file_atomic(
            options.ram_dump,
            std::string_view(reinterpret_cast<const char*>(m.memory_image.data()),
                             m.memory_image.size()))) {
        err << "trivo: cannot write RAM dump " << options.ram_dump << '\n';
        status = 1;
    }
    if (options.print_speed) {
        // Example: 600 frames in 2.5 seconds gives 240 frames per second; a zero elapsed time
        // gives 0 instead of dividing by zero.
        const double fps = elapsed > 0 ? static_cast<double>(ran) / elapsed : 0.0;
        out << "frames " << ran << ", " << static_cast<int64_t>(fps) << " frames per second, speed "
            << m.scheduler.speed_percent << "%\n";
    }
    return status;
}

}  // namespace trivo
