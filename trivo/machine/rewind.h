// Rewinding: a history of machine states the user can run backwards through.
//
// While the history is on (EXTRAS rewindhistory, Util menu "Rewind
// History"), the front end calls rewind_note_frame after every frame it
// runs; every rewind_interval_frames frames that takes a state (machine/
// state.h). Holding the rewind key then steps back one state at a time, a
// tenth of a second of the machine's time per step.
//
// Storage: the newest state is kept whole; every older one only as the
// bytes that differ from the state after it (runs of bytes copied from the
// newer state, and literal bytes). Stepping back rebuilds the state before
// from the one after, so the oldest difference can be dropped whenever the
// history grows too long or too large. The differences live in a ring of
// rewind_budget_bytes allocated when the history is switched on; nothing is
// allocated per frame. A game that rewrites its screen every frame costs a
// few kilobytes per state, a BASIC program far less (bench/rewind_bench.cpp
// measures it).
//
// With the history off, no state is ever taken: the frame loop pays one test
// of a flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace trivo {

struct Machine;
struct MachineState;

// A state every 6 frames: a tenth of a second at 60 frames per second.
inline constexpr int rewind_interval_frames = 6;
// The differences of the whole history must fit in this; the oldest are
// dropped to make room. A difference is at most a whole state (about 84K,
// when every byte of memory and the longest mode log changed), so 10 MiB
// keeps at least 124 states, over 12 seconds at 60 frames a second, whatever
// the program does; real programs change far less (bench/rewind_bench.cpp).
inline constexpr size_t rewind_budget_bytes = size_t{10} << 20;

struct RewindHistory {
    bool on = false;
    // The ring of differences, oldest first from `first`.
    std::vector<uint8_t> ring;
    size_t ring_start = 0;  // offset of the oldest difference's first byte
    size_t ring_used = 0;   // bytes held
    struct Entry {
        uint32_t length;
    };
    std::vector<Entry> entries;  // fixed capacity, a circular queue
    size_t entry_first = 0;
    size_t entry_count = 0;
    size_t entry_limit = 0;  // states kept besides the newest: seconds * fps / interval
    // The newest state, whole (payload bytes), and the frames run since it.
    std::vector<uint8_t> newest;
    bool have_newest = false;
    int frames_since = 0;
    // Scratch, sized once.
    std::vector<uint8_t> fresh;
    std::vector<uint8_t> difference;
    std::unique_ptr<MachineState> state;

    RewindHistory();
    ~RewindHistory();
    RewindHistory(const RewindHistory&) = delete;
    RewindHistory& operator=(const RewindHistory&) = delete;
};

// Switches the history on (allocating its ring and taking the first state
// at once) or off (freeing everything). The length follows
// m.states_extras.rewindseconds and the frame rate.
void rewind_enable(Machine& m, bool on);

// After every frame the front end ran: takes a state every
// rewind_interval_frames frames while the history is on; nothing else.
void rewind_note_frame(Machine& m);

// One step back: to the newest state when frames ran since it was taken,
// else to the state before it (which becomes the newest). False, changing
// nothing, when the history holds no older state. A state taken under
// another memory configuration (before a hard reset that changed it) ends
// the history there: it is emptied but for the present. A step stops what
// a loaded state stops (state_apply). Resets and loaded states are steps
// like any other: rewinding goes back past them.
bool rewind_step(Machine& m);

// What the history holds: frames reachable backwards, and bytes in use
// (differences plus the newest state).
int rewind_history_frames(const Machine& m);
size_t rewind_bytes_used(const Machine& m);

}  // namespace trivo
