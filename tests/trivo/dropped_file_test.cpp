// What a dropped file is taken for: content first (a WAV header, S-records,
// script commands), then the extension, then a block structure.
#include "app/dropped_file.h"
#include "cas_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trivo {
namespace {

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> block_image() { return test::one_program_image(); }

TEST(DroppedFile, KindByContentThenExtension) {
    const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const std::vector<uint8_t> s19 = bytes("S0030000FC\nS1061000010203E3\r\nS9030000FC\n");
    const std::vector<uint8_t> script = bytes("# demo\n  WAIT 60\nKEYPRESS RUN\n");
    const std::vector<uint8_t> binary = {0x86, 0x01, 0x97, 0x00, 0x20, 0xFE};
    const std::vector<uint8_t> plain_text = bytes("hello\nworld\n");
    struct Case {
        const char* name;
        std::vector<uint8_t> head;
        DroppedKind kind;
    };
    const Case cases[] = {
        // Content decides whatever the name says.
        {"/music/tape.dat", wav, DroppedKind::cassette},
        {"/x/prog.bin", s19, DroppedKind::s19_program},
        {"/x/noext", s19, DroppedKind::s19_program},
        {"/x/run.bin", script, DroppedKind::script},
        {"/x/game", block_image(), DroppedKind::cassette},
        // Extensions, in any case.
        {"/x/TAPE.WAV", binary, DroppedKind::cassette},
        {"/x/t.cas", binary, DroppedKind::cassette},
        {"/x/t.C10", binary, DroppedKind::cassette},
        {"/x/t.k7", binary, DroppedKind::cassette},
        {"/x/t.cpf", binary, DroppedKind::cassette_cpf},
        {"/x/t.CPF", plain_text, DroppedKind::cassette_cpf},
        {"/x/p.s19", binary, DroppedKind::s19_program},
        {"/x/p.bin", binary, DroppedKind::binary},
        {"/x/p.OBJ", binary, DroppedKind::binary},
        {"/x/s.txt", plain_text, DroppedKind::script},
        // An empty file has only its name to go by.
        {"/x/empty.c10", {}, DroppedKind::cassette},
        {"/x/empty", {}, DroppedKind::unknown},
        // Nothing known: a dot in a folder name is no extension.
        {"/x.bin/readme", plain_text, DroppedKind::unknown},
        {"/x/photo.jpg", binary, DroppedKind::unknown},
        // A line that only looks like a record start is no S19 file.
        {"/x/notes", bytes("S1 is the first record\n"), DroppedKind::unknown},
        // A lower-case keyword is no script command.
        {"/x/notes", bytes("wait 60\n"), DroppedKind::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classify_dropped_file(c.name, c.head), c.kind);
    }
}

}  // namespace
}  // namespace trivo
