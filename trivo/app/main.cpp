// trivo: emulator of the APF Imagination Machine.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/ui/window_app.h"
#include "machine/builtin_images.h"

namespace {

// Fills the %s with the headless options text; written to stdout for --help and to stderr after an
// option error.
void print_usage(std::FILE* to) {
    std::fprintf(to,
                 "trivo - emulator of the APF Imagination Machine (MP1000 console and keyboard "
                 "unit)\n"
                 "\n"
                 "usage: trivo --headless [options]\n"
                 "       trivo                  open the window\n"
                 "       trivo --user-folder    open the window, working in the per-user data\n"
                 "                              folder (~/.local/share/trivo), as the desktop\n"
                 "                              menu entry does\n"
                 "       trivo [--user-folder] [--cartridge FILE] [--s19 FILE]\n"
                 "             [--load-binary FILE@ADDRESS] [--debug]\n"
                 "                              open the window with programs loaded from the\n"
                 "                              command line, or stopped at the reset vector\n"
                 "                              with the Register and Disassembly windows open\n"
                 "                              (the development loop options below)\n"
                 "       trivo --help\n"
                 "\n"
                 "%s"
                 "\n"
                 "The configuration file is the one DI10.INI in the current folder names\n"
                 "(section CONFIG, key ini), or foo.ini.\n",
                 trivo::headless_usage());
}

}  // namespace

// Picks the front end: --headless counts only as the first argument, and anything else opens the
// window. Bad options end with status 2, which is never one of headless_run's own statuses (0, 1
// or headless_status_break).
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help wins wherever it stands, so "trivo --headless --help" shows the
    // options instead of refusing one.
    const bool help = std::any_of(args.begin(), args.end(),
                                  [](const std::string& a) { return a == "--help" || a == "-h"; });
    if (help) {
        print_usage(stdout);
        return 0;
    }
    if (args.empty() || args[0] != "--headless") {
        trivo::WindowOptions options;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--user-folder") {
                options.user_folder = true;
                continue;
            }
            std::string error;
            // A false return means the argument is none of the development loop options; a true
            // return with a non-empty error means it was recognised but its use was wrong. Either
            // way the check below stops on the first bad argument.
            if (!trivo::dev_parse_option(args, i, options.dev, trivo::DevFront::window, error)) {
                error = "unknown option '" + args[i] + "'";
            }
            if (!error.empty()) {
                std::fprintf(stderr, "trivo: %s\n\n", error.c_str());
                print_usage(stderr);
                return 2;
            }
        }
        // The raw argc and argv go along as well as the parsed options.
        return trivo::run_window(argc, argv, options);
    }
    // Only the arguments after --headless are parsed; window-only options such as --user-folder
    // are unknown to this parser.
    auto parsed = trivo::headless_parse({args.begin() + 1, args.end()});
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "trivo: %s\n\n", error->c_str());
        print_usage(stderr);
        return 2;
    }
    // headless_run's status becomes the process exit status unchanged.
    return trivo::headless_run(std::get<trivo::HeadlessOptions>(parsed),
                               trivo::builtin_images(), std::cout, std::cerr);
}
