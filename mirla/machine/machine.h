// mirla's emulated machine and everything it keeps at run time. One Machine is
// the whole state of one of the four machines mirla runs: the APF Imagination
// Machine or one of the three 6800 trainer boards. The program creates one; a
// test creates as many as it needs, and two never share anything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mirla {

enum class MachineKind : uint8_t { apf, vendel1, qlumen1, qlumen2 };

// ---- processor ----

// Condition word: the flags sit at the bit positions of an x86 flag register
// (C 0, H 4, Z 6, N 7, V 11), with the interrupt mask at bit 15. Bit 9 is set
// at reset and carried along by every instruction.
inline constexpr uint16_t cw_c = 0x0001;
inline constexpr uint16_t cw_h = 0x0010;
inline constexpr uint16_t cw_z = 0x0040;
inline constexpr uint16_t cw_n = 0x0080;
inline constexpr uint16_t cw_v = 0x0800;
inline constexpr uint16_t cw_i = 0x8000;
inline constexpr uint16_t cw_reset_bit = 0x0200;

struct CpuState {
    uint16_t pc = 0;
    uint16_t x = 0;
    uint16_t sp = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint16_t cw = cw_reset_bit;  // condition word, layout above
    uint8_t opcode = 0;          // opcode of the instruction being executed
    uint16_t ea = 0;             // effective address of the last memory operand
    int32_t cycles_left = 0;     // cycle budget of the current time slice
    bool irq_request = false;    // the frame-interrupt request, a level
};

// Undefined opcodes are counted per value until the user clears the counts;
// the last one seen is shown in the window's status label.
struct UndefinedOpcodes {
    std::array<uint32_t, 256> counts{};
    bool label_visible = false;  // the status label and the two menu items
    uint16_t last_address = 0;
    uint8_t last_opcode = 0;
};

// ---- machine devices ----

// Page types of the page map: what a mapped read or write of the page does.
enum PageType : uint8_t {
    page_ram = 0,
    page_screen_upper = 1,  // APF screen RAM 0200-03FF and its mirrors
    page_rom = 2,
    page_pia1 = 3,
    page_pia2 = 4,
    page_screen_lower = 6,  // APF screen RAM 0000-01FF and its mirrors
    page_disk = 7,
    page_drive_select = 8,
    page_serial = 9,
    page_vendel_io = 10,
    page_qlumen1_io = 11,
    page_qlumen2_io = 12,
    page_ram_high = 13,  // RAM, a separate type on the "Q.Lumen II" board
};

inline constexpr int key_matrix_bytes = 20;  // 0-9 keyboard bank, 10-19 keypad bank

// The APF's console PIA (video mode, keypad columns, speaker, frame interrupt)
// and keyboard-unit PIA (keyboard rows, cassette lines). The registers' last
// written bytes live in memory_image; this is what lives outside it.
struct ApfIo {
    int8_t keypad_column = -1;  // 0-3, or -1 when none is selected
    bool alternate_glyphs = false;  // PIA1 register 1 bit 3
    bool graphics_mode = false;     // PIA1 register 2 bit 7
    bool colour_set = false;        // PIA1 register 2 bit 6
    int16_t split_line = 0;         // first screen line drawn as graphics
    int8_t split_hold = 0;          // frame ends left before split_line returns to 0
    uint8_t speaker_level = 0;      // 0 or 2, from PIA1 register 3 bit 3
    uint8_t row_counter = 0;        // keyboard row, PIA2 register 2 bits 2-0
    uint8_t cassette_lines = 0;     // PIA2 register 2 as last written
    uint8_t tape_input = 0;         // bit 7: the tape signal, from the deck
};

// "Vendel-I": an 8 x 8 LED matrix driven by row and column lines, each LED
// with an afterglow counter.
struct VendelIo {
    std::array<uint8_t, 8> column_lines{};  // bit 0 of the writes to offsets 90-97
    std::array<uint8_t, 8> row_lines{};     // row r from offset 9F - r; 0 selects the row
    std::array<uint8_t, 64> led_count{};    // 64 LEDs, row by row
    uint8_t redraw_cursor = 0;
};

