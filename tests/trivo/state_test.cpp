// Machine states: a machine saved and loaded runs on exactly as one that
// never stopped, and a state file that is not good changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "automation/automation.h"
#include "cassette/deck.h"
#include "common/file_util.h"
#include "common/png.h"
#include "machine/state.h"
#include "running_machine.h"
#include "scratch_folder.h"

namespace trivo {
namespace {

using Bytes = std::vector<uint8_t>;

// Compares the CPU registers, the wait and IRQ line states, the clock, all of RAM and the rendered
// picture. The two containers are compared with a single EXPECT_TRUE, so a mismatch says only
// which one differs and not where.
void expect_same_machine(const Machine& a, const Machine& b) {
    EXPECT_EQ(a.cpu.pc, b.cpu.pc);
    EXPECT_EQ(a.cpu.s, b.cpu.s);
    EXPECT_EQ(a.cpu.x, b.cpu.x);
    EXPECT_EQ(a.cpu.a, b.cpu.a);
    EXPECT_EQ(a.cpu.b, b.cpu.b);
    EXPECT_EQ(a.cpu.cc, b.cpu.cc);
    EXPECT_EQ(a.cpu.wait_state, b.cpu.wait_state);
    EXPECT_EQ(a.cpu.irq_line, b.cpu.irq_line);
    EXPECT_EQ(a.machine_clock, b.machine_clock);
    EXPECT_TRUE(a.memory_image == b.memory_image) << "RAM differs";
    EXPECT_TRUE(a.frame_pixels == b.frame_pixels) << "the pictures differ";
}

// Captures the machine into a fresh MachineState and encodes just its payload, the part after the
// file header. Two machines with equal payloads hold the same saved state, whatever their files'
// headers say.
Bytes payload_of(const Machine& m) {
    auto state = std::make_unique<MachineState>();
    state_capture(m, *state);
    Bytes bytes;
    state_encode_payload(*state, bytes);
    return bytes;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The iterator pair reads the whole stream as raw bytes. A file that cannot be opened yields an
// empty vector rather than an error.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct RoundTripCase {
    const char* name;
    CartType cartridge;
    // An empty string means nothing is typed, and the machine just runs from power-on.
    const char* typed;  // a program typed and started before the state is saved
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class StateRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The machine that saved goes on; a second one, started differently, loads
// the state. After 1,000 more frames both hold the same RAM, registers and
// picture.
TEST_P(StateRoundTrip, LoadedMachineRunsOnLikeTheOneThatNeverStopped) {
    // Machine a saves and runs on. Machine b has run a different number of frames when it loads
    // the same file, so only the loaded state can make the two agree.
    const RoundTripCase& c = GetParam();
    test_support::ScratchFolder scratch;
    const std::string file = scratch.file("machine.sta");

    test::RunningMachine a(c.cartridge);
    // Only a non-empty program is quick-typed. The cast-free copy leaves out the terminating NUL.
    if (c.typed[0] != '\0') {
        quicktype_start(a.m, Bytes(c.typed, c.typed + std::strlen(c.typed)));
        // Runs at most 3000 frames, stopping as soon as the typing finishes. The assertion after
        // the loop fails if 3000 were not enough.
        for (int i = 0; i < 3000 && a.m.quicktype.active; ++i) a.frames(1);
        ASSERT_FALSE(a.m.quicktype.active);
    }
    a.frames(97);
    ASSERT_TRUE(state_save_file(a.m, file));
    // Kept so the end of the test can show that the 1,000 frames after the save actually changed
    // memory.
    const auto saved_ram = a.m.memory_image;

    test::RunningMachine b(c.cartridge);
    // Machine b is deliberately 31 frames in rather than a's 97, and may even have typed nothing
    // yet.
    b.frames(31);  // somewhere else entirely
    ASSERT_TRUE(state_load_file(b.m, file));
    // A successful load shows no message at all.
    EXPECT_TRUE(b.host.messages.empty());
    // Right after the load, both machines encode to exactly the same payload, before either runs
    // another frame.
    EXPECT_EQ(payload_of(a.m), payload_of(b.m));

    a.frames(1000);
    b.frames(1000);
    // The picture is only compared after it has been rendered on both machines; frame_pixels would
    // otherwise hold stale content.
    video_render_frame(a.m);
    video_render_frame(b.m);
    expect_same_machine(a.m, b.m);
    // And the machine did run on: its memory moved.
    EXPECT_FALSE(a.m.memory_image == saved_ram);
}

// The third argument names each instance after its case, so the tests read
// StateRoundTrip/Machines.SystemRom and so on.
INSTANTIATE_TEST_SUITE_P(
    Machines, StateRoundTrip,
    ::testing::Values(RoundTripCase{"SystemRom", CartType::none, ""},
                      RoundTripCase{"BasicRunningAProgram", CartType::builtin_basic,
                                    "10 A=A+1\n20 PRINT A\n30 GOTO 10\nRUN\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ refusals

// A good state file of a machine that ran a while, and one changed by hand.
Bytes good_state_file() {
    // Fifty frames give a state whose RAM and registers are past the reset values.
    test::RunningMachine t;
    t.frames(50);
    auto state = std::make_unique<MachineState>();
    state_capture(t.m, *state);
    return state_file_bytes(*state);
}

void set_checksum(Bytes& file) {
    // Computes CRC-32 over every byte after the header and stores it little-endian at offset 16.
    // Damage that must pass the checksum calls this afterwards.
    common::put_le32(&file[16], common::crc32(std::span<const uint8_t>(file).subspan(state_header_size)));
}

struct RefusalCase {
    const char* name;
    std::function<void(Bytes&)> damage;  // applied to a good file
    const char* message;                 // a part of the message shown
    bool directory = false;
    bool missing = false;
};

TEST(StateRefusal, ABadFileIsRefusedWithItsReasonAndChangesNothing) {
    const Bytes good = good_state_file();
    // The payload length the header announces, used by the case that writes one less into the
    // length field.
    const size_t payload = good.size() - state_header_size;
    // The header fields the damage touches are a byte inside the magic at 3, the version at 8, the
    // payload length at 12 and the checksum at 16. Eleven bytes end inside the header, so that
    // file is not a state at all, while a file holding just the header counts as cut short. One
    // byte over or a length one under gives the "announces" mismatch, and a length of 0xFFFFFFFF
    // reads as cut short.
    const std::vector<RefusalCase> cases = {
        {"wrong magic", [](Bytes& f) { f[3] ^= 0x20; }, "is not a trivo machine state"},
        {"another version", [](Bytes& f) { common::put_le32(&f[8], state_format_version + 1); },
         "another version of trivo (state format 2"},
        {"empty", [](Bytes& f) { f.clear(); }, "is empty"},
        {"cut inside the header", [](Bytes& f) { f.resize(11); }, "is not a trivo machine state"},
        {"header only", [](Bytes& f) { f.resize(state_header_size); }, "is cut short"},
        {"cut inside the registers", [](Bytes& f) { f.resize(state_header_size + 9); }, "is cut short"},
        {"cut inside memory", [](Bytes& f) { f.resize(state_header_size + 30000); }, "is cut short"},
        {"last byte missing", [](Bytes& f) { f.pop_back(); }, "is cut short"},
        {"a byte too many", [](Bytes& f) { f.push_back(0); }, "where its header announces"},
        {"length field one short",
         [payload](Bytes& f) { common::put_le32(&f[12], static_cast<uint32_t>(payload - 1)); },
         "where its header announces"},
        {"huge length field", [](Bytes& f) { common::put_le32(&f[12], 0xFFFFFFFFu); }, "is cut short"},
        {"flipped checksum", [](Bytes& f) { f[16] ^= 0x01; }, "checksum does not match"},
        {"flipped memory byte", [](Bytes& f) { f[state_header_size + 5000] ^= 0x80; },
         "checksum does not match"},
        {"impossible value with a good checksum",
         [](Bytes& f) {
             // The NMI line state: after the 5 configuration bytes and
             // pc, ppc, s, x, a, b, cc, ea, wait_state (14 bytes).
             f[state_header_size + 5 + 14] = 9;
             // With the checksum made good again, only the check of the register values is left to
             // refuse this file.
             set_checksum(f);
         },
         "values no machine can have"},
        {"larger than any state", [](Bytes& f) { f.assign(state_file_max_size + 1, 0); },
         "is not a trivo machine state"},
        {"a directory", [](Bytes&) {}, "Could not read the state file", true},
        {"no such file", [](Bytes&) {}, "Could not read the state file", false, true},
    };

    test_support::ScratchFolder scratch;
    test::RunningMachine t;
    // Twenty frames give t a state of its own. Quick-typing "123" over just two frames leaves the
    // typing still running, so a refusal that reset devices would show up.
    t.frames(20);
    // Running devices show that a refusal stops nothing either.
    quicktype_start(t.m, {'1', '2', '3'});
    t.frames(2);
    // Every refusal must leave exactly this payload.
    const Bytes before = payload_of(t.m);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("bad.sta");
        // Clears whatever the previous case left at the path, including the directory case's
        // folder, so each case starts from nothing.
        std::filesystem::remove_all(path);
        if (c.directory) {
            std::filesystem::create_directory(path);
        } else if (!c.missing) {
            Bytes file = good;
            c.damage(file);
            write_bytes(path, file);
        }
        // Cleared so each case is checked for exactly one message of its own.
        t.host.messages.clear();
        EXPECT_FALSE(state_load_file(t.m, path));
        ASSERT_EQ(t.host.messages.size(), 1u);
        EXPECT_EQ(t.host.messages[0].caption, "trivo - Load State");
        EXPECT_NE(t.host.messages[0].text.find(c.message), std::string::npos) << t.host.messages[0].text;
        // The message names the file it refused as well as the reason.
        EXPECT_NE(t.host.messages[0].text.find(path), std::string::npos);
        EXPECT_EQ(payload_of(t.m), before);
        // A refusal stops nothing: the quick-typing started above is still under way.
        EXPECT_TRUE(t.m.quicktype.active);
    }
}

TEST(StateRefusal, AStateOfAnotherMemoryConfigurationIsRefusedNamingBoth) {
    test_support::ScratchFolder scratch;
    const std::string path = scratch.file("basic.sta");
    test::RunningMachine basic(CartType::builtin_basic);
    basic.frames(10);
    // This state is saved with built-in BASIC. The plain machine has no cartridge, so the two
    // memory configurations differ.
    ASSERT_TRUE(state_save_file(basic.m, path));

    test::RunningMachine plain;
    plain.frames(10);
    const Bytes before = payload_of(plain.m);
    EXPECT_FALSE(state_load_file(plain.m, path));
    ASSERT_EQ(plain.host.messages.size(), 1u);
    const std::string& text = plain.host.messages[0].text;
    // The message names both configurations, the one saved and the one present now, in the
    // dialog's wording.
    EXPECT_NE(text.find("saved: normal layout, built-in BASIC with fast I/O"), std::string::npos) << text;
    EXPECT_NE(text.find("now: normal layout, no cartridge"), std::string::npos) << text;
    EXPECT_EQ(payload_of(plain.m), before);

    // Settings without an effect do not count: the expander only in the
    // normal layout, the writable ROM only in the enhanced one.
    Settings s;
    // Enhanced layout with the expander on. The expander only counts in the normal layout, so
    // turning it off below must leave the configuration equal.
    s.enhancedflag = 1;
    s.expandertype = 1;
    plain.m.settings = s;
    const StateConfig enhanced = state_config_of(plain.m);
    s.expandertype = 0;
    plain.m.settings = s;
    EXPECT_TRUE(state_config_of(plain.m) == enhanced);
    s.enhancedflag = 0;
    // Back in the normal layout, the writable ROM flag has no effect, so it reads as 0 in the
    // configuration.
    s.writeROMflag = 1;
    plain.m.settings = s;
    EXPECT_EQ(state_config_of(plain.m).writable_rom, 0);
}

// ------------------------------------------------------------ what a load does

TEST(StateLoad, StopsWhatAResetStopsAndKeepsTheScript) {
    test_support::ScratchFolder scratch;
    const std::string path = scratch.file("machine.sta");
    const std::string tape = scratch.file("tape.cpf");
    // Three bytes are enough for deck_load_image to accept a tape image here.
    write_bytes(tape, {1, 2, 3});

    test::RunningMachine t;
    t.frames(5);
    // The state is saved before quick-typing and the tape start, so loading it must stop both.
    ASSERT_TRUE(state_save_file(t.m, path));
    quicktype_start(t.m, {'A', 'B'});
    ASSERT_TRUE(deck_load_image(t.m, tape));
    t.m.script.running = true;  // a script goes on through a load, as through a reset

    // A load, like a reset, ends quick-typing, tape play and file activity. The running script
    // goes on.
    ASSERT_TRUE(state_load_file(t.m, path));
    EXPECT_FALSE(t.m.quicktype.active);
    EXPECT_FALSE(t.m.deck.playing);
    EXPECT_EQ(t.m.file_activity, 0);
    EXPECT_TRUE(t.m.script.running);
}

TEST(StateSave, AFailedWriteSaysSoAndLeavesTheOldFile) {
    test_support::ScratchFolder scratch;
    test::RunningMachine t;
    t.frames(5);
    // The folder does not exist, so the write fails. The message must then appear and no file may
    // be created.
    const std::string blocked = scratch.file("no_such_folder/machine.sta");
    EXPECT_FALSE(state_save_file(t.m, blocked));
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_EQ(t.host.messages[0].caption, "trivo - Save State");
    EXPECT_NE(t.host.messages[0].text.find("Could not write the state file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(blocked));

    // Saved over an older state, the new one replaces it whole.
    const std::string path = scratch.file("machine.sta");
    // A 500,000-byte older file. If the save did not replace it whole, leftover bytes would make
    // the parse fail with the "where its header announces" error that the refusal cases show for a
    // byte too many.
    write_bytes(path, Bytes(500000, 0xEE));
    ASSERT_TRUE(state_save_file(t.m, path));
    auto state = std::make_unique<MachineState>();
    EXPECT_EQ(state_parse_file(read_bytes(path), *state).error, StateError::none);
}

TEST(StateDialogs, AskWithTheirOwnPurposeAndRememberTheFile) {
    test_support::ScratchFolder scratch;
    test::RunningMachine t;
    t.frames(5);
    const std::string path = scratch.file("chosen.sta");

    // No save answer is set yet, so the dialog counts as cancelled and nothing is written. The
    // request is still recorded, which is why two requests are counted below.
    EXPECT_FALSE(state_save_dialog(t.m));  // cancelled: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    t.host.save_answer = path;
    ASSERT_TRUE(state_save_dialog(t.m));
    ASSERT_EQ(t.host.save_requests.size(), 2u);
    EXPECT_EQ(t.host.save_requests[1].purpose, FilePurpose::machine_state);
    EXPECT_TRUE(t.host.save_requests[1].overwrite_prompt);
    // The chosen path is remembered in statefile. The load dialog below starts there.
    EXPECT_EQ(t.m.states_extras.statefile, path);

    t.frames(30);
    t.host.open_answer = path;
    // Read before the load, so the clock the file holds can be compared with the machine's after
    // thirty more frames would otherwise have moved it.
    const Bytes saved = read_bytes(path);
    ASSERT_TRUE(state_load_dialog(t.m));
    ASSERT_EQ(t.host.open_requests.size(), 1u);
    EXPECT_EQ(t.host.open_requests[0].purpose, FilePurpose::machine_state);
    EXPECT_EQ(t.host.open_requests[0].start_path, path);
    auto state = std::make_unique<MachineState>();
    ASSERT_EQ(state_parse_file(saved, *state).error, StateError::none);
    // The machine's clock went back to the saved one, which shows the chosen file was really
    // loaded.
    EXPECT_EQ(t.m.machine_clock, state->machine_clock);
}

}  // namespace
}  // namespace trivo
