// mirla's key map files.
//
// Whatever the text, host code 0 stays unmapped, and reading the same text
// again changes nothing more. The map it leaves, exported as "Exportar
// teclas" writes it, reads back into an empty map as the same map, for each
// machine's legends.
#include <string_view>

#include "app/key_map_file.h"
#include "fuzz_support.h"
#include "machine/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mirla::KeyMap map;
    map.fill(mirla::no_key);
    mirla::key_map_read_text(text, map);
    fuzz::check(map[0] == mirla::no_key, "host code 0 is never mapped");
    mirla::KeyMap twice = map;
    mirla::key_map_read_text(text, twice);
    fuzz::check(twice == map, "reading again changes nothing more");

    const auto kind = static_cast<mirla::MachineKind>(size % 4);
    mirla::KeyMap back;
    back.fill(mirla::no_key);
    mirla::key_map_read_text(mirla::key_map_export_text(kind, map), back);
    fuzz::check(back == map, "the exported map reads back the same");
    return 0;
}
