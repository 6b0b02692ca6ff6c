/*
 * Builds S19 text of memory_image from 0x6800 to 0x77FF and 0x8000 to 0x9FFF as S1 records, ending
 * with an S9 record.
 */
#include "app/exports.h"

#include <algorithm>
#include <cstdio>

namespace mirla {

namespace {

constexpr int record_data_bytes = 32;

void append_records(std::string& text, const Machine& m, unsigned from, unsigned to) {
    // Both ranges are multiples of 32 bytes, so every record here is full: count is 32 + 3 = 0x23,
    // covering the data, two address bytes and the checksum.
    for (unsigned address = from; address < to; address += record_data_bytes) {
        const unsigned n = std::min<unsigned>(record_data_bytes, to - address);
        const unsigned count = n + 3;
        unsigned sum = count + (address >> 8) + (address & 0xFF);
        char field[16];
        std::snprintf(field, sizeof field, "S1%02X%04X", count, address);
        text += field;
        for (unsigned i = 0; i < n; ++i) {
            const uint8_t value = m.memory_image[address + i];
            sum += value;
            std::snprintf(field, sizeof field, "%02X", value);
            text += field;
        }
        // The checksum is the ones' complement of the low byte of the count, both address bytes
        // and the data summed.
        std::snprintf(field, sizeof field, "%02X\n", 0xFF - (sum & 0xFF));
        text += field;
    }
}

}  // namespace

std::string basic_s19_text(const Machine& m) {
    std::string text;
    append_records(text, m, 0x6800, 0x7800);
    append_records(text, m, 0x8000, 0xA000);
    text += "S9030000FC\n";
    return text;
}

}  // namespace mirla
