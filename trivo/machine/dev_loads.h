// Programs given on trivo's command line for one run: a cartridge image, S19
// files and binaries at chosen addresses. None of them touches the
// configuration file.
//
// When each is in memory:
//   - the cartridge takes the cartridge slot for this run, as if chosen in
//     the Cartridge dialog (carttype 3 with its file); the start-up loads it
//     with the other ROM images, so it is in place at the first hard reset
//     and the system ROM boots it;
//   - S19 files and binaries are installed by every hard reset right after
//     the ROM images, once memory has been cleared and before the processor
//     fetches its reset vector: the clearing never erases them, and an S19
//     that covers $FFFE-$FFFF gives the processor its start address. They go
//     in the order given, S19 files first; later bytes win.
//   - A later hard reset (Shift+F9, a script's reset, the Memory dialog)
//     reads every file again first (dev_loads_read), so a program rebuilt
//     while trivo runs is in memory after one key press. A file that cannot
//     be read then keeps the copy read before. A soft reset installs nothing:
//     RAM stays as the program left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trivo {

struct Machine;

// A run of bytes to store from an address.
struct DevPiece {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
};

struct DevBinary {
    std::string path;
    uint16_t address = 0;
};

struct DevLoads {
    std::string cartridge;               // empty: the configured cartridge
    std::vector<std::string> s19_files;  // in the order given
    std::vector<DevBinary> binaries;     // in the order given
    // What the last good read of each file gave: the S19 files first, then
    // the binaries, one entry each.
    std::vector<std::vector<DevPiece>> staged;
};

// Reads every file into the staging copies, and the cartridge into the game
// ROM staging buffer while the slot still holds it (carttype 3 with that
// file: a cartridge chosen later in the dialog wins). Returns one line per
// file that could not be used, naming it and saying why; an S19 file with bad
// records keeps what it could read, as a configured S19 cartridge does.
std::vector<std::string> dev_loads_read(Machine& m);

// Copies the staged S19 and binary bytes into memory_image, past the memory
// map (ROM windows included). Nothing when no file was given.
void dev_loads_install(Machine& m);

// Why an S19 error word (load_s19) refuses a file, in words.
std::string s19_problem_text(uint32_t word);

}  // namespace trivo
