// Rewinding: ten seconds back shows the frames that were shown, and playing
// on from there shows them again; the history stays within its budget.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "automation/automation.h"
#include "host/sound.h"
#include "machine/rewind.h"
#include "machine/state.h"
#include "running_machine.h"

namespace trivo {
namespace {

struct Frame {
    size_t ram;
    size_t picture;
    bool operator==(const Frame&) const = default;
};

Frame frame_of(Machine& m) {
    video_render_frame(m);
    const std::hash<std::string_view> hash;
    return {hash(std::string_view(reinterpret_cast<const char*>(m.memory_image.data()), m.memory_image.size())),
            hash(std::string_view(reinterpret_cast<const char*>(m.frame_pixels.data()), m.frame_pixels.size()))};
}

// BASIC counting on its screen: every frame shows something new.
test::RunningMachine& counting_basic(test::RunningMachine& t) {
    const char* program = "10 A=A+1\n20 PRINT A\n30 GOTO 10\nRUN\n";
    quicktype_start(t.m, std::vector<uint8_t>(program, program + std::strlen(program)));
    for (int i = 0; i < 3000 && t.m.quicktype.active; ++i) t.frames(1);
    return t;
}

TEST(Rewind, TenSecondsBackShowsTheSameFramesAndPlaysThemAgain) {
    test::RunningMachine t(CartType::builtin_basic);
    counting_basic(t);
    ASSERT_FALSE(t.m.quicktype.active);
    t.m.states_extras.rewindseconds = 10;
    rewind_enable(t.m, true);

    // 11 seconds at 60 frames a second; shown[i] is the frame after i frames.
    constexpr int run = 660;
    std::vector<Frame> shown{frame_of(t.m)};
    for (int i = 1; i <= run; ++i) {
        t.frames(1);
        rewind_note_frame(t.m);
        shown.push_back(frame_of(t.m));
    }
    EXPECT_GE(rewind_history_frames(t.m), 600);
    EXPECT_LE(rewind_bytes_used(t.m), rewind_budget_bytes);

    // Back, step by step, each step a few frames and each the frame shown then.
    int at = run;
    while (rewind_step(t.m)) {
        at -= rewind_interval_frames;
        ASSERT_GE(at, 0);
        ASSERT_EQ(frame_of(t.m), shown[at]) << "rewound to frame " << at;
    }
    EXPECT_LE(at, run - 600) << "less than ten seconds of history";
    EXPECT_EQ(rewind_history_frames(t.m), 0);

    // Forward again from there: the same frames as the first time.
    for (int i = at + 1; i <= run; ++i) {
        t.frames(1);
        rewind_note_frame(t.m);
        ASSERT_EQ(frame_of(t.m), shown[i]) << "played again, frame " << i;
    }
}

// A machine whose whole memory changes between states: the history drops
// its oldest states to stay within the budget, and every state it keeps
// still comes back exactly.
TEST(Rewind, HistoryStaysWithinItsBudgetAndKeepsWhatItHolds) {
    test::RunningMachine t;
    t.m.states_extras.rewindseconds = rewind_seconds_max;
    rewind_enable(t.m, true);
    std::mt19937 random(7);
    std::vector<std::array<uint8_t, 0x10000>> kept{t.m.memory_image};
    constexpr int states = 200;  // 200 whole new memories: far beyond the budget
    for (int n = 0; n < states; ++n) {
        for (uint8_t& b : t.m.memory_image) b = static_cast<uint8_t>(random());
        kept.push_back(t.m.memory_image);
        for (int f = 0; f < rewind_interval_frames; ++f) rewind_note_frame(t.m);
        ASSERT_LE(rewind_bytes_used(t.m), rewind_budget_bytes + sizeof(MachineState));
    }
    const int reachable = rewind_history_frames(t.m) / rewind_interval_frames;
    EXPECT_LT(reachable, states);
    EXPECT_GT(reachable, 50);
    for (int back = 1; back <= reachable; ++back) {
        ASSERT_TRUE(rewind_step(t.m));
        ASSERT_TRUE(t.m.memory_image == kept[states - back]) << back << " states back";
    }
    EXPECT_FALSE(rewind_step(t.m));
}

TEST(Rewind, OffKeepsNothingAndAStepChangesNothing) {
    test::RunningMachine t;
    t.frames(10);
    rewind_enable(t.m, true);
    t.frames(12);
    for (int i = 0; i < 12; ++i) rewind_note_frame(t.m);
    rewind_enable(t.m, false);
    EXPECT_EQ(t.m.rewind.ring.capacity(), 0u);
    const auto ram = t.m.memory_image;
    const uint32_t clock = t.m.machine_clock;
    for (int i = 0; i < 12; ++i) rewind_note_frame(t.m);
    EXPECT_FALSE(rewind_step(t.m));
    EXPECT_TRUE(t.m.memory_image == ram);
    EXPECT_EQ(t.m.machine_clock, clock);
    EXPECT_EQ(rewind_bytes_used(t.m), 0u);
}

// A hard reset into another memory layout ends the history there: the
// states before it would be put into the wrong memory map.
TEST(Rewind, HistoryEndsAtAChangeOfMemoryConfiguration) {
    test::RunningMachine t;
    rewind_enable(t.m, true);
    for (int i = 0; i < 60; ++i) {
        t.frames(1);
        rewind_note_frame(t.m);
    }
    t.m.settings.enhancedflag = 1;
    machine_reset(t.m, ResetKind::hard);
    for (int i = 0; i < 15; ++i) {
        t.frames(1);
        rewind_note_frame(t.m);
    }
    int steps = 0;
    while (rewind_step(t.m)) ++steps;
    EXPECT_EQ(steps, 2);  // 15 frames back to the first state since the reset, no further
    EXPECT_EQ(state_config_of(t.m).enhanced, 1);
}

// Rewinding and fast-forward mute the speaker: while muted the device is
// stopped and nothing reaches it, clicks included; afterwards it plays again.
TEST(MutedSound, WritesNothingWhileMutedAndPlaysAfterwards) {
    test::RunningMachine t;
    test::FakeSink sink;
    t.m.sound.sink = &sink;
    sound_initialise(t.m);
    t.frames(3);
    ASSERT_TRUE(sink.playing);

    t.m.sound.muted = true;
    sink.writes = 0;
    for (int i = 0; i < 10; ++i) {
        sound_record_edge(t.m, i & 1, t.m.machine_clock);
        t.frames(1);
    }
    EXPECT_FALSE(sink.playing);
    EXPECT_EQ(sink.writes, 0);

    t.m.sound.muted = false;
    t.frames(2);
    EXPECT_TRUE(sink.playing);
    EXPECT_GT(sink.writes, 0);
    t.m.sound.sink = nullptr;
}

}  // namespace
}  // namespace trivo
