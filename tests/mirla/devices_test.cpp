// The keyboard unit's devices through the bus and the run loop: the disk
// controller driven by small 6800 programs that poll its inverted status,
// the cassette recording and playing each format, the serial files, and the
// sound card's buffers.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <array>
#include <string>
#include <vector>

#include "app/headless.h"
#include "common/file_util.h"
#include "devices/devices.h"
#include "machine/bus.h"
#include "machine/keys.h"
#include "machine/run.h"
#include "mirla_fixture.h"
#include "scratch_folder.h"

namespace {

using namespace mirla;
using namespace mirla_test;

std::unique_ptr<Machine> apf() { return make_test_machine(MachineKind::apf, false); }

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(common::write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    auto bytes = common::read_file(path, 1 << 26);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// An image whose every byte differs from its neighbours and from the same
// place in the next sector.
std::vector<uint8_t> disk_image(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 256 * 13 + 1);
    return image;
}

// ---- disk controller ----

// A sector transfer as a disk routine would do it, at A000: set track and
// sector (inverted), give the command, then poll the status: while the data
// request (bit 1) reads 0 move one byte between the data register and the
// buffer at A100 (X counts them), until busy (bit 0) reads 1. The final
// status is left at A0F0; the program ends in a loop at A02D.
constexpr uint16_t transfer_done = 0xA02D;

void poke_transfer(Machine& m, uint8_t command, int track, int sector, bool write) {
    poke(m, 0xA000, {0x86, static_cast<uint8_t>(255 - track),   // ldaa #~track
                     0xB7, 0x65, 0x01,                           // staa $6501
                     0x86, static_cast<uint8_t>(255 - sector),  // ldaa #~sector
                     0xB7, 0x65, 0x02,                           // staa $6502
                     0x86, command,                              // ldaa #command
                     0xB7, 0x65, 0x00,                           // staa $6500
                     0xCE, 0xA1, 0x00,                           // ldx  #$A100
                     0xB6, 0x65, 0x00,                           // wait: ldaa $6500
                     0x85, 0x02,                                 // bita #2
                     0x27, 0x06,                                 // beq  move
                     0x85, 0x01,                                 // bita #1
                     0x27, 0xF5,                                 // beq  wait
                     0x20, 0x0B});                               // bra  done
    if (write) {
        poke(m, 0xA01F, {0xE6, 0x00,         // move: ldab 0,x
                         0xF7, 0x65, 0x03}); //       stab $6503
    } else {
        poke(m, 0xA01F, {0xB6, 0x65, 0x03,   // move: ldaa $6503
                         0xA7, 0x00});       //       staa 0,x
    }
    poke(m, 0xA024, {0x08,                   // inx
                     0x20, 0xEB,             // bra wait
                     0x01, 0x01, 0x01,
                     0xB7, 0xA0, 0xF0,       // done: staa $A0F0
                     0x7E, 0xA0, 0x2D});     // jmp *
    m.cpu.pc = 0xA000;
}

// Runs slices until the program reaches its end loop; false if it never does.
bool run_program(Machine& m, int max_slices = 2000) {
    for (int s = 0; s < max_slices; ++s) {
        run_slice(m, 0);
        if (m.cpu.pc == transfer_done) return true;
    }
    return false;
}

TEST(MirlaDisk, CommandsCountDownAndSetTheirStatus) {
    struct Case {
        const char* name;
        uint8_t command;
        bool image;
        int32_t cycles;
        uint8_t status;  // as read when the command is done
        uint8_t track;   // the track register then
    };
    // The data register holds ~5 (track 5) and the track register ~9.
    constexpr Case cases[] = {
        {"restore, image present: track 0 found", 0xF4, true, 624000, 0xFB, 0xFF},
        {"restore, no image: bit 2 stays set", 0xF4, false, 624000, 0xFF, 0xFF},
        {"seek: track := data", 0xE4, true, 104000, 0xFF, 0xFA},
        {"force interrupt", 0x2F, true, 52000, 0xFF, 0xF6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ScratchFolder dir;
        auto m = apf();
        if (c.image) write_bytes(dir.file("DISCO1.APD"), disk_image(4096));
        disk_set_file(*m, 1, dir.file("DISCO1.APD"));
        mem_write(*m, 0x6600, 0x1E);  // drive B
        mem_write(*m, 0x6501, 0xF6);
        mem_write(*m, 0x6503, 0xFA);
        mem_write(*m, 0x6500, c.command);
        EXPECT_EQ(mem_read(*m, 0x6500), 0xFE) << "busy reads as bit 0 clear";
        EXPECT_TRUE(disk_drive_busy(*m, 1));
        EXPECT_FALSE(disk_drive_busy(*m, 0));
        EXPECT_TRUE(m->devices.timed);
        devices_advance(*m, c.cycles - 1);
        EXPECT_EQ(mem_read(*m, 0x6500), 0xFE) << "one cycle early";
        devices_advance(*m, 1);
        EXPECT_EQ(mem_read(*m, 0x6500), c.status);
        EXPECT_EQ(mem_read(*m, 0x6501), c.track);
        EXPECT_FALSE(disk_drive_busy(*m, 1)) << "the label turns grey";
        EXPECT_FALSE(m->devices.timed);
        EXPECT_EQ(mem_read(*m, 0x6600), 0xFF);
    }
    // Values that are no command leave the controller alone.
    auto m = apf();
    for (uint8_t v : {0x00, 0x74, 0xF5, 0xFF}) mem_write(*m, 0x6500, v);
    EXPECT_EQ(mem_read(*m, 0x6500), 0xFF);
    EXPECT_FALSE(disk_drive_busy(*m, 0));
}

struct SectorPlace {
    int drive;
    int track;
    int sector;
    size_t offset;
};
constexpr SectorPlace sector_places[] = {
    {0, 0, 1, 0},     // the first sector: bytes 0-255
    {0, 0, 8, 1792},  // the last of track 0: bytes 1,792-2,047
    {1, 1, 1, 2048},  // the first of track 1: bytes 2,048-2,303, on drive B
    {0, 2, 3, 4608},
};

TEST(MirlaDisk, ReadSectorStreamsTheImageBytesToAPollingProgram) {
    for (const SectorPlace& p : sector_places) {
        SCOPED_TRACE(::testing::Message() << "drive " << p.drive << " track " << p.track << " sector " << p.sector);
        test_support::ScratchFolder dir;
        const auto image = disk_image(8 * 256 * 3);
        write_bytes(dir.file("d.apd"), image);
        auto m = apf();
        disk_set_file(*m, p.drive, dir.file("d.apd"));
        disk_set_file(*m, 1 - p.drive, dir.file("missing.apd"));
        mem_write(*m, 0x6600, p.drive == 1 ? 0x1E : 0x00);
        poke_transfer(*m, 0x73, p.track, p.sector, false);
        ASSERT_TRUE(run_program(*m));
        EXPECT_TRUE(std::equal(image.begin() + p.offset, image.begin() + p.offset + 256, m->memory_image.begin() + 0xA100));
        EXPECT_EQ(m->cpu.x, 0xA200) << "exactly 256 bytes were offered";
        EXPECT_EQ(m->memory_image[0xA0F0], 0xFF) << "done, no error";
        EXPECT_FALSE(disk_drive_busy(*m, p.drive));
    }
}

TEST(MirlaDisk, WriteSectorStoresExactlyItsBytes) {
    for (const SectorPlace& p : sector_places) {
        SCOPED_TRACE(::testing::Message() << "drive " << p.drive << " track " << p.track << " sector " << p.sector);
        test_support::ScratchFolder dir;
        auto expected = disk_image(8 * 256 * 3);
        write_bytes(dir.file("d.apd"), expected);
        auto m = apf();
        disk_set_file(*m, p.drive, dir.file("d.apd"));
        mem_write(*m, 0x6600, p.drive == 1 ? 0x1E : 0x55);
        for (int i = 0; i < 256; ++i) m->memory_image[0xA100 + i] = static_cast<uint8_t>(255 - i);
        poke_transfer(*m, 0x53, p.track, p.sector, true);
        ASSERT_TRUE(run_program(*m));
        for (int i = 0; i < 256; ++i) expected[p.offset + i] = static_cast<uint8_t>(255 - i);
        EXPECT_EQ(read_bytes(dir.file("d.apd")), expected);
        EXPECT_EQ(m->memory_image[0xA0F0], 0xFF);
        EXPECT_FALSE(devices_take_write_error(*m));
    }
}

TEST(MirlaDisk, WriteTrackTakesSixThousandBytesAndWritesNothing) {
    test_support::ScratchFolder dir;
    const auto image = disk_image(4096);
    write_bytes(dir.file("d.apd"), image);
    auto m = apf();
    disk_set_file(*m, 0, dir.file("d.apd"));
    poke_transfer(*m, 0x0B, 0, 1, true);
    ASSERT_TRUE(run_program(*m, 20000));
    EXPECT_EQ(m->cpu.x, 0xA100 + 6000);
    EXPECT_EQ(m->memory_image[0xA0F0], 0xFF);
    EXPECT_EQ(read_bytes(dir.file("d.apd")), image);
}

// A sector the image cannot give, or cannot take, ends the command with an
// error in the status instead of passing stale bytes or claiming success;
// the file keeps its bytes and a failed write is reported.
TEST(MirlaDisk, SectorsOutsideTheImageFailWithAnError) {
    struct Case {
        const char* name;
        size_t image_size;  // 0: no image at all
        bool write;
        int track, sector;
        uint8_t status;
    };
    constexpr Case cases[] = {
        {"read past the end of a short image", 2048, false, 1, 1, 0xEF},
        {"read of a sector cut short by the end", 2100, false, 1, 1, 0xEF},
        {"read with no image", 0, false, 0, 1, 0xEF},
        {"read of sector 0 of track 0", 4096, false, 0, 0, 0xEF},
        {"write with no image", 0, true, 0, 1, 0xDF},
        {"write of sector 0 of track 0", 4096, true, 0, 0, 0xDF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ScratchFolder dir;
        const auto image = disk_image(c.image_size);
        if (c.image_size) write_bytes(dir.file("d.apd"), image);
        auto m = apf();
        disk_set_file(*m, 0, dir.file("d.apd"));
        for (int i = 0; i < 256; ++i) m->memory_image[0xA100 + i] = 0x5A;
        poke_transfer(*m, c.write ? 0x53 : 0x73, c.track, c.sector, c.write);
        ASSERT_TRUE(run_program(*m, 20000));
        EXPECT_EQ(m->memory_image[0xA0F0], c.status);
        if (!c.write) {
            EXPECT_EQ(m->cpu.x, 0xA100) << "no byte offered";
            EXPECT_EQ(m->memory_image[0xA100], 0x5A);
        }
        EXPECT_EQ(read_bytes(dir.file("d.apd")), image);
        const auto error = devices_take_write_error(*m);
        EXPECT_EQ(error.has_value(), c.write);
        if (error) {
            EXPECT_NE(error->find("d.apd"), std::string::npos) << *error;
        }
        EXPECT_FALSE(devices_take_write_error(*m)) << "told once";
        EXPECT_FALSE(disk_drive_busy(*m, 0));
    }
}

TEST(MirlaDisk, ANewCommandReplacesTheRunningOne) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("d.apd"), disk_image(4096));
    auto m = apf();
    disk_set_file(*m, 0, dir.file("d.apd"));
    mem_write(*m, 0x6500, 0x73);  // read sector
    devices_advance(*m, 52 + 26 * 10);
    const uint8_t data = mem_read(*m, 0x6503);
    mem_write(*m, 0x6500, 0x2F);  // force interrupt
    EXPECT_EQ(mem_read(*m, 0x6500) & 0x01, 0);
    devices_advance(*m, 51999);
    EXPECT_EQ(mem_read(*m, 0x6503), data) << "the read no longer streams";
    devices_advance(*m, 1);
    EXPECT_EQ(mem_read(*m, 0x6500) & 0x01, 0x01);
}

// ---- cassette ----

void set_lines(Machine& m, bool motor, bool play, bool out) {
    mem_write(m, 0x6002, static_cast<uint8_t>((motor ? 0x10 : 0) | (play ? 0x20 : 0) | (out ? 0x40 : 0)));
}

bool tape_in(Machine& m) { return mem_read(m, 0x6002) & 0x80; }

void tick(Machine& m, int64_t cycles) {
    for (int64_t i = 0; i < cycles; ++i) devices_advance(m, 1);
}

// Samples come every 81.17 cycles, the fraction carried: sample n (from 1)
// falls on cycle floor(81.17 n) + 1 after play or record starts.
int64_t sample_cycle(int n) { return 8117LL * n / 100 + 1; }

std::vector<int> bits_of(const std::vector<uint8_t>& bytes) {
    std::vector<int> bits;
    for (uint8_t b : bytes)
        for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
    return bits;
}

const std::vector<uint8_t> tape_data = {0x00, 0xFF, 0xA5, 0x3C, 0x81, 0x42};

// Records tape_data through the output line, as a program would: .APT as
// half-periods of 446 and 223 cycles, .APW and .APB one bit per sample.
void record(Machine& m, TapeFormat format) {
    key_press(m, 240);
    set_lines(m, true, false, false);
    const auto bits = bits_of(tape_data);
    if (format == TapeFormat::apt) {
        bool level = false;
        tick(m, 100);
        set_lines(m, true, false, level = !level);  // starts the clock
        for (int bit : bits) {
            for (int half = 0; half < 2; ++half) {
                tick(m, bit ? 446 : 223);
                set_lines(m, true, false, level = !level);
            }
        }
    } else {
        int64_t now = 0;
        for (size_t n = 1; n <= bits.size(); ++n) {
            tick(m, sample_cycle(static_cast<int>(n)) - 1 - now);
            set_lines(m, true, false, bits[n - 1]);
            tick(m, 1);
            now = sample_cycle(static_cast<int>(n));
        }
    }
    set_lines(m, false, false, false);  // motor off: the block goes to the file
    key_press(m, 240);
}

// Plays the tape from the start and reads back as many bits as were
// recorded: .APT from the lengths of the input's half-periods, the others
// at each sample.
std::vector<int> play(Machine& m, TapeFormat format, size_t count) {
    std::vector<int> bits;
    key_press(m, 240);
    set_lines(m, true, true, false);
    if (format == TapeFormat::apt) {
        std::vector<int> halves;
        bool last = tape_in(m);
        int64_t since = 0;
        while (halves.size() < 2 * count && since < 2000) {
            tick(m, 1);
            ++since;
            if (tape_in(m) != last) {
                last = !last;
                EXPECT_TRUE(since == 446 || since == 223) << since;
                halves.push_back(since == 446);
                since = 0;
            }
        }
        for (size_t i = 0; i + 1 < halves.size(); i += 2) {
            EXPECT_EQ(halves[i], halves[i + 1]) << "a bit is one full cycle";
            bits.push_back(halves[i]);
        }
    } else {
        int64_t now = 0;
        for (size_t n = 1; n <= count; ++n) {
            tick(m, sample_cycle(static_cast<int>(n)) - now);
            now = sample_cycle(static_cast<int>(n));
            bits.push_back(tape_in(m));
        }
    }
    set_lines(m, false, true, false);
    key_press(m, 240);
    return bits;
}

TEST(MirlaCassette, EachFormatPlaysBackWhatItRecorded) {
    struct Case {
        const char* file;
        TapeFormat format;
    };
    constexpr Case cases[] = {
        {"t.apt", TapeFormat::apt},
        {"T.APW", TapeFormat::apw},
        {"t.Apb", TapeFormat::apb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test_support::ScratchFolder dir;
        auto m = apf();
        ASSERT_TRUE(cassette_set_file(*m, dir.file(c.file), true));
        EXPECT_EQ(cassette_format(*m), c.format);
        EXPECT_TRUE(read_bytes(dir.file(c.file)).empty()) << "created empty";
        record(*m, c.format);

        const auto file = read_bytes(dir.file(c.file));
        const auto bits = bits_of(tape_data);
        switch (c.format) {
            case TapeFormat::apt:
            case TapeFormat::apb: EXPECT_EQ(file, tape_data); break;
            case TapeFormat::apw:
                ASSERT_EQ(file.size(), bits.size());
                for (size_t i = 0; i < bits.size(); ++i) EXPECT_EQ(file[i], bits[i] ? 130 : 128) << i;
                break;
        }
        EXPECT_FALSE(devices_take_write_error(*m));

        cassette_set_file(*m, dir.file(c.file));  // back to the start
        EXPECT_EQ(play(*m, c.format, bits.size()), bits);
    }
}

// Recording in the middle of a longer tape, across a block boundary,
// changes those bytes and no others.
TEST(MirlaCassette, RecordingOverATapeKeepsTheBytesAround) {
    test_support::ScratchFolder dir;
    std::vector<uint8_t> tape(1000);
    for (size_t i = 0; i < tape.size(); ++i) tape[i] = static_cast<uint8_t>(i * 3 + 1);
    write_bytes(dir.file("t.apb"), tape);
    auto m = apf();
    cassette_set_file(*m, dir.file("t.apb"));
    set_lines(*m, true, false, false);
    key_press(*m, 243);  // fast forward: 8 bytes every 150 cycles
    tick(*m, 150 * 63);
    EXPECT_EQ(m->devices.deck.position, 504);
    key_press(*m, 240);  // play releases fast forward
    EXPECT_FALSE(cassette_button_down(*m, 243));
    const std::vector<uint8_t> data(16, 0xC3);
    int64_t now = 0;
    const auto bits = bits_of(data);
    for (size_t n = 1; n <= bits.size(); ++n) {
        tick(*m, sample_cycle(static_cast<int>(n)) - 1 - now);
        set_lines(*m, true, false, bits[n - 1]);
        tick(*m, 1);
        now = sample_cycle(static_cast<int>(n));
    }
    EXPECT_TRUE(devices_flush(*m));
    std::fill(tape.begin() + 504, tape.begin() + 520, 0xC3);
    EXPECT_EQ(read_bytes(dir.file("t.apb")), tape);
}

TEST(MirlaCassette, CounterTextPerFormat) {
    struct Case {
        const char* file;
        int32_t position;
        const char* text;
    };
    constexpr Case cases[] = {
        {"a.apt", 0, "000:0"},        {"a.apt", 63, "000:0"},         {"a.apt", 64 * 123, "012:3"},
        {"a.apt", 285700, "446:4"},   {"a.apw", 4096 * 57 + 4095, "005:7"},
        {"a.apw", 285700 * 64, "446:4"}, {"a.apb", 512 * 9, "000:9"}, {"a.apb", 285700 * 8, "446:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " " << c.position);
        auto m = apf();
        cassette_set_file(*m, c.file);
        m->devices.deck.position = c.position;
        EXPECT_EQ(cassette_counter_text(*m), c.text);
    }
}

TEST(MirlaCassette, TransportButtonsAndTheMotor) {
    test_support::ScratchFolder dir;
    auto m = apf();
    cassette_set_file(*m, dir.file("t.apw"), true);
    // Each of play, rewind and fast forward toggles and releases the others.
    key_press(*m, 240);
    EXPECT_EQ(cassette_transport(*m), Transport::play);
    key_press(*m, 242);
    EXPECT_EQ(cassette_transport(*m), Transport::rewind);
    EXPECT_FALSE(cassette_button_down(*m, 240));
    key_press(*m, 243);
    EXPECT_EQ(cassette_transport(*m), Transport::fast_forward);
    key_press(*m, 243);
    EXPECT_EQ(cassette_transport(*m), Transport::stopped);
    // No sound input: 241 does nothing.
    key_press(*m, 241);
    EXPECT_FALSE(cassette_button_down(*m, 241));

    // The tape moves only with the motor on: 64 samples per 150 cycles.
    key_press(*m, 243);
    tick(*m, 1500);
    EXPECT_EQ(m->devices.deck.position, 0);
    EXPECT_FALSE(m->devices.timed) << "a still tape costs the run loop nothing";
    set_lines(*m, true, true, false);
    tick(*m, 1500);
    EXPECT_EQ(m->devices.deck.position, 640);
    key_press(*m, 242);
    tick(*m, 149);
    EXPECT_EQ(m->devices.deck.position, 640);
    tick(*m, 1);
    EXPECT_EQ(m->devices.deck.position, 576);
    tick(*m, 150 * 9);
    EXPECT_EQ(m->devices.deck.position, 0);
    EXPECT_EQ(cassette_transport(*m), Transport::stopped) << "rewound to the start, the deck stops";

    // Fast forward stops at the end position, and play does nothing there.
    m->devices.deck.position = cassette_end_position(TapeFormat::apw) - 100;
    key_press(*m, 243);
    tick(*m, 300);
    EXPECT_EQ(m->devices.deck.position, cassette_end_position(TapeFormat::apw));
    EXPECT_EQ(cassette_transport(*m), Transport::stopped);
    key_press(*m, 240);
    set_lines(*m, true, false, true);
    tick(*m, 1000);
    EXPECT_EQ(m->devices.deck.position, cassette_end_position(TapeFormat::apw));
    EXPECT_EQ(read_bytes(dir.file("t.apw")).size(), 0u) << "nothing recorded past the end";

    // Choosing another tape stops the deck, releases the buttons, goes to 0.
    cassette_set_file(*m, dir.file("u.apt"));
    EXPECT_EQ(cassette_transport(*m), Transport::stopped);
    EXPECT_EQ(cassette_counter_text(*m), "000:0");
    EXPECT_EQ(cassette_format(*m), TapeFormat::apt);
}

// Choosing another tape, or flushing, writes what was recorded: nothing
// waits in the cache for a block change that may never come.
TEST(MirlaCassette, RecordedBytesReachTheFileWithoutABlockChange) {
    test_support::ScratchFolder dir;
    auto m = apf();
    cassette_set_file(*m, dir.file("t.apb"), true);
    key_press(*m, 240);
    set_lines(*m, true, false, true);
    tick(*m, sample_cycle(16));  // two bytes of ones
    EXPECT_TRUE(read_bytes(dir.file("t.apb")).empty()) << "still cached";
    EXPECT_TRUE(devices_flush(*m));
    EXPECT_EQ(read_bytes(dir.file("t.apb")), (std::vector<uint8_t>{0xFF, 0xFF}));
    tick(*m, sample_cycle(24) - sample_cycle(16));
    cassette_set_file(*m, dir.file("other.apb"));
    EXPECT_EQ(read_bytes(dir.file("t.apb")), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST(MirlaCassette, ARecordingThatCannotBeWrittenIsReported) {
    test_support::ScratchFolder dir;
    auto m = apf();
    EXPECT_FALSE(cassette_set_file(*m, dir.file("no/such/folder/t.apb"), true));
    key_press(*m, 240);
    set_lines(*m, true, false, true);
    tick(*m, sample_cycle(8));
    set_lines(*m, false, false, true);
    const auto error = devices_take_write_error(*m);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("t.apb"), std::string::npos) << *error;
    EXPECT_EQ(m->devices.errors.write_failures, 1u);
}

struct FakeSoundOutput : SoundOutput {
    std::vector<std::vector<uint8_t>> buffers;
    void send(const uint8_t* samples, int count) override { buffers.emplace_back(samples, samples + count); }
};

// An .APW tape played from its file is heard as its own samples; one that
// cannot be read plays the mid level 128, silence, with the input low.
TEST(MirlaCassette, AudioTapeIsHeardAsItsSamples) {
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "tape present" : "no tape file");
        test_support::ScratchFolder dir;
        std::vector<uint8_t> tape(1100);
        for (size_t i = 0; i < tape.size(); ++i) tape[i] = static_cast<uint8_t>(i * 5 + 3);
        if (present) write_bytes(dir.file("t.apw"), tape);
        auto m = apf();
        FakeSoundOutput out;
        sound_set_output(*m, &out);
        ASSERT_EQ(sound_set_mode(*m, 2), 2);
        cassette_set_file(*m, dir.file("t.apw"));
        key_press(*m, 240);
        set_lines(*m, true, true, false);
        bool input_seen = false;
        for (int64_t c = 0; c < sample_cycle(1100); ++c) {
            devices_advance(*m, 1);
            input_seen |= tape_in(*m);
        }
        ASSERT_EQ(out.buffers.size(), 1u);
        EXPECT_EQ(out.buffers[0], present ? tape : std::vector<uint8_t>(1100, 128));
        EXPECT_EQ(input_seen, present);
    }
}

struct FakeTapeInput : TapeSoundInput {
    bool device = true;
    int starts = 0, stops = 0;
    std::vector<uint8_t> pending;
    bool available() const override { return device; }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int read(uint8_t* samples, int max) override {
        const int n = std::min<int>(max, static_cast<int>(pending.size()));
        std::copy(pending.begin(), pending.begin() + n, samples);
        pending.erase(pending.begin(), pending.begin() + n);
        return n;
    }
};

TEST(MirlaCassette, SoundCardInputFeedsTheTapeSignal) {
    test_support::ScratchFolder dir;
    auto m = apf();
    FakeTapeInput input;
    input.device = false;
    cassette_set_sound_input(*m, &input);
    cassette_set_file(*m, dir.file("t.apw"));
    key_press(*m, 241);
    EXPECT_FALSE(cassette_button_down(*m, 241)) << "no capture device";
    input.device = true;
    key_press(*m, 241);
    EXPECT_TRUE(cassette_button_down(*m, 241));
    EXPECT_EQ(input.starts, 0) << "capture waits for play";

    const std::vector<uint8_t> samples = {0, 2, 2, 255, 253, 130, 128, 3};
    input.pending = samples;
    key_press(*m, 240);
    set_lines(*m, true, true, false);
    EXPECT_EQ(input.starts, 1);
    int64_t now = 0;
    for (size_t n = 1; n <= samples.size() + 2; ++n) {
        tick(*m, sample_cycle(static_cast<int>(n)) - now);
        now = sample_cycle(static_cast<int>(n));
        const bool expected = n <= samples.size() ? (samples[n - 1] & 2) : false;  // then none: 128
        EXPECT_EQ(tape_in(*m), expected) << n;
    }
    EXPECT_TRUE(read_bytes(dir.file("t.apw")).empty()) << "the file is not read or written";
    set_lines(*m, false, true, false);
    EXPECT_EQ(input.stops, 1) << "the motor stops the capture";
    set_lines(*m, true, true, false);
    EXPECT_EQ(input.starts, 2);
    devices_flush(*m);
    EXPECT_EQ(input.stops, 2);
}

// Names that hold no regular file (a folder, a FIFO with no writer) are
// neither read nor written, and nothing waits on them: a disk sector is not
// found, a tape plays its filler and its recording is reported as failed.
TEST(MirlaDevices, FilesThatAreNoRegularFiles) {
    test_support::ScratchFolder dir;
    std::filesystem::create_directory(dir.file("folder.apd"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.apb").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe.apd").c_str(), 0600), 0);
    for (const char* image : {"folder.apd", "pipe.apd"}) {
        SCOPED_TRACE(image);
        auto m = apf();
        disk_set_file(*m, 0, dir.file(image));
        poke_transfer(*m, 0x73, 0, 1, false);
        ASSERT_TRUE(run_program(*m));
        EXPECT_EQ(m->memory_image[0xA0F0], 0xEF);
        poke_transfer(*m, 0x53, 0, 1, true);
        ASSERT_TRUE(run_program(*m));
        EXPECT_EQ(m->memory_image[0xA0F0], 0xDF);
        EXPECT_TRUE(devices_take_write_error(*m));
    }

    auto m = apf();
    cassette_set_file(*m, dir.file("pipe.apb"), true);
    key_press(*m, 240);
    set_lines(*m, true, true, false);
    bool high = false;
    for (int n = 0; n < 64; ++n) {
        tick(*m, 82);
        high |= tape_in(*m);
    }
    EXPECT_FALSE(high) << "the filler: all bits 0";
    set_lines(*m, true, false, true);
    tick(*m, sample_cycle(8));
    set_lines(*m, false, false, true);
    EXPECT_TRUE(devices_take_write_error(*m));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe.apb")));
}

// ---- serial port ----

TEST(MirlaSerial, InputIsReadInOrderThenReadsFF) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("in.inp"), {'a', 'b', 0xFF, 'c'});
    auto m = apf();
    serial_set_input_file(*m, dir.file("in.inp"));
    EXPECT_TRUE(serial_input_available(*m));
    EXPECT_EQ(mem_read(*m, 0x6400) & 1, 1);
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(mem_read(*m, 0x6401));
    EXPECT_EQ(got, (std::vector<uint8_t>{'a', 'b', 0xFF, 'c', 0xFF, 0xFF}));
    EXPECT_FALSE(serial_input_available(*m));
    EXPECT_EQ(mem_read(*m, 0x6400) & 1, 0);
    serial_set_input_file(*m, dir.file("in.inp"));  // chosen again: from the start
    EXPECT_EQ(mem_read(*m, 0x6401), 'a');

    for (const char* name : {"missing.inp", "empty.inp", ""}) {
        SCOPED_TRACE(name);
        if (std::string_view(name) == "empty.inp") write_bytes(dir.file(name), {});
        serial_set_input_file(*m, *name ? dir.file(name) : "");
        EXPECT_FALSE(serial_input_available(*m));
        EXPECT_EQ(mem_read(*m, 0x6401), 0xFF);
    }
}

