// The development loop without a window: a program given on the command line
// as a cartridge, an S19 file or a binary runs; RAM dumps taken frame by
// frame show it counting; a run can stop at the reset vector; bad files,
// addresses and frame lists are refused with a message that says why.
//
// The program (tests/roms/devloop_counter.asm) counts frames at $A000. The
// runs use a configuration with an empty cartridge slot, where the system
// ROM's check screen leaves that RAM alone: any count comes from the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/dev_options.h"
#include "headless_runner.h"

namespace trivo {
namespace {

namespace fs = std::filesystem;

using test::InScratchFolder;
const auto run = test::run_headless;

constexpr uint16_t count_address = 0xA000;

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int count_in(const std::string& dump) {
    return static_cast<uint8_t>(dump[count_address]) << 8 | static_cast<uint8_t>(dump[count_address + 1]);
}

// A configuration with no cartridge: the check screen runs, BASIC does not.
std::string empty_slot_config() {
    write_bytes("empty_slot.ini", "[MEMORY]\ncarttype=0\n");
    return "empty_slot.ini";
}

std::string counter_binary() { return DEVLOOP_COUNTER_BIN; }

// The same program reaches memory each way, boots from its signature and
// counts one a frame; the dumps, one per chosen frame, show the count.
TEST(HeadlessDevloop, EachLoadRunsTheProgramAndTheDumpsShowItCounting) {
    struct Case {
        const char* name;
        std::vector<std::string> load;
        bool counts;
    };
    const std::string bin = DEVLOOP_COUNTER_BIN;
    const Case cases[] = {
        {"cartridge", {"--cartridge", bin}, true},
        {"s19", {"--s19", DEVLOOP_COUNTER_S19}, true},
        {"binary in hex", {"--load-binary", bin + "@$8000"}, true},
        {"binary in decimal", {"--load-binary", bin + "@32768"}, true},
        // Elsewhere the system ROM does not boot it.
        {"binary not at the cartridge", {"--load-binary", bin + "@$9000"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InScratchFolder folder;
        std::vector<std::string> args = {"--config", empty_slot_config(), "--frames", "12",
                                         "--dump-frames", "0,1,6", "--dump-every", "4",
                                         "--dump-dir", "dumps/run"};
        args.insert(args.end(), c.load.begin(), c.load.end());
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;

        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("dumps/run")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected = {"ram_000000.bin", "ram_000001.bin",
                                                   "ram_000004.bin", "ram_000006.bin",
                                                   "ram_000008.bin", "ram_000012.bin"};
        ASSERT_EQ(names, expected);
        for (const int frame : {0, 1, 4, 6, 8, 12}) {
            SCOPED_TRACE(frame);
            const std::string dump = read_bytes(dev_dump_path("dumps/run", frame));
            ASSERT_EQ(dump.size(), 65536u);
            EXPECT_EQ(count_in(dump), c.counts ? frame : 0);
        }
    }
}

// The cartridge takes the slot for the run only: BASIC configured in the
// file gives way to it, and the file is not touched.
TEST(HeadlessDevloop, CartridgeReplacesTheConfiguredOneWithoutWritingTheConfiguration) {
    InScratchFolder folder;
    const std::string config = "[MEMORY]\ncarttype=1\nGAMEfilename=other.rom\n";
    write_bytes("basic.ini", config);
    const auto r = run({"--config", "basic.ini", "--frames", "10", "--cartridge", counter_binary(),
                        "--ram-dump", "ram.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = read_bytes("ram.bin");
    EXPECT_EQ(count_in(dump), 10);
    // A game cartridge drives nothing below $8000.
    EXPECT_EQ(static_cast<uint8_t>(dump[0x7FFF]), 0xFF);
    EXPECT_EQ(read_bytes("basic.ini"), config);
}

// Loaded bytes go in after the memory is cleared and before the reset
// vector is read: an S19 that covers $FFFE-$FFFF decides where the processor
// starts. Later files win over earlier ones.
TEST(HeadlessDevloop, StopsAtTheResetVectorAnS19Gives) {
    InScratchFolder folder;
    // $FFFE-$FFFF = $8001, the program's first instruction.
    write_bytes("vector.s19", "S105FFFE80017C\nS9030000FC\n");
    const auto r = run({"--config", empty_slot_config(), "--s19", DEVLOOP_COUNTER_S19, "--s19",
                        "vector.s19", "--debug", "--ram-dump", "ram.bin", "--dump-frames", "0"});
    EXPECT_EQ(r.status, headless_status_break) << r.err;
    EXPECT_NE(r.out.find("Stopped:\n  Manual break\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PC=$8001"), std::string::npos) << r.out;
    // Nothing ran: the program's first store has not happened, and the
    // dump of frame 0 is the memory the reset left.
    const std::string dump = read_bytes("ram.bin");
    EXPECT_EQ(static_cast<uint8_t>(dump[0x8000]), 0xBB);
    EXPECT_EQ(static_cast<uint8_t>(dump[0xFFFE]), 0x80);
    EXPECT_EQ(read_bytes("ram_000000.bin"), dump);
}

// Without loads the processor stops at the system ROM's own reset vector;
// with --steps the run reports there first and then goes on.
TEST(HeadlessDevloop, BreakAtResetAloneAndCombinedWithSteps) {
    InScratchFolder folder;
    const auto alone = run({"--break-at-reset", "--ram-dump", "ram.bin", "--history", "0"});
    EXPECT_EQ(alone.status, headless_status_break) << alone.err;
    const std::string dump = read_bytes("ram.bin");
    char pc[16];
    std::snprintf(pc, sizeof pc, "PC=$%02x%02x", static_cast<uint8_t>(dump[0xFFFE]),
                  static_cast<uint8_t>(dump[0xFFFF]));
    EXPECT_NE(alone.out.find(pc), std::string::npos) << alone.out;
    EXPECT_EQ(alone.out.find("Step in"), std::string::npos);

    const auto stepped = run({"--debug", "--steps", "2", "--history", "2"});
    EXPECT_EQ(stepped.status, headless_status_break) << stepped.err;
    const size_t first = stepped.out.find("  Manual break\n");
    const size_t second = stepped.out.find("  Step in\n");
    ASSERT_NE(first, std::string::npos) << stepped.out;
    ASSERT_NE(second, std::string::npos) << stepped.out;
    EXPECT_LT(first, second);
    EXPECT_NE(stepped.out.find(pc, first), std::string::npos);
    // The second report's history holds the two instructions from the vector.
    std::snprintf(pc, sizeof pc, " %02x%02x ", static_cast<uint8_t>(dump[0xFFFE]),
                  static_cast<uint8_t>(dump[0xFFFF]));
    EXPECT_NE(stepped.out.find(pc, second), std::string::npos) << stepped.out;
}

// A script's hard reset clears RAM and installs the program again: the
// count starts over, and the program still runs.
TEST(HeadlessDevloop, HardResetInstallsTheLoadedProgramAgain) {
    InScratchFolder folder;
    write_bytes("reset.scr", "WAIT 10\nRESET HARD\nWAIT 3\nEnd OK\n");
    const auto r = run({"--config", empty_slot_config(), "--s19", DEVLOOP_COUNTER_S19, "--script",
                        "reset.scr", "--frames", "100", "--dump-every", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> counts;
    for (int frame = 1; fs::exists(dev_dump_path("", frame)); ++frame) {
        counts.push_back(count_in(read_bytes(dev_dump_path("", frame))));
    }
    // One a frame, then from 0 again after the reset, one a frame again.
    size_t restart = 0;
    for (size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] < counts[i - 1]) {
            EXPECT_EQ(restart, 0u) << "a second restart at frame " << i + 1;
            restart = i;
        }
    }
    ASSERT_GE(restart, 10u);
    ASSERT_GE(counts.size(), restart + 3);
    for (size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(counts[i], i < restart ? static_cast<int>(i + 1) : static_cast<int>(i - restart));
    }
}

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

// Every refusal names what is wrong; nothing runs (no dump is written).
TEST(HeadlessDevloop, RefusesBadFilesAddressesAndFrameLists) {
    const std::string bin = DEVLOOP_COUNTER_BIN;
    const BadCase cases[] = {
        {"no @", {"--load-binary", bin}, 2, "needs FILE@ADDRESS"},
        {"no address", {"--load-binary", bin + "@"}, 2, "needs FILE@ADDRESS"},
        {"no file", {"--load-binary", "@$1000"}, 2, "needs FILE@ADDRESS"},
        {"bad hex", {"--load-binary", bin + "@$12G4"}, 2, "'$12G4' is not an address"},
        {"bare $", {"--load-binary", bin + "@$"}, 2, "'$' is not an address"},
        {"too large", {"--load-binary", bin + "@65536"}, 2, "'65536' is not an address"},
        {"negative", {"--load-binary", bin + "@-1"}, 2, "'-1' is not an address"},
        {"missing binary", {"--load-binary", "missing.bin@$1000"}, 1, "cannot read binary file missing.bin"},
        {"empty binary", {"--load-binary", "empty.bin@$1000"}, 1, "binary file empty.bin is empty"},
        {"binary over 64K", {"--load-binary", "big.bin@0"}, 1, "larger than 64K"},
        {"past $FFFF", {"--load-binary", "sixteen.bin@$FFF1"}, 1, "its 16 bytes from $FFF1 run past $FFFF"},
        {"missing S19", {"--s19", "missing.s19"}, 1, "cannot read S19 file missing.s19"},
        {"S19 checksum", {"--s19", "checksum.s19"}, 1, "error 200: a record whose checksum does not match"},
        {"not S19", {"--s19", "empty.bin.txt"}, 1, "error 800: a line that is no S-record"},
        {"S19 without name", {"--s19"}, 2, "--s19 needs a file name"},
        {"missing cartridge", {"--cartridge", "missing.rom"}, 1, "cannot read cartridge file missing.rom"},
        {"empty cartridge", {"--cartridge", "empty.bin"}, 1, "cannot read cartridge file empty.bin"},
        {"two cartridges", {"--cartridge", bin, "--cartridge", bin}, 2, "--cartridge can be given once"},
        {"every problem told", {"--cartridge", "missing.rom", "--s19", "missing.s19"}, 1, "cannot read S19 file"},
        {"empty frame list", {"--dump-frames", ""}, 2, "--dump-frames needs frame numbers"},
        {"empty entry", {"--dump-frames", "10,,20"}, 2, "--dump-frames needs frame numbers"},
        {"trailing comma", {"--dump-frames", "1,2,"}, 2, "--dump-frames needs frame numbers"},
        {"not a number", {"--dump-frames", "ten"}, 2, "--dump-frames needs frame numbers"},
        {"negative frame", {"--dump-frames", "-5"}, 2, "--dump-frames needs frame numbers"},
        {"blank in list", {"--dump-frames", "1, 2"}, 2, "--dump-frames needs frame numbers"},
        {"frame past the run", {"--frames", "20", "--dump-frames", "5,21"}, 2, "frame 21 is past the end of the run (20 frames)"},
        {"every 0", {"--dump-every", "0"}, 2, "--dump-every needs a whole number"},
        {"every text", {"--dump-every", "x"}, 2, "--dump-every needs a whole number"},
        {"folder alone", {"--dump-dir", "d"}, 2, "--dump-dir needs --dump-frames or --dump-every"},
        {"folder is a file", {"--dump-every", "1", "--dump-dir", "sixteen.bin"}, 1, "cannot use the dump folder sixteen.bin"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        InScratchFolder folder;
        write_bytes("empty.bin", "");
        write_bytes("empty.bin.txt", "not an S-record\n");
        write_bytes("sixteen.bin", std::string(16, 'x'));
        write_bytes("big.bin", std::string(65537, 'x'));
        write_bytes("checksum.s19", "S1048000BB00\n");
        std::vector<std::string> args = {"--frames", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("ram_000001.bin"));
    }
}

// Binaries go in after the S19 files and in the order given, so a later one
// patches an earlier one; 16 bytes at $FFF0 end exactly at $FFFF.
TEST(HeadlessDevloop, LaterLoadsWinAndABinaryMayEndAtFFFF) {
    InScratchFolder folder;
    write_bytes("sixteen.bin", "0123456789abcdef");
    write_bytes("two.bin", "yz");
    // "SS" at $FFEF-$FFF0.
    write_bytes("patch.s19", "S105FFEF535366\n");
    const auto r = run({"--frames", "0", "--load-binary", "sixteen.bin@$FFF0", "--s19", "patch.s19",
                        "--load-binary", "two.bin@65534", "--ram-dump", "ram.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes("ram.bin").substr(0xFFEF), "S0123456789abcdyz");
}

// The window takes the loads and the stop, but not the dumps.
TEST(HeadlessDevloop, WindowRefusesTheHeadlessOnlyOptions) {
    for (const char* option : {"--dump-frames", "--dump-every", "--dump-dir"}) {
        SCOPED_TRACE(option);
        const std::vector<std::string> args = {option, "5"};
        DevOptions o;
        std::string error;
        size_t i = 0;
        EXPECT_TRUE(dev_parse_option(args, i, o, DevFront::window, error));
        EXPECT_EQ(error, std::string(option) + " works only with --headless");
    }
    const std::vector<std::string> args = {"--debug", "--s19", "a.s19", "--load-binary", "b@$10"};
    DevOptions o;
    std::string error;
    for (size_t i = 0; i < args.size(); ++i) {
        ASSERT_TRUE(dev_parse_option(args, i, o, DevFront::window, error));
        ASSERT_EQ(error, "");
    }
    EXPECT_TRUE(o.break_at_reset);
    ASSERT_EQ(o.binaries.size(), 1u);
    EXPECT_EQ(o.binaries[0].path, "b");
    EXPECT_EQ(o.binaries[0].address, 0x10);
}

}  // namespace
}  // namespace trivo
