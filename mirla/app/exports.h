// The exports of the "Utilidades" menu, written into the program folder:
// "basic.s19" ("Exportar ROM Basic") and "inst_ill.txt" ("Lista Ilegales",
// whose text the processor core makes).
#pragma once

#include <string>

#include "machine/machine.h"

namespace mirla {

inline constexpr const char* basic_export_name = "basic.s19";
inline constexpr const char* undefined_list_name = "inst_ill.txt";

// The BASIC ROM areas of the memory image, 6800-77FF and then 8000-9FFF, as
// S1 records of 32 data bytes (the last of a range shorter when the range
// does not divide): "S1", the count (data bytes + 3), the address in four
// digits, the data and the checksum (FF minus the low byte of the sum of
// the count, the address bytes and the data), upper-case hexadecimal; then
// the end record "S9030000FC".
std::string basic_s19_text(const Machine& m);

}  // namespace mirla
