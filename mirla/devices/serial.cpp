// The keyboard unit's serial port, page 64, on two host files: bytes read
// from the input file one at a time from a position, bytes written appended
// to the output file one at a time. Each byte opens the file, moves the
// byte and closes it again, so the output file is complete after every byte
// and either file may be replaced or read by another program meanwhile.
//
// Registers (address bits 1-0): 0 status (bit 0 input available, bit 1
// output available), 1 data, 2 and 3 plain latches.
//
// mirla's processor reads the operand of every store before writing it.
// Here that read would take a byte of input for every byte sent; the read a
// store makes is recognised by the opcode and leaves the input where it is.
#include <cerrno>
#include <cstring>

#include "devices/device_file.h"
#include "devices/devices.h"
#include "devices/devices_internal.h"

namespace mirla {

namespace {

constexpr uint8_t input_available = 0x01;
constexpr uint8_t output_available = 0x02;

// STAA, STAB, STS, STX in their memory modes, and CLR on memory: the
// instructions whose operand read is thrown away.
constexpr bool is_store(uint8_t opcode) {
    switch (opcode) {
        case 0x97: case 0xA7: case 0xB7:  // STAA
        case 0xD7: case 0xE7: case 0xF7:  // STAB
        case 0x9F: case 0xAF: case 0xBF:  // STS
        case 0xDF: case 0xEF: case 0xFF:  // STX
        case 0x6F: case 0x7F:             // CLR
            return true;
        default: return false;
    }
}

uint8_t next_input(Machine& m) {
    SerialState& s = m.devices.serial;
    if (!(s.status & input_available)) return 0xFF;
    uint8_t byte = 0xFF;
    if (device_file::read_at(s.input_file.c_str(), s.input_position, &byte, 1) != 1) {
        s.status &= ~input_available;  // gone or shorter than it was
        return 0xFF;
    }
    if (++s.input_position >= s.input_size) s.status &= ~input_available;
    return byte;
}

}  // namespace

void serial_set_input_file(Machine& m, std::string path) {
    SerialState& s = m.devices.serial;
    s.input_file = std::move(path);
    s.input_position = 0;
    const auto size = device_file::regular_size(s.input_file.c_str());
    s.input_size = size ? *size : 0;
    if (s.input_size > 0) {
        s.status |= input_available;
    } else {
        s.status &= ~input_available;
    }
}

bool serial_set_output_file(Machine& m, std::string path) {
    SerialState& s = m.devices.serial;
    s.output_file = std::move(path);
    if (!s.output_file.empty() && device_file::create_if_missing(s.output_file.c_str())) {
        s.status |= output_available;
        return true;
    }
    s.status &= ~output_available;
    return false;
}

const std::string& serial_input_file(const Machine& m) { return m.devices.serial.input_file; }
const std::string& serial_output_file(const Machine& m) { return m.devices.serial.output_file; }

bool serial_input_available(const Machine& m) noexcept { return m.devices.serial.status & input_available; }
bool serial_output_available(const Machine& m) noexcept { return m.devices.serial.status & output_available; }

uint8_t serial_read(Machine& m, int reg) noexcept {
    SerialState& s = m.devices.serial;
    switch (reg & 3) {
        case 0: return s.status;
        case 1: return is_store(m.cpu.opcode) ? 0xFF : next_input(m);
        default: return s.registers[reg & 3];
    }
}

void serial_write(Machine& m, int reg, uint8_t value) noexcept {
    SerialState& s = m.devices.serial;
    if ((reg & 3) != 1) {
        s.registers[reg & 3] = value;
        return;
    }
    if (!(s.status & output_available)) return;
    if (device_file::append(s.output_file.c_str(), value)) return;
    // Output stops (its label turns grey) until a file is chosen again, so
    // one failure is told once, not for every byte after it.
    s.status &= ~output_available;
    detail::report_write_failure(m, "No se pudo escribir en la salida serie %s: %s", s.output_file.c_str(),
                                 std::strerror(errno));
}

}  // namespace mirla