TEST(MirlaSerial, OutputIsAppendedByteByByte) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("old.out"), {'x', 'y'});
    auto m = apf();
    EXPECT_TRUE(serial_set_output_file(*m, dir.file("old.out")));
    EXPECT_EQ(read_bytes(dir.file("old.out")), (std::vector<uint8_t>{'x', 'y'})) << "kept, not emptied";
    mem_write(*m, 0x6401, '1');
    EXPECT_EQ(read_bytes(dir.file("old.out")), (std::vector<uint8_t>{'x', 'y', '1'})) << "complete after each byte";
    mem_write(*m, 0x6401, '2');
    EXPECT_EQ(read_bytes(dir.file("old.out")), (std::vector<uint8_t>{'x', 'y', '1', '2'}));

    EXPECT_TRUE(serial_set_output_file(*m, dir.file("new.out")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("new.out"))) << "created empty";
    EXPECT_EQ(mem_read(*m, 0x6400) & 2, 2);

    // Registers 0, 2 and 3 are latches; 2 and 3 read back.
    mem_write(*m, 0x6402, 0x12);
    mem_write(*m, 0x6403, 0x34);
    EXPECT_EQ(mem_read(*m, 0x6402), 0x12);
    EXPECT_EQ(mem_read(*m, 0x6403), 0x34);
    EXPECT_TRUE(read_bytes(dir.file("new.out")).empty());

    // A file that cannot be made: no output, its label grey, nothing written.
    EXPECT_FALSE(serial_set_output_file(*m, dir.file("no/folder/x.out")));
    EXPECT_FALSE(serial_output_available(*m));
    mem_write(*m, 0x6401, 'z');
    EXPECT_FALSE(std::filesystem::exists(dir.file("no/folder/x.out")));
    EXPECT_FALSE(devices_take_write_error(*m));
}

