// mirla's disk drives over a raw .APD image.
//
// Every sector is read through the controller as a program would (command
// 73, a byte taken at each data request until busy drops): a sector the
// image holds whole streams exactly its 256 bytes and ends with a clean
// status; any other ends at once with record not found and offers nothing.
// Writing each whole sector back as it was read leaves the file as it was;
// writing one sector's complement changes those 256 bytes and no other.
#include <algorithm>
#include <vector>

#include "devices/devices.h"
#include "fuzz_support.h"
#include "machine/bus.h"
#include "machine/startup.h"

namespace {

constexpr size_t max_image = 12 * 1024;

// Runs a transfer command on drive 0 at track t, sector s; gives `out` at
// each request of a write, collects what a read offers. Returns the final
// status.
uint8_t transfer(mirla::Machine& m, uint8_t command, int t, int s, const uint8_t* out, std::vector<uint8_t>& in) {
    mirla::mem_write(m, 0x6501, static_cast<uint8_t>(255 - t));
    mirla::mem_write(m, 0x6502, static_cast<uint8_t>(255 - s));
    mirla::mem_write(m, 0x6500, command);
    size_t given = 0;
    mirla::devices_advance(m, 52);
    for (int step = 0; step < 20000; ++step) {
        const uint8_t status = mirla::mem_read(m, 0x6500);
        if (status & 0x01) return status;
        if (!(status & 0x02)) {
            if (out) {
                mirla::mem_write(m, 0x6503, given < 256 ? out[given] : 0);
                ++given;
            } else {
                in.push_back(mirla::mem_read(m, 0x6503));
            }
        }
        mirla::devices_advance(m, 26);
    }
    fuzz::broken("a transfer ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_image) return -1;
    static const auto m = mirla::make_machine();
    static bool prepared = false;
    if (!prepared) {
        mirla::machine_prepare(*m, mirla::MachineKind::apf);
        prepared = true;
    }
    m->devices = mirla::DeviceState{};
    const std::string path = fuzz::scratch_file("d.apd");
    fuzz::write_file(path, data, size);
    const std::vector<uint8_t> image(data, data + size);
    mirla::disk_set_file(*m, 0, path);
    mirla::drive_select_write(*m, 0);

    const int sectors = static_cast<int>(size / 256) + 2;
    std::vector<uint8_t> in;
    for (int i = 0; i < sectors; ++i) {
        const int t = i / 8, s = i % 8 + 1;
        in.clear();
        const uint8_t status = transfer(*m, 0x73, t, s, nullptr, in);
        const size_t offset = static_cast<size_t>(i) * 256;
        if (offset + 256 <= size) {
            fuzz::check(status == 0xFF, "a whole sector reads cleanly");
            fuzz::check(in.size() == 256 && std::equal(in.begin(), in.end(), image.begin() + offset),
                        "a sector reads as the image's bytes");
            fuzz::check(transfer(*m, 0x53, t, s, in.data(), in) == 0xFF, "a whole sector writes cleanly");
        } else {
            fuzz::check(status == 0xEF, "a sector the image does not hold is not found");
            fuzz::check(in.empty(), "and offers no byte");
        }
        fuzz::check(!mirla::disk_drive_busy(*m, 0), "the drive is idle after a command");
    }
    fuzz::check(fuzz::read_file(path) == image, "writing back what was read changes nothing");
    fuzz::check(!mirla::devices_take_write_error(*m), "no write failed");

    if (size >= 256) {
        const int i = data[0] % static_cast<int>(size / 256);
        std::vector<uint8_t> sector(image.begin() + i * 256, image.begin() + i * 256 + 256);
        for (uint8_t& b : sector) b = static_cast<uint8_t>(~b);
        std::vector<uint8_t> unused;
        fuzz::check(transfer(*m, 0x53, i / 8, i % 8 + 1, sector.data(), unused) == 0xFF, "the complement writes");
        std::vector<uint8_t> expected = image;
        std::copy(sector.begin(), sector.end(), expected.begin() + i * 256);
        fuzz::check(fuzz::read_file(path) == expected, "one sector written changes those 256 bytes only");
    }
    return 0;
}
