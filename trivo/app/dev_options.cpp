/*
 * Turns the development loop's command-line arguments into a DevOptions, then checks and applies
 * them. dev_parse_option takes one option at a time and moves the index past its value.
 * dev_check_options runs once every argument is read. dev_options_apply copies the file lists into
 * the machine's dev_loads and reads them, and dev_report_problems shows each failure in a message
 * box. The dump helpers decide, frame by frame, whether the RAM is dumped and to which file name.
 */
#include "app/dev_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cassette/binary_utils.h"
#include "debugger/debugger_state.h"
#include "machine/machine.h"
#include "machine/settings.h"

namespace trivo {

namespace {

constexpr int64_t frame_limit = 100'000'000;  // as --frames

// A whole number 0..frame_limit, decimal digits only.
bool parse_frame(const std::string& text, int64_t& value) {
    // Nine digits at most is 999,999,999, so strtoll cannot overflow; the limit check after it
    // rejects, for example, "100000001".
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value <= frame_limit;
}

// "10,20,100": frame numbers separated by commas, no empty entries; given
// in any order, kept ascending without repeats.
bool parse_frame_list(const std::string& text, std::vector<int64_t>& frames) {
    std::vector<int64_t> list;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        int64_t frame = 0;
        // When there is no comma, the length npos takes the rest of the text. An empty entry, as
        // in "10,,20" or a trailing "10,", reaches parse_frame as "" and fails the whole list.
        if (!parse_frame(text.substr(start, comma == std::string::npos ? comma : comma - start), frame)) {
            return false;
        }
        list.push_back(frame);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Entries go into a local list first, so a failed list leaves frames untouched.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // Frames may already hold values from an earlier --dump-frames, so the merged whole is sorted
    // and deduplicated again; dev_dump_due relies on that order for its binary search.
    frames.insert(frames.end(), list.begin(), list.end());
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return true;
}

constexpr const char* address_rule =
    "an address is \"$\" and hexadecimal digits, or decimal digits, 0 to 65535";

}  // namespace

bool dev_parse_option(const std::vector<std::string>& args, size_t& i, DevOptions& o,
                      DevFront front, std::string& error) {
    const std::string& a = args[i];
    // This consumes the next argument, advancing i, even when that argument is empty. It answers
    // false when no argument follows or the one that follows is empty.
    auto value = [&](std::string& out) -> bool {
        if (i + 1 >= args.size()) return false;
        out = args[++i];
        return !out.empty();
    };
    std::string v;
    if (a == "--cartridge") {
        if (!o.cartridge.empty()) {
            error = "--cartridge can be given once (the machine has one cartridge slot)";
        } else if (!value(o.cartridge)) {
            error = "--cartridge needs a file name";
        }
    } else if (a == "--s19") {
        if (!value(v)) {
            error = "--s19 needs a file name";
        } else {
            o.s19_files.push_back(v);
        }
    } else if (a == "--load-binary") {
        // rfind takes the last '@', so a file name containing '@' keeps it. "prog.bin@$1000" gives
        // the file "prog.bin" and the address "$1000". An '@' at the start means no file, and an
        // '@' at the end means no address.
        const size_t at = value(v) ? v.rfind('@') : std::string::npos;
        if (at == std::string::npos || at == 0 || at + 1 == v.size()) {
            error = "--load-binary needs FILE@ADDRESS, such as prog.bin@$1000";
        } else {
            const std::string address = v.substr(at + 1);
            const ParsedNumber n = parse_number(address);
            // A negative value from parse_number is taken as "not an address".
            if (n.value < 0) {
                error = "--load-binary " + v + ": '" + address + "' is not an address (" +
                        address_rule + ")";
            } else {
                o.binaries.push_back({v.substr(0, at), static_cast<uint16_t>(n.value)});
            }
        }
    } else if (a == "--debug" || a == "--break-at-reset") {
        o.break_at_reset = true;
    } else if (a == "--dump-frames" || a == "--dump-every" || a == "--dump-dir") {
        if (front == DevFront::window) {
            error = a + " works only with --headless";
        } else if (a == "--dump-frames") {
            if (!value(v) || !parse_frame_list(v, o.dump_frames)) {
                error = "--dump-frames needs frame numbers separated by commas, such as "
                        "10,20,100 (each 0 to 100000000)";
            }
        } else if (a == "--dump-every") {
            if (!value(v) || !parse_frame(v, o.dump_every) || o.dump_every == 0) {
                error = "--dump-every needs a whole number of frames from 1 to 100000000";
            }
        } else {
            if (o.dump_dir_given) {
                error = "--dump-dir can be given once";
            } else if (!value(o.dump_dir)) {
                error = "--dump-dir needs a folder name";
            }
            o.dump_dir_given = true;
        }
    } else {
        // Any other argument is left for the caller, with i unchanged.
        return false;
    }
    return true;
}

std::optional<std::string> dev_check_options(const DevOptions& o) {
    // dumps() is false when dump_frames is empty and dump_every is 0, so a folder alone would name
    // nowhere to write.
    if (o.dump_dir_given && !o.dumps()) {
        return "--dump-dir needs --dump-frames or --dump-every";
    }
    return std::nullopt;
}

void dev_make_paths_absolute(DevOptions& o) {
    auto absolute = [](std::string& path) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        // If absolute fails, the path stays as it was given.
        if (!ec) path = full.string();
    };
    if (!o.cartridge.empty()) absolute(o.cartridge);
    for (std::string& path : o.s19_files) absolute(path);
    for (DevBinary& binary : o.binaries) absolute(binary.path);
}

std::vector<std::string> dev_options_apply(Machine& m, const DevOptions& o) {
    DevLoads& d = m.dev_loads;
    d.cartridge = o.cartridge;
    d.s19_files = o.s19_files;
    d.binaries = o.binaries;
    // The staged loads are cleared, so dev_loads_read starts over from these lists.
    d.staged.clear();
    return dev_loads_read(m);
}

void dev_report_problems(Machine& m, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        m.host->message_box("trivo - File Missing",
                            "Could not load a file given on the command line:\n " + problem,
                            MessageIcon::warning);
    }
}

void dev_reload(Machine& m) { dev_report_problems(m, dev_loads_read(m)); }

void dev_choose_cartridge(Machine& m) {
    if (m.dev_loads.cartridge.empty()) return;
    set_cart_type(m.settings, CartType::game_file);
    m.settings.GAMEfilename = m.dev_loads.cartridge;
}

// The manual break bit is added, and any other break flags stay as they are.
void dev_stop_at_reset(Machine& m) { m.break_flags |= flag_manual; }

std::string dev_dump_path(const std::string& dir, int64_t frame) {
    char name[32];
    // With six-digit zero padding, frame 120 gives "ram_000120.bin". The largest frame allowed,
    // 100000000, gives nine digits, which still fits in 32 bytes.
    std::snprintf(name, sizeof name, "ram_%06lld.bin", static_cast<long long>(frame));
    if (dir.empty()) return name;
    // Checking for a trailing slash avoids a doubled separator.
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool dev_dump_due(const DevOptions& o, int64_t frame) {
    // Frame 0 never counts for dump_every, so an interval of 30 dumps frames 30, 60 and so on.
    // Frame 0 is dumped only when dump_frames lists it.
    if (o.dump_every > 0 && frame > 0 && frame % o.dump_every == 0) return true;
    return std::binary_search(o.dump_frames.begin(), o.dump_frames.end(), frame);
}

}  // namespace trivo