TEST(MirlaSerial, AFailedOutputWriteIsReportedOnceAndStopsOutput) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto m = apf();
    ASSERT_TRUE(serial_set_output_file(*m, "/dev/full"));
    mem_write(*m, 0x6401, 'a');
    mem_write(*m, 0x6401, 'b');
    const auto error = devices_take_write_error(*m);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("/dev/full"), std::string::npos) << *error;
    EXPECT_EQ(m->devices.errors.write_failures, 1u);
    EXPECT_FALSE(serial_output_available(*m));
}

// The processor reads before every store; a store to the data register
// sends a byte without taking one from the input.
TEST(MirlaSerial, AStoreDoesNotConsumeInput) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("in.inp"), {'a', 'b', 'c'});
    auto m = apf();
    serial_set_input_file(*m, dir.file("in.inp"));
    serial_set_output_file(*m, dir.file("out.out"));
    poke(*m, 0xA000, {0xB6, 0x64, 0x01,   // ldaa $6401
                      0xB7, 0x64, 0x01,   // staa $6401
                      0x7F, 0x64, 0x01,   // clr  $6401
                      0xF6, 0x64, 0x01}); // ldab $6401
    m->cpu.pc = 0xA000;
    for (int i = 0; i < 4; ++i) cpu_step(*m);
    EXPECT_EQ(m->cpu.a, 'a');
    EXPECT_EQ(m->cpu.b, 'b');
    EXPECT_EQ(read_bytes(dir.file("out.out")), (std::vector<uint8_t>{'a', 0}));
}

