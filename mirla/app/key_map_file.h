// Key map files (base name + ".kys" in the program folder): one host key
// per line, mapped to an emulated key.
//
// Each line is split into fields: blanks and commas separate them, and a
// text in double quotes is one field. The first field is the host key code
// (Windows-style virtual-key code, 1-255), the second the emulated key
// number (0-255; 255 is no key), both decimal; a missing second field counts
// as 0. A line whose first field is not a number, or is 0, is ignored, as is
// one whose numbers do not fit those ranges; so the file may carry text of
// its own, and the exported file starts with eight lines of explanation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace mirla {

using KeyMap = std::array<uint8_t, 256>;

// Applies every mapping line of the text to the map.
void key_map_read_text(std::string_view text, KeyMap& map);

// Reads the file into the map; false, the map untouched, when there is no
// readable file (which is no error: the built-in map stays).
bool key_map_read_file(const std::filesystem::path& file, KeyMap& map);

// "Exportar teclas": the explanation, then for every emulated key 0-254 and
// every host code mapped to it in ascending order the line: the host code
// right-aligned in 3 characters, the key number in 5, a blank and the key's
// legend in double quotes.
std::string key_map_export_text(MachineKind kind, const KeyMap& map);

// The legend of an emulated key as the exported file and the on-screen keys
// show it: the matrix key's, or for the cassette buttons 240-243 "Play",
// "Aud" (sound-card input), "<<" and ">>"; empty for a number without a key.
std::string_view key_legend(MachineKind kind, int key);

// The file of a machine: base name + ".kys".
std::string key_map_file_name(MachineKind kind);

}  // namespace mirla
