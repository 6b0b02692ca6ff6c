/*
 * Reads the programs named on the command line into per-file staging lists and copies them into
 * memory on a hard reset. dev_loads_read may first reload the game ROM, then gives d.staged one
 * slot per S19 file followed by one per binary, filling each from its reader and collecting one
 * problem line per file. A reader that refuses a file leaves its slot untouched, so the last good
 * read survives. dev_loads_install later copies every staged piece into memory_image in slot
 * order, so later pieces overwrite earlier ones where they overlap.
 */
#include "machine/dev_loads.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/file_util.h"
#include "machine/machine.h"
#include "machine/rom_images.h"

namespace trivo {

namespace {

// The 64K address space; read_binary also reads with one byte more than this as its limit.
constexpr size_t address_space = 0x10000;

std::string hex4(unsigned value) {
    char text[8];
    // Masking keeps four digits: 0x12345 prints as "$2345".
    std::snprintf(text, sizeof text, "$%04X", value & 0xFFFFu);
    return text;
}

// The covered addresses of an S19 image as runs of consecutive bytes.
std::vector<DevPiece> s19_pieces(const RomImages& images) {
    // Each maximal run of set s19_loaded flags becomes one piece: bytes at $1000-$1002 and $2000
    // give two pieces.
    std::vector<DevPiece> pieces;
    size_t a = 0;
    while (a < address_space) {
        if (images.s19_loaded[a] == 0) {
            ++a;
            continue;
        }
        DevPiece piece;
        piece.address = static_cast<uint16_t>(a);
        while (a < address_space && images.s19_loaded[a] != 0) piece.bytes.push_back(images.s19_image[a++]);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Reads an S19 file with the cartridge slot's reader. The problem line, or
// empty when it loaded cleanly; `pieces` is left alone when the file cannot
// be read at all.
std::string read_s19(const std::string& path, std::vector<DevPiece>& pieces) {
    auto images = std::make_unique<RomImages>();
    const uint32_t word = load_s19(*images, path);
    // Only the cannot-open bit leaves pieces alone; with any other error bit the bytes that were
    // read still replace the slot.
    if (word & s19_cannot_open) return "cannot read S19 file " + path;
    pieces = s19_pieces(*images);
    if (word == 0) return {};
    return "S19 file " + path + ": " + s19_problem_text(word);
}

// A binary follows the Load Binary rules: 1 to 65536 bytes, all of them
// below $10000 from the address.
std::string read_binary(const DevBinary& binary, std::vector<DevPiece>& pieces) {
    const auto data = common::read_file(binary.path, address_space + 1);
    if (!data) {
        return "cannot read binary file " + binary.path +
               " (missing, not a file, or larger than 64K)";
    }
    if (data->empty()) return "binary file " + binary.path + " is empty";
    // A file that read_file returned with more than 64K bytes is still refused here.
    if (data->size() > address_space) return "binary file " + binary.path + " is larger than 64K";
    // 0x100 bytes at $FF80 end at 0x10080 and are refused; 0x80 bytes there end exactly at $FFFF
    // and pass.
    if (binary.address + data->size() > address_space) {
        return "binary file " + binary.path + ": its " + std::to_string(data->size()) +
               " bytes from " + hex4(binary.address) + " run past $FFFF";
    }
    // One piece replaces whatever the slot held before.
    pieces.assign(1, DevPiece{binary.address, *data});
    return {};
}

}  // namespace

// Lists the text of every set bit in table order after the word in hexadecimal, the first after a
// space and the others after "; ".
std::string s19_problem_text(uint32_t word) {
    struct Bit {
        uint32_t bit;
        const char* text;
    };
    static constexpr Bit bits[] = {
        {s19_bad_hex, "a count or address with a character that is no hexadecimal digit"},
        {s19_bad_checksum, "a record whose checksum does not match"},
        {s19_cannot_open, "the file cannot be read"},
        {s19_not_a_record, "a line that is no S-record (a blank line too)"},
        {s19_beyond_ffff, "data past $FFFF"},
        {s19_line_too_long, "a line longer than 255 characters"},
    };
    char head[32];
    std::snprintf(head, sizeof head, "error %x:", static_cast<unsigned>(word));
    std::string text = head;
    const char* separator = " ";
    for (const Bit& b : bits) {
        if (word & b.bit) {
            text += separator;
            text += b.text;
            separator = "; ";
        }
    }
    return text;
}

std::vector<std::string> dev_loads_read(Machine& m) {
    DevLoads& d = m.dev_loads;
    std::vector<std::string> problems;
    // The cartridge is reloaded only while the slot is a game file and its configured file is
    // still the one from the command line.
    if (!d.cartridge.empty() && cart_type(m.settings) == CartType::game_file &&
        m.settings.GAMEfilename == d.cartridge && !load_game_rom(m.rom_images, d.cartridge)) {
        problems.push_back("cannot read cartridge file " + d.cartridge + " (missing or empty)");
    }
    // resize keeps the existing slots, so a file that fails now keeps its earlier pieces; slot
    // advances even on failure so each file keeps its own index.
    d.staged.resize(d.s19_files.size() + d.binaries.size());
    size_t slot = 0;
    for (const std::string& path : d.s19_files) {
        if (std::string problem = read_s19(path, d.staged[slot++]); !problem.empty()) {
            problems.push_back(std::move(problem));
        }
    }
    for (const DevBinary& binary : d.binaries) {
        if (std::string problem = read_binary(binary, d.staged[slot++]); !problem.empty()) {
            problems.push_back(std::move(problem));
        }
    }
    return problems;
}

void dev_loads_install(Machine& m) {
    for (const std::vector<DevPiece>& file : m.dev_loads.staged) {
        for (const DevPiece& piece : file) {
            // Staged pieces never run past $FFFF (their readers see to it).
            const size_t n = std::min(piece.bytes.size(), address_space - piece.address);
            std::copy_n(piece.bytes.begin(), n, m.memory_image.begin() + piece.address);
        }
    }
}

}  // namespace trivo