// ---- sound ----

TEST(MirlaSound, ModesFallBackWithoutTheirDevice) {
    auto m = apf();
    FakeSoundOutput out;
    EXPECT_EQ(sound_set_mode(*m, 2), 0) << "no sound card: 2 becomes 1, and 1 becomes 0";
    EXPECT_EQ(sound_set_mode(*m, 1), 0) << "no PC speaker port here";
    EXPECT_FALSE(speaker_port_available);
    sound_set_output(*m, &out);
    EXPECT_EQ(sound_set_mode(*m, 2), 2);
    EXPECT_TRUE(m->devices.timed);
    EXPECT_EQ(sound_set_mode(*m, 0), 0);
    EXPECT_FALSE(m->devices.timed);
    EXPECT_EQ(sound_set_mode(*m, 7), 0);
}

// A buffer goes out when the level changed within it or fewer than three
// have gone since the last change: after the buffer with the last change,
// two more unchanged ones, then nothing until the level changes again.
TEST(MirlaSound, BuffersAfterTheLastChange) {
    auto m = apf();
    FakeSoundOutput out;
    sound_set_output(*m, &out);
    sound_set_mode(*m, 2);
    run_start(*m, 0);
    const int64_t buffer_cycles = sample_cycle(1100);  // 1,100 samples, the first buffer full
    auto run_buffers = [&](int n) {
        for (int64_t c = 0; c < 89287LL * n; c += 1) devices_advance(*m, 1);
    };
    tick(*m, buffer_cycles);
    EXPECT_EQ(out.buffers.size(), 1u) << "unchanged, but the first since the run started";
    tick(*m, 5000);
    mem_write(*m, 0x2003, 0x08);  // speaker bit on
    run_buffers(10);
    ASSERT_EQ(out.buffers.size(), 4u) << "the first, the changed one and two after it";
    const auto& changed = out.buffers[1];
    EXPECT_EQ(changed.front(), 128) << "the level before the speaker was used";
    EXPECT_EQ(changed.back(), 192);
    EXPECT_EQ(out.buffers[2], std::vector<uint8_t>(1100, 192));
    EXPECT_EQ(out.buffers[3], std::vector<uint8_t>(1100, 192));
    EXPECT_EQ(m->devices.sound.buffers_dropped, 7u);

    mem_write(*m, 0x2003, 0x01);  // speaker off (the interrupt bit alone)
    run_buffers(5);
    ASSERT_EQ(out.buffers.size(), 7u);
    EXPECT_EQ(out.buffers[4].back(), 64);
    // Writes that keep the speaker bit do not count as a change.
    for (int i = 0; i < 200; ++i) {
        mem_write(*m, 0x2003, 0x00);
        tick(*m, 1000);
    }
    EXPECT_EQ(out.buffers.size(), 7u);
}

