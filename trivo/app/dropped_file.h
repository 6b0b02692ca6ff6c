// What a file dropped on the window (or picked again from Recent Files) is,
// judged by its first bytes and its name, so it can take the road the
// matching menu command takes.
//
// The content decides first where it can: a RIFF/WAVE header is a cassette
// recording whatever the name, lines of S-records are an S19 program, a
// text holding script commands is a script. Then the extension: .wav .cas
// .c10 .k7 are cassettes for the cassette input, .cpf a byte image for the
// BASIC ROM's fast cassette routines, .s19 .s28 .s37 .srec .mot S-records,
// .bin .obj .rom binaries for Load Binary, .txt scripts. A file with none of
// these that holds a valid CAS/C10/K7 block structure is a cassette too.
// Anything else is unknown and is refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace trivo {

enum class DroppedKind {
    cassette,      // WAV recording or CAS/C10/K7 block image: "Play Cassette File..."
    cassette_cpf,  // CPF byte image: the tape the BASIC ROM's fast cassette routines read
    s19_program,   // S-record program: the Cartridge dialog's S19 choice
    binary,        // raw bytes: "Load Binary File", which asks for the address
    script,        // script file: as the Script window's "Go"
    unknown,
};

// How much of a file classify_dropped_file needs to see: the whole of any
// block image that fits the machine's memory.
inline constexpr size_t dropped_head_bytes = 65536;

// The kind of a file from its name (a path; only the extension counts) and
// its first bytes (up to dropped_head_bytes; fewer when the file is shorter).
DroppedKind classify_dropped_file(std::string_view name, std::span<const uint8_t> head);

// A word for the kind, for messages: "cassette", "S19 program" ...
const char* dropped_kind_name(DroppedKind kind);

}  // namespace trivo
