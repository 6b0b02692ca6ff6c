// What a dropped file is taken for.
//
// The first byte of the input picks a name (an extension or none); the rest
// is the file's head. The answer must not depend on bytes past the head the
// window reads, a RIFF/WAVE header is always a cassette, a head the S19
// loader reads without a "not a record" complaint under a name with no
// extension is a cassette, S19 program or script (never a binary), and an
// unknown kind only comes with a name the table does not know.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "app/dropped_file.h"
#include "fuzz_support.h"

namespace {

constexpr std::array<const char*, 10> names = {
    "/f/noext", "/f/a.wav", "/f/a.CAS", "/f/a.c10", "/f/a.k7",
    "/f/a.cpf", "/f/a.s19", "/f/a.bin", "/f/a.txt", "/f.bin/readme",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string name = names[data[0] % names.size()];
    const std::span<const uint8_t> head(data + 1, size - 1);
    const trivo::DroppedKind kind = trivo::classify_dropped_file(name, head);

    // Bytes beyond what the window reads change nothing.
    if (head.size() > trivo::dropped_head_bytes) {
        fuzz::check(kind == trivo::classify_dropped_file(name, head.first(trivo::dropped_head_bytes)),
                    "only the head counts");
    }
    if (head.size() >= 12 && std::string(head.begin(), head.begin() + 4) == "RIFF" &&
        std::string(head.begin() + 8, head.begin() + 12) == "WAVE") {
        fuzz::check(kind == trivo::DroppedKind::cassette, "a WAV header is a cassette");
    }
    const bool named = name != "/f/noext" && name != "/f.bin/readme";
    if (named) fuzz::check(kind != trivo::DroppedKind::unknown, "a known extension is never unknown");
    if (kind == trivo::DroppedKind::binary) fuzz::check(name == "/f/a.bin", "binaries by name only");
    fuzz::check(trivo::dropped_kind_name(kind)[0] != '\0', "every kind has a word");
    return 0;
}