TEST(MirlaSound, ElevenThousandSamplesASecond) {
    auto m = apf();
    FakeSoundOutput out;
    sound_set_output(*m, &out);
    sound_set_mode(*m, 2);
    run_start(*m, 0);
    // One emulated second, the speaker toggled often so every buffer goes.
    for (int c = 0; c < 894900; c += 100) {
        if (c % 3000 == 0) mem_write(*m, 0x2003, (c / 3000) % 2 ? 0x08 : 0x00);
        devices_advance(*m, 100);
    }
    const size_t samples = out.buffers.size() * 1100 + static_cast<size_t>(m->devices.sound.fill);
    EXPECT_EQ(samples, 11025u);
}

// The run loop hands each instruction's cycles to the devices: a restore
// given by a program ends after its 624,000 cycles of run_slice.
TEST(MirlaDevices, TheRunLoopAdvancesTheDevices) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("d.apd"), disk_image(256));
    auto m = apf();
    disk_set_file(*m, 0, dir.file("d.apd"));
    poke(*m, 0xA000, {0x86, 0xF4,          // ldaa #$F4
                      0xB7, 0x65, 0x00,    // staa $6500
                      0x20, 0xFE});        // bra *
    m->cpu.pc = 0xA000;
    m->cpu.cycles_left = 678;
    int slices = 0;
    run_slice(*m, 0);
    while (disk_drive_busy(*m, 0) && slices < 2000) {
        run_slice(*m, 0);
        ++slices;
    }
    EXPECT_NEAR(slices, 624000 / 678, 1);
    EXPECT_EQ(mem_read(*m, 0x6500), 0xFB);
}

