// What the rewind history costs: frames per second with the history off
// and on, the bytes it keeps per second of history, and one step back.
//
// Two machines: our BASIC counting on its screen (a program that changes a
// few bytes a frame), and the same with its whole text screen rewritten
// before every frame, as a game that redraws everything does. (The tile
// map is left alone: BASIC keeps its variables there.)
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "automation/automation.h"
#include "host/keyboard.h"
#include "machine/builtin_images.h"
#include "machine/machine.h"
#include "machine/reset.h"
#include "machine/rewind.h"
#include "machine/rom_images.h"
#include "machine/scheduler.h"
#include "video/video.h"

namespace {

using namespace trivo;

std::unique_ptr<Machine> counting_basic() {
    auto machine = make_machine();
    Machine& m = *machine;
    set_timing_mode(m.settings, TimingMode::fast);
    set_cart_type(m.settings, CartType::builtin_basic);
    load_rom_images(m, builtin_images());
    timing_recompute(m);
    frame_scheduler_start(m);
    video_build_tables(m);
    keyboard_rebuild_tables(m);
    machine_reset(m, ResetKind::hard);
    // Counting in a loop that starts over, so the count never overflows.
    const char* program = "10 FOR A=1 TO 9999\n20 PRINT A\n30 NEXT A\n40 GOTO 10\nRUN\n";
    quicktype_start(m, std::vector<uint8_t>(program, program + std::strlen(program)));
    for (int i = 0; i < 3000 && m.quicktype.active; ++i) frame_tick(m);
    for (int i = 0; i < 60; ++i) frame_tick(m);
    return machine;
}

// Rewrites the text screen, as a game drawing every frame.
void redraw_screen(Machine& m, std::mt19937& random) {
    for (int a = 0x0200; a < 0x0400; ++a) m.memory_image[a] = static_cast<uint8_t>(random());
}

// state.range(0): history off (0) or on (1); state.range(1): a game's
// redraw before every frame (1) or not (0).
void BM_Frames(benchmark::State& state) {
    auto machine = counting_basic();
    Machine& m = *machine;
    const bool history = state.range(0) != 0;
    const bool redraw = state.range(1) != 0;
    std::mt19937 random(1);
    if (history) rewind_enable(m, true);
    int64_t frames = 0;
    for (auto _ : state) {
        if (redraw) redraw_screen(m, random);
        frame_tick(m);
        // The front end's call after every frame: with the history off this
        // is the whole cost.
        rewind_note_frame(m);
        ++frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    if (history) {
        const double seconds = rewind_history_frames(m) / 60.0;
        state.counters["history_seconds"] = seconds;
        // What the history holds: the newest state whole, and the
        // differences, which grow with the history's length.
        state.counters["history_bytes"] = static_cast<double>(rewind_bytes_used(m));
        state.counters["difference_bytes_per_second"] =
            seconds > 0 ? static_cast<double>(m.rewind.ring_used) / seconds : 0;
    }
}
BENCHMARK(BM_Frames)
    ->ArgNames({"history", "redraw"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->MinTime(2.0);

// One step back: rebuilding the older state from its difference and
// putting it into the machine.
void BM_RewindStep(benchmark::State& state) {
    auto machine = counting_basic();
    Machine& m = *machine;
    std::mt19937 random(1);
    rewind_enable(m, true);
    for (auto _ : state) {
        state.PauseTiming();
        if (m.rewind.entry_count == 0) {
            for (int i = 0; i < 600; ++i) {
                if (state.range(0) != 0) redraw_screen(m, random);
                frame_tick(m);
                rewind_note_frame(m);
            }
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(rewind_step(m));
    }
}
BENCHMARK(BM_RewindStep)->ArgName("redraw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
