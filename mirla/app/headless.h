// The headless runner: mirla without a window, for batch runs and for our own
// end-to-end tests.
//
// It starts the chosen machine as the program does (page map, memory, ROMs or
// the board's monitor, reset), runs it for a number of frames, as fast as it
// can unless asked for real time, presses keys at given frames, and ends by
// itself, optionally leaving a screenshot of the window image, a memory dump
// and the measured speed behind. The keyboard unit's disk drives, tape and
// serial port work on files given on the command line, the cassette buttons
// are keys 240-243, and the sound card's output can be kept as a WAV file.
// Messages go to stderr; a device write that failed is one, and makes the
// exit status 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace mirla {

struct KeyEvent {
    int64_t frame = 0;  // frame at whose start the key goes down
    int64_t hold = 3;   // frames it stays down
    std::string key;    // legend or decimal key number
};

struct HeadlessOptions {
    std::string machine;  // the command-line argument that chooses the machine
    int64_t frames = 600;
    bool seconds_given = false;
    double seconds = 0;
    bool realtime = false;
    std::string s19;            // a program to load after the machine's own
    std::vector<KeyEvent> keys;
    std::string screenshot;     // PNG of the window image
    int scale = 1;              // 1 or 2, as the "x2" setting
    bool grey = false;          // the grey palette, grey LEDs
    std::string memory_dump;    // the 64K memory image
    bool print_speed = false;
    std::vector<std::filesystem::path> folders;  // where a board's monitor is looked for
    // Keyboard-unit devices (APF): disk images, the tape, the serial files;
    // empty for none. The tape and the serial output are created when
    // missing, as the program does at start-up.
    std::string disk0;
    std::string disk1;
    std::string tape;
    std::string serial_input;
    std::string serial_output;
    std::string sound_wav;  // the speaker on the sound card, as an 11,025 Hz WAV file
};

// Parses the arguments that follow --headless. Holds an error text when they
// make no sense.
std::variant<HeadlessOptions, std::string> headless_parse(const std::vector<std::string>& args);

const char* headless_usage();

// Runs the machine; returns the process exit status (0 on success).
int headless_run(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mirla