TEST(MirlaDevices, DefaultFilesAndAttach) {
    test_support::ScratchFolder dir;
    const DeviceFiles apf_files = devices_default_files(MachineKind::apf, dir.path);
    EXPECT_EQ(apf_files.disk0, dir.file("DISCO0.APD"));
    EXPECT_EQ(apf_files.disk1, dir.file("DISCO1.APD"));
    EXPECT_EQ(apf_files.tape, dir.file("CASSETTE.APT"));
    EXPECT_EQ(apf_files.serial_input, dir.file("Mirla.inp"));
    EXPECT_EQ(apf_files.serial_output, dir.file("Mirla.out"));
    EXPECT_EQ(devices_default_files(MachineKind::qlumen2, dir.path).serial_output, dir.file("QLumen2.out"));

    auto m = apf();
    devices_attach(*m, apf_files);
    EXPECT_TRUE(std::filesystem::exists(apf_files.tape)) << "the tape is created empty";
    EXPECT_TRUE(std::filesystem::exists(apf_files.serial_output));
    EXPECT_FALSE(std::filesystem::exists(apf_files.disk0)) << "disk images are never made up";
    EXPECT_FALSE(serial_input_available(*m));
    EXPECT_TRUE(serial_output_available(*m));
    EXPECT_EQ(cassette_format(*m), TapeFormat::apt);
}

