// The development loop's command-line options, shared by the window and the
// headless runner: programs to load for this run (a cartridge, S19 files,
// binaries at an address), starting with the processor stopped at its reset
// vector, and (headless only) RAM dumps at chosen frames.
//
// Nothing here is written to the configuration file: the cartridge takes the
// slot for this run only, and the other files are installed by every hard
// reset (machine/dev_loads.h says when).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/dev_loads.h"

namespace trivo {

struct Machine;

struct DevOptions {
    std::string cartridge;               // --cartridge FILE
    std::vector<std::string> s19_files;  // --s19 FILE, repeatable
    std::vector<DevBinary> binaries;     // --load-binary FILE@ADDRESS, repeatable
    bool break_at_reset = false;         // --debug, --break-at-reset
    // Headless only.
    std::vector<int64_t> dump_frames;  // --dump-frames, ascending, no repeats
    int64_t dump_every = 0;            // --dump-every N (0: none)
    std::string dump_dir;              // --dump-dir DIR ("" : the current folder)
    bool dump_dir_given = false;

    bool dumps() const { return !dump_frames.empty() || dump_every > 0; }
};

enum class DevFront { window, headless };

// Reads args[i] when it is one of the options above, advancing i past its
// value; false when it is none of them. A malformed value, or a headless
// option given to the window, leaves its message in `error`.
bool dev_parse_option(const std::vector<std::string>& args, size_t& i, DevOptions& options,
                      DevFront front, std::string& error);

// Checks the options as a whole once all are read: an error message, or no
// value when they make sense together.
std::optional<std::string> dev_check_options(const DevOptions& options);

// Makes every file name absolute against the current folder, for a front
// end that changes its folder before loading them.
void dev_make_paths_absolute(DevOptions& options);

// Hands the files to the machine and reads the S19 files and binaries;
// returns one line per file that cannot be used. Call before the start-up.
std::vector<std::string> dev_options_apply(Machine& m, const DevOptions& options);

// Shows each problem in the window's usual message box ("trivo - File
// Missing"): the run goes on without that file.
void dev_report_problems(Machine& m, const std::vector<std::string>& problems);

// Before a hard reset the user or a script asks for: reads the files again
// and reports those that cannot be used (their last good copy stays).
void dev_reload(Machine& m);

// The start-up's hook after the configuration is read: a cartridge given on
// the command line takes the slot for this run (carttype 3 with its file),
// as if chosen in the Cartridge dialog, without writing it.
void dev_choose_cartridge(Machine& m);

// Stops the processor before its first instruction: the debugger's Break,
// which the reset that starts the machine leaves set. Its Run (or the Break
// command, Pause) lets it go.
void dev_stop_at_reset(Machine& m);

// The name of a frame's RAM dump in `dir`: "ram_000120.bin".
std::string dev_dump_path(const std::string& dir, int64_t frame);

// Whether the frame's RAM is to be dumped.
bool dev_dump_due(const DevOptions& options, int64_t frame);

}  // namespace trivo
