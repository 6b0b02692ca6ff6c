/*
 * Drives one machine in time slices. run_setup_timing sets the slices per frame, cycles per slice
 * and slice period, and run_start resets the per-run state. The host then calls run_slice for each
 * slice and run_pace to learn how long to wait before the next one. run_slice runs the processor
 * for its cycle budget and lets the devices catch up. It also draws or refreshes the display,
 * checks the frame interrupt and counts frames for the speed figure, and its result says whether
 * the image should be shown.
 */
#include "machine/run.h"

#include <cmath>

#include "cpu/cpu.h"
#include "devices/devices.h"
#include "display/display.h"

namespace mirla {

namespace {

constexpr int speed_window_frames = 20;

// Every 20 frames the frames done and the milliseconds they took go into a
// ring of 10 windows; the display shows frames per second over the ring.
void speed_frame(Machine& m, double now_ms) {
    RunState& r = m.run;
    ++r.frames;
    const auto done = static_cast<uint32_t>(r.frames - r.window_start_frames);
    if (done < speed_window_frames) return;
    const double ms = now_ms - r.window_start_ms;
    r.window_frames[r.window_next] = done;
    // A clock that did not move forward records 0 ms, not a wrapped unsigned value.
    r.window_ms[r.window_next] = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    r.window_next = (r.window_next + 1) % speed_windows;
    r.window_start_frames = static_cast<uint32_t>(r.frames);
    r.window_start_ms = now_ms;
    uint64_t frames = 0, total_ms = 0;
    for (int i = 0; i < speed_windows; ++i) {
        frames += r.window_frames[i];
        total_ms += r.window_ms[i];
    }
    // Rounded to nearest: 600 frames over 10000 ms gives (600000 + 5000) / 10000 = 60.
    if (total_ms > 0) r.speed_fps = static_cast<int>((frames * 1000 + total_ms / 2) / total_ms);
}

}  // namespace

void run_setup_timing(Machine& m) {
    RunState& r = m.run;
    if (m.kind == MachineKind::qlumen2) {
        r.slices_per_frame = qlumen2_slices_per_frame;
        r.cycles_per_slice = qlumen2_cycles_per_slice;
        r.slice_period_ms = qlumen2_slice_ms;
    } else {
        r.slices_per_frame = 22;
        r.cycles_per_slice = static_cast<int>(std::lround(frame_cycles / 22));
        r.slice_period_ms = frame_ms / 22;
    }
}

void speed_restart(Machine& m, double now_ms) noexcept {
    RunState& r = m.run;
    // Seeding every window with 60 frames in 1000 ms makes the ring read 60 fps until real windows
    // replace them.
    r.window_frames.fill(60);
    r.window_ms.fill(1000);
    r.window_next = 0;
    r.window_start_frames = static_cast<uint32_t>(r.frames);
    r.window_start_ms = now_ms;
    r.speed_fps = 60;
}

void run_start(Machine& m, double now_ms) {
    m.run.slice_index = 0;
    m.display.row_dirty.fill(true);
    speed_restart(m, now_ms);
    m.run.pace_accumulator_ms = 0;
    m.run.pace_last_ms = now_ms;
    devices_run_start(m);
}

bool run_slice(Machine& m, double now_ms) noexcept {
    RunState& r = m.run;
    CpuState& c = m.cpu;
    // The devices catch up with the processor when it touches them and
    // when the slice's instructions are done, so the loop itself carries no
    // device work (devices/devices.h).
    m.devices.sync_budget = c.cycles_left;
    while (c.cycles_left > 0) c.cycles_left -= cpu_step(m);
    devices_sync(m);
    // cycles_left usually ends at or below zero, so an overshoot of 3 leaves 678 - 3 = 675 for the
    // next slice and no cycles are lost.
    c.cycles_left += r.cycles_per_slice;
    ++r.slices;

    if (m.kind == MachineKind::qlumen2) {
        display_refresh_leds(m);
        cpu_frame_interrupt_check(m);
        if (++r.slice_index == r.slices_per_frame) {
            r.slice_index = 0;
            speed_frame(m, now_ms);
        }
        return r.slices % qlumen2_slices_per_show == 0;
    }

    // Slices 3-18 are sixteen slices, one for each APF character row 0-15.
    if (r.slice_index >= 3 && r.slice_index <= 18) {
        if (m.kind == MachineKind::apf) {
            display_draw_row(m, r.slice_index - 3);
        } else {
            display_refresh_leds(m);
        }
    }
    if (++r.slice_index < r.slices_per_frame) return false;
    r.slice_index = 0;
    speed_frame(m, now_ms);
    cpu_frame_interrupt_check(m);
    display_frame_end(m);
    return m.display.image_changed;
}

double run_pace(Machine& m, double now_ms) noexcept {
    RunState& r = m.run;
    const double elapsed = now_ms - r.pace_last_ms;
    r.pace_last_ms = now_ms;
    if (elapsed > 0) r.pace_accumulator_ms += elapsed;
    if (r.pace_accumulator_ms > pace_cap_ms) r.pace_accumulator_ms = pace_cap_ms;
    // A stall owes at most pace_cap_ms, so only a bounded burst of slices runs without waiting; a
    // return of 0 means run the next slice now.
    if (r.pace_accumulator_ms > r.slice_period_ms) {
        r.pace_accumulator_ms -= r.slice_period_ms;
        return 0;
    }
    return r.slice_period_ms - r.pace_accumulator_ms;
}

}  // namespace mirla