// An S1 record of bytes at an address, its checksum made.
std::string s1_line(uint16_t address, const std::vector<uint8_t>& bytes) {
    char part[8];
    std::string line = "S1";
    unsigned sum = static_cast<unsigned>(bytes.size() + 3) + (address >> 8) + (address & 0xFF);
    std::snprintf(part, sizeof part, "%02X%04X", static_cast<unsigned>(bytes.size() + 3), address);
    line += part;
    for (uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X", b);
        line += part;
        sum += b;
    }
    std::snprintf(part, sizeof part, "%02X\n", ~sum & 0xFF);
    return line + part;
}

// The batch runner with the keyboard unit's files: a program (reset vector
// at A000) sounds the speaker and copies the serial input to the output.
TEST(MirlaHeadlessDevices, FilesGivenOnTheCommandLine) {
    test_support::ScratchFolder dir;
    write_bytes(dir.file("in.inp"), {'h', 'e', 'l', 'l', 'o'});
    const std::string s19 = s1_line(0xA000, {0x86, 0x08,        // ldaa #8
                                             0xB7, 0x20, 0x03,  // staa $2003 (speaker on)
                                             0xB6, 0x64, 0x00,  // loop: ldaa $6400
                                             0x85, 0x01,        // bita #1
                                             0x27, 0x08,        // beq done
                                             0xB6, 0x64, 0x01,  // ldaa $6401
                                             0xB7, 0x64, 0x01,  // staa $6401
                                             0x20, 0xF1,        // bra loop
                                             0x20, 0xFE}) +     // done: bra *
                            s1_line(0xFFFE, {0xA0, 0x00}) + "S9030000FC\n";
    std::ofstream(dir.file("echo.s19")) << s19;

    const auto parsed = headless_parse({"APF", "--frames", "30", "--s19", dir.file("echo.s19"), "--serial-in",
                                        dir.file("in.inp"), "--serial-out", dir.file("out.out"), "--tape",
                                        dir.file("t.apw"), "--disk0", dir.file("d.apd"), "--sound-wav",
                                        dir.file("s.wav")});
    ASSERT_TRUE(std::holds_alternative<HeadlessOptions>(parsed));
    std::ostringstream out, err;
    ASSERT_EQ(headless_run(std::get<HeadlessOptions>(parsed), out, err), 0) << err.str();
    EXPECT_EQ(read_bytes(dir.file("out.out")), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("t.apw")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.apd")));
    // 30 frames hold five buffers of samples: the one with the change and two
    // more are sent.
    const auto wav = read_bytes(dir.file("s.wav"));
    ASSERT_EQ(wav.size(), 46u + 3 * 1100);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav.back(), 192);

    EXPECT_TRUE(std::holds_alternative<std::string>(headless_parse({"APF", "--sound-wav", "s.raw"})));
    EXPECT_TRUE(std::holds_alternative<std::string>(headless_parse({"APF", "--tape"})));

    // A serial output that fails is told and fails the run.
    if (std::filesystem::exists("/dev/full")) {
        auto o = std::get<HeadlessOptions>(parsed);
        o.serial_output = "/dev/full";
        o.sound_wav.clear();
        std::ostringstream out2, err2;
        EXPECT_EQ(headless_run(o, out2, err2), 1);
        EXPECT_NE(err2.str().find("/dev/full"), std::string::npos) << err2.str();
    }
}

}  // namespace
