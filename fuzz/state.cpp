// Machine state files.
//
// A refused file leaves the machine exactly as it was and says why in one
// message box; an accepted file, saved again, gives the same bytes. The
// payload decoder is also fed the input directly, past the checksum that
// otherwise guards it: whatever it accepts encodes back to the input.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/state.h"
#include "trivo_rig.h"

namespace {

std::vector<uint8_t> payload_of(const trivo::Machine& m, trivo::MachineState& scratch) {
    trivo::state_capture(m, scratch);
    std::vector<uint8_t> bytes;
    trivo::state_encode_payload(scratch, bytes);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TrivoRig& rig = fuzz::trivo_rig();
    trivo::Machine& m = rig.m;
    static const auto scratch = std::make_unique<trivo::MachineState>();

    const std::span<const uint8_t> input(data, size);
    {
        auto decoded = std::make_unique<trivo::MachineState>();
        if (trivo::state_decode_payload(input, *decoded)) {
            std::vector<uint8_t> again;
            trivo::state_encode_payload(*decoded, again);
            fuzz::check(again == std::vector<uint8_t>(input.begin(), input.end()),
                        "a decoded payload encodes back to its bytes");
        }
    }

    const std::string path = fuzz::scratch_file("input.sta");
    fuzz::write_file(path, data, size);
    const std::vector<uint8_t> before = payload_of(m, *scratch);
    const bool loaded = trivo::state_load_file(m, path);
    if (!loaded) {
        fuzz::check(rig.host.messages == 1, "a refusal says why, once");
        fuzz::check(payload_of(m, *scratch) == before, "a refused state changes nothing");
        return 0;
    }
    fuzz::check(rig.host.messages == 0, "an accepted state says nothing");
    trivo::state_capture(m, *scratch);
    fuzz::check(trivo::state_file_bytes(*scratch) == std::vector<uint8_t>(input.begin(), input.end()),
                "an accepted state saves back to the same file");
    return 0;
}
