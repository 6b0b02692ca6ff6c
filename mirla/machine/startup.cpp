/*
 * Turns the command-line argument into a machine kind, names that kind for files and the caption,
 * and sets a Machine up before its first reset. machine_prepare clears the undefined-opcode
 * counts, sets page map, timing and display, and blanks memory and keys. machine_load_program then
 * fills memory from the built-in ROM images for the APF or from the board's S19 file. Prepare has
 * to come first, because its FF fill of memory_image would wipe a program already loaded.
 */
#include "machine/startup.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "display/display.h"
#include "firmware/basic_image.h"
#include "firmware/system_rom_image.h"
#include "machine/bus.h"
#include "machine/run.h"

namespace mirla {

// The match is exact, byte for byte. An empty or unknown argument falls through to the APF, so
// there is no error case.
MachineKind machine_from_argument(std::string_view argument) {
    if (argument == "Vendel1") return MachineKind::vendel1;
    if (argument == "QLumen1") return MachineKind::qlumen1;
    if (argument == "QLumen2") return MachineKind::qlumen2;
    return MachineKind::apf;
}

// The APF case breaks out of the switch so that the fallback return also covers any value outside
// the listed enumerators.
std::string_view machine_base_name(MachineKind kind) {
    switch (kind) {
        case MachineKind::vendel1: return "Vendel1";
        case MachineKind::qlumen1: return "QLumen1";
        case MachineKind::qlumen2: return "QLumen2";
        case MachineKind::apf: break;
    }
    return "Mirla";
}

std::string_view machine_caption(MachineKind kind) {
    switch (kind) {
        case MachineKind::vendel1: return "Vendel-I";
        case MachineKind::qlumen1: return "Q.Lumen I";
        case MachineKind::qlumen2: return "Q.Lumen II";
        case MachineKind::apf: break;
    }
    return "Apf Imagination Machine";
}

// The empty view for the APF is not looked up by machine_load_program, which takes the built-in
// ROMs for that kind before it reads the name.
std::string_view board_program_name(MachineKind kind) {
    switch (kind) {
        case MachineKind::vendel1: return "Vend1.s19";
        case MachineKind::qlumen1: return "QLumen1.s19";
        case MachineKind::qlumen2: return "QLumen2.s19";
        case MachineKind::apf: break;
    }
    return {};
}

void machine_prepare(Machine& m, MachineKind kind) {
    m.kind = kind;
    m.undefined = UndefinedOpcodes{};
    m.page_map = page_map_of(kind);
    run_setup_timing(m);
    display_build_tables(m);
    display_setup(m);
    // Addresses that no image covers read as FF. Key matrix bits are active low, so FF means every
    // key is up.
    m.memory_image.fill(0xFF);
    m.key_matrix.fill(0xFF);
}

void machine_load_builtin_roms(Machine& m) {
    const auto& rom = trivo::firmware::system_rom_image;
    // The ROM is 0x800 bytes and the eight bases are 0x800 apart, so the copies tile 4000-5FFF and
    // E000-FFFF exactly, with no overlap.
    static_assert(trivo::firmware::system_rom_image.size() == 2048);
    for (uint32_t base : {0x4000u, 0x4800u, 0x5000u, 0x5800u, 0xE000u, 0xE800u, 0xF000u, 0xF800u}) {
        std::copy(rom.begin(), rom.end(), m.memory_image.begin() + base);
    }
    // Our BASIC is assembled as one image over 6800-9FFF; the keyboard unit
    // maps its two ROM windows, 6800-77FF and 8000-9FFF, and the space
    // between them (7800-7FFF) is RAM that the BASIC image must not fill.
    const auto& basic = trivo::firmware::basic_image;
    // The image has one byte for each address 6800-9FFF. An offset into it is the address minus
    // 6800, so the 8000-9FFF window copies image bytes 0x1800-0x37FF and skips the RAM gap.
    static_assert(trivo::firmware::basic_image.size() == 0xA000 - 0x6800);
    for (const auto& [from, to] : {std::pair{0x6800u, 0x7800u}, std::pair{0x8000u, 0xA000u}}) {
        std::copy(basic.begin() + (from - 0x6800), basic.begin() + (to - 0x6800), m.memory_image.begin() + from);
    }
}

// The first folder that holds the file decides the result. If its S19 fails to load, there is no
// value at once, and later folders are not tried. The error_code overload makes an unreadable
// folder count as not holding the file.
std::optional<ProgramLoad> machine_load_program(Machine& m, std::span<const std::filesystem::path> folders) {
    if (m.kind == MachineKind::apf) {
        machine_load_builtin_roms(m);
        return ProgramLoad{};
    }
    const std::string_view name = board_program_name(m.kind);
    for (const auto& folder : folders) {
        const std::filesystem::path file = folder / name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        auto loaded = s19_load_file(m, file.string());
        if (!loaded) return std::nullopt;
        // On these two boards 0000-007F is zeroed after loading, whatever the S19 put there.
        if (m.kind == MachineKind::vendel1 || m.kind == MachineKind::qlumen2) {
            std::fill(m.memory_image.begin(), m.memory_image.begin() + 0x80, 0);
        }
        return ProgramLoad{file, std::move(*loaded)};
    }
    return std::nullopt;
}

}  // namespace mirla