// "Q.Lumen I": ten seven-segment digits multiplexed through offset 80, which
// also chooses the keypad row.
struct QLumen1Io {
    uint8_t row_counter = 0;  // the digit number and keypad row, 0-15
    uint8_t segment_latch = 0xFF;
    std::array<uint8_t, 16> digit_latch{};     // segments each digit took, active low
    std::array<uint8_t, 80> segment_count{};   // afterglow of the 80 segments
    uint8_t redraw_cursor = 0;
};

// "Q.Lumen II": sixteen latched digits written from the top down, and a keypad
// read row by row through register 0.
struct QLumen2Io {
    uint8_t row_counter = 0;     // 0-8
    uint8_t digit_counter = 15;  // the digit register 2 writes next
    uint8_t last_control = 0xFF; // register 0 as last written, for its falling edges
    std::array<uint8_t, 16> digit_pattern{};  // segments, active high
    std::array<uint8_t, 128> segment_state{};
    uint8_t redraw_cursor = 0;
};

// ---- keyboard-unit devices (devices/devices.h) ----

class SoundOutput;
class TapeSoundInput;

// The FD1771 disk controller on its inverted data bus, and the two drives.
// The four registers hold what the processor reads and writes: the ones'
// complement of the controller's values (status bits read 1 where the
// controller's bit is 0).
enum class DiskCommand : uint8_t { none, seek, force_interrupt, write_sector, read_sector, restore, write_track };

struct DiskState {
    std::array<uint8_t, 4> registers{0xFF, 0xFF, 0xFF, 0xFF};  // status, track, sector, data
    std::array<uint8_t, 256> buffer{};                          // the sector buffer
    DiskCommand command = DiskCommand::none;
    int32_t countdown = 0;  // cycles to the command's next step
    int32_t index = 0;      // bytes moved (counted, for write track)
    bool first_step_done = false;
    bool sector_loaded = false;  // read sector: the buffer holds the sector
    uint8_t drive = 0;           // the drive the select page chose
    // The running command's drive, and the track and sector (from 1) its
    // registers held when it was given.
    uint8_t command_drive = 0;
    uint8_t command_track = 0;
    uint8_t command_sector = 0;
    std::array<std::string, 2> files;  // image of drive A and drive B
};

enum class TapeFormat : uint8_t { apt, apb, apw };
enum class Transport : uint8_t { stopped, play, rewind, fast_forward };

inline constexpr int tape_block_max = 8192;

// The cassette deck: the tape image, a cached block of it, the transport
// buttons and the lines from PIA2 register 2.
struct DeckState {
    std::string file;
    TapeFormat format = TapeFormat::apt;
    int32_t position = 0;  // bytes (.APT, .APB) or samples (.APW) from the start
    // Cached block: its number (-1 none), the bytes of it the file held, and
    // the range changed since it was read, written back when the tape
    // leaves the block.
    std::array<uint8_t, tape_block_max> block{};
    int32_t block_number = -1;
    int32_t block_file_bytes = 0;
    bool dirty = false;
    int32_t dirty_begin = 0;
    int32_t dirty_end = 0;
    Transport transport = Transport::stopped;
    bool sound_input_on = false;  // key 241
    bool capturing = false;       // the sound input has been started
    uint8_t lines = 0;            // PIA2 register 2 as last written
    bool moving = false;          // motor on and a transport button down
    int32_t sample_clock = 8117;  // .APW, .APB: hundredths of a cycle to the next sample (81.17)
    int32_t wind_clock = 150;     // rewind, fast forward: cycles to the next step
    // Play: the byte being sent (.APT, .APB), its bit, the half-period of
    // the bit and the cycles left in it (.APT).
    bool byte_loaded = false;
    uint8_t play_byte = 0;
    int8_t play_bit = 0;
    int8_t play_half = 0;
    int32_t half_left = 0;
    // Record: the byte being built and its bits; .APT the cycles since the
    // last change of the output level (-1 before the first) and the class
    // of a half-period still waiting for its pair (-1 none).
    uint8_t record_byte = 0;
    int8_t record_bits = 0;
    int32_t since_change = -1;
    int8_t pending_half = -1;
    uint8_t tape_line = 0;  // the tape's level last sent to the speaker
    // Live input from the sound card: captured samples not used yet.
    std::array<uint8_t, 512> input{};
    int32_t input_count = 0;
    int32_t input_next = 0;
    TapeSoundInput* sound_input = nullptr;
};

