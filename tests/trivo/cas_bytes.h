// Bytes of CAS/C10/K7 block images, built by rule for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace trivo::test {

using Bytes = std::vector<uint8_t>;

inline uint8_t sum8(const Bytes& bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// One block of a CAS/C10/K7 image: `leader` bytes 55, 3C, type, length,
// data, checksum (plus `checksum_error`), 55.
inline Bytes cas_block(uint8_t type, const Bytes& data, int leader = 2, int checksum_error = 0) {
    Bytes b(static_cast<size_t>(leader), 0x55);
    b.push_back(0x3C);
    b.push_back(type);
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(static_cast<uint8_t>(type + data.size() + sum8(data) + checksum_error));
    b.push_back(0x55);
    return b;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A CAS image of one program: a leader, then its name, data and end blocks.
inline Bytes one_program_image() {
    return join({Bytes(16, 0x55), cas_block(0x00, {'G', 'A', 'M', 'E'}, 0), cas_block(0x01, {1, 2, 3}, 0),
                 cas_block(0xFF, {}, 0)});
}

}  // namespace trivo::test