// The serial port on two files: input read a byte at a time from a
// position, output appended a byte at a time.
struct SerialState {
    std::string input_file;
    std::string output_file;
    int64_t input_position = 0;
    int64_t input_size = 0;
    uint8_t status = 0;  // bit 0 input available, bit 1 output available
    std::array<uint8_t, 4> registers{};
};

inline constexpr int sound_buffer_samples = 1100;

// The speaker on the sound card: levels sampled every 81.17 cycles into
// buffers of 1,100 samples.
struct SoundState {
    uint8_t mode = 0;     // 0 none, 1 PC speaker, 2 sound card
    uint8_t level = 128;  // the current output level
    int32_t sample_clock = 8117;  // hundredths of a cycle to the next sample
    std::array<uint8_t, sound_buffer_samples> buffer{};
    int32_t fill = 0;
    bool changed = false;     // a sample of this buffer differs from the one before
    uint8_t last_sample = 128;
    int32_t sent_since_change = 0;
    uint64_t buffers_sent = 0;
    uint64_t buffers_dropped = 0;
    SoundOutput* output = nullptr;
};

// A write that failed: counted, and the last one described for the window's
// message box.
struct DeviceErrors {
    uint32_t write_failures = 0;
    uint32_t reported = 0;  // failures the window has been told of
    std::array<char, 512> last_text{};
};

struct DeviceState {
    DiskState disk;
    DeckState deck;
    SerialState serial;
    SoundState sound;
    DeviceErrors errors;
    // Something needs the processor's cycles: a disk command, the moving
    // tape, or the sound card's sampler.
    bool timed = false;
    // The cycle budget when the devices last caught up with the processor
    // (devices_sync).
    int32_t sync_budget = 0;
};

// ---- display ----

inline constexpr int image_max_width = 512;
inline constexpr int image_max_height = 192;
inline constexpr int screen_rows = 16;    // APF character rows
inline constexpr int graphics_rows = 12;  // APF graphics rows, 16 lines each

enum class Semigraphics : uint8_t { semi4, semi6 };

// The window image: palette indices (display/display.h), width x height of
// image_max_width-wide rows.
struct DisplayState {
    std::array<uint8_t, image_max_width * image_max_height> pixels{};
    int width = 256;
    int height = 192;
    bool colour = true;  // "Color": colour or grey APF palette, red or grey LEDs
    Semigraphics semigraphics = Semigraphics::semi4;
    std::array<bool, screen_rows> row_dirty{};
    std::array<bool, graphics_rows> graphics_dirty{};
    bool image_changed = false;  // something was drawn since the window last showed it
    // Built at start-up: the 64 glyphs (7 rows each) and the graphics patterns
    // (colour set x byte bits 5-0 x 8 pixels).
    std::array<uint8_t, 64 * 7> glyphs{};
    std::array<uint8_t, 2 * 64 * 8> graphics_patterns{};
};

// ---- run loop ----

inline constexpr int speed_windows = 10;

struct RunState {
    int slices_per_frame = 22;
    int cycles_per_slice = 678;
    double slice_period_ms = 0;
    int slice_index = 0;
    uint64_t slices = 0;  // slices run since start-up
    uint64_t frames = 0;  // frames counted since start-up
    // Pacing: real milliseconds owed to the emulation, capped at 200.
    double pace_accumulator_ms = 0;
    double pace_last_ms = 0;
    // Speed display: a ring of (frames, milliseconds) windows.
    std::array<uint32_t, speed_windows> window_frames{};
    std::array<uint32_t, speed_windows> window_ms{};
    int window_next = 0;
    uint32_t window_start_frames = 0;
    double window_start_ms = 0;
    int speed_fps = 60;  // what the speed label shows
};

struct Machine {
    MachineKind kind = MachineKind::apf;
    CpuState cpu;
    UndefinedOpcodes undefined;
    std::array<uint8_t, 65536> memory_image{};
    std::array<uint8_t, 256> page_map{};
    std::array<uint8_t, key_matrix_bytes> key_matrix{};
    uint8_t last_key = 0;  // the last emulated key number pressed, for its label
    ApfIo apf;
    VendelIo vendel;
    QLumen1Io qlumen1;
    QLumen2Io qlumen2;
    DeviceState devices;
    DisplayState display;
    RunState run;
};

// The machine's state is large (64K of memory plus the window image): keep it
// on the heap.
inline std::unique_ptr<Machine> make_machine() { return std::make_unique<Machine>(); }

}  // namespace mirla
