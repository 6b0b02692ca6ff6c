/*
 * Keeps the rewind history: the newest state whole as an encoded payload, and each older one as a
 * difference against the next newer state, stored in a byte ring with a ring of entry lengths
 * beside it. rewind_note_frame counts frames and calls take_state every rewind_interval_frames;
 * take_state encodes the previous newest state against the fresh one, pushes that difference and
 * makes the fresh state the newest. rewind_step returns to the newest state, or when standing on
 * it, pops a difference and rebuilds the state before it. A failed decode or a state taken under
 * another memory map drops the older history.
 */
#include "machine/rewind.h"

#include <algorithm>
#include <span>

#include "machine/machine.h"
#include "machine/state.h"

namespace trivo {

namespace {

// The most states a history can hold: the longest history at the highest
// frame rate the timing settings allow.
constexpr size_t entry_capacity = size_t{rewind_seconds_max} * 600 / rewind_interval_frames + 1;

// ------------------------------------------------------------ differences
//
// A difference rebuilds an older state (the target) from the newer one (the
// base): the target's length, then pairs of runs, each a number of bytes
// equal to the base's at the same offset followed by a number of literal
// bytes (given in full). Numbers are little-endian base-128, seven bits a
// byte, bit 7 set on all but the last byte.

void put_number(std::vector<uint8_t>& out, size_t value) {
    // 300 (0x12C) is written as 0xAC then 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

bool get_number(std::span<const uint8_t> in, size_t& pos, size_t& value) {
    value = 0;
    // At most five bytes are read; input that ends early, or a fifth byte that still has bit 7
    // set, fails.
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= in.size()) return false;
        const uint8_t byte = in[pos++];
        value |= static_cast<size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// A run of fewer than this many equal bytes is cheaper sent as literals.
constexpr size_t min_copy_run = 4;

void difference_encode(std::span<const uint8_t> base, std::span<const uint8_t> target,
                       std::vector<uint8_t>& out) {
    out.clear();
    const size_t n = target.size();
    // Target bytes past the end of the base can only be sent as literals.
    const size_t shared = std::min(base.size(), n);
    put_number(out, n);
    size_t i = 0;
    while (i < n) {
        size_t copy = 0;
        while (i + copy < shared && base[i + copy] == target[i + copy]) ++copy;
        i += copy;
        size_t literal = 0;
        // The literal run grows until a run of min_copy_run equal bytes starts, which is left for
        // the next pair's copy. Base "ABCDEFGH", target "AXCDEFGH": copy 1, literal 1 "X", then
        // copy 6, literal 0, giving 8,1,1,'X',6,0.
        while (i + literal < n) {
            size_t same = 0;
            while (same < min_copy_run && i + literal + same < shared &&
                   base[i + literal + same] == target[i + literal + same]) {
                ++same;
            }
            if (same == min_copy_run) break;
            // A short equal run that reaches the end of the target is sent as literals with the
            // rest.
            if (i + literal + same >= n) {
                literal = n - i;
                break;
            }
            // The byte that ends the run either differs or lies past the base.
            literal += same + 1;  // the short run and the byte that ends it
        }
        put_number(out, copy);
        put_number(out, literal);
        out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(i),
                   target.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
}

// Every count is checked before it is used: n against max_length, copies only within the bytes the
// base shares, literals within both the output and the remaining input. Success requires that all
// of the input is consumed.
bool difference_decode(std::span<const uint8_t> base, std::span<const uint8_t> difference,
                       std::vector<uint8_t>& out, size_t max_length) {
    size_t pos = 0, n = 0;
    if (!get_number(difference, pos, n) || n > max_length) return false;
    out.resize(n);
    const size_t shared = std::min(base.size(), n);
    size_t i = 0;
    while (i < n) {
        size_t copy = 0, literal = 0;
        // The min avoids unsigned underflow once i is past the shared bytes; a pair of two zeros,
        // which the encoder never writes, is refused because it would loop forever.
        if (!get_number(difference, pos, copy) || copy > shared - std::min(shared, i) ||
            !get_number(difference, pos, literal) || literal > n - i - copy ||
            literal > difference.size() - pos || copy + literal == 0) {
            return false;
        }
        std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(i), copy,
                    out.begin() + static_cast<std::ptrdiff_t>(i));
        i += copy;
        std::copy_n(difference.begin() + static_cast<std::ptrdiff_t>(pos), literal,
                    out.begin() + static_cast<std::ptrdiff_t>(i));
        pos += literal;
        i += literal;
    }
    return pos == difference.size();
}

// ------------------------------------------------------------ the ring

size_t payload_capacity() { return sizeof(MachineState) + 64; }

// The oldest difference starts at ring_start; skipping its length frees its bytes, wrapping at the
// end of the ring.
void drop_oldest(RewindHistory& h) {
    const size_t length = h.entries[h.entry_first].length;
    h.ring_start = (h.ring_start + length) % h.ring.size();
    h.ring_used -= length;
    h.entry_first = (h.entry_first + 1) % h.entries.size();
    --h.entry_count;
}

void forget_older(RewindHistory& h) {
    h.entry_first = h.entry_count = 0;
    h.ring_start = h.ring_used = 0;
}

void push_difference(RewindHistory& h, std::span<const uint8_t> d) {
    // entry_limit is 0 when the rewind length is 0.
    if (d.size() > h.ring.size() || h.entry_limit == 0) {
        // Nothing older can be kept: the history starts anew here.
        forget_older(h);
        return;
    }
    // The oldest entries are evicted until the difference fits in the free bytes and the entry
    // count is below the limit.
    while (h.entry_count > 0 &&
           (h.ring.size() - h.ring_used < d.size() || h.entry_count >= h.entry_limit)) {
        drop_oldest(h);
    }
    const size_t cap = h.ring.size();
    // Writes after the used bytes, wrapping: in a ring of 100 with at 95, a difference of 10 goes
    // to 95-99 and 0-4.
    const size_t at = (h.ring_start + h.ring_used) % cap;
    const size_t first = std::min(d.size(), cap - at);
    std::copy_n(d.begin(), first, h.ring.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(d.begin() + static_cast<std::ptrdiff_t>(first), d.end(), h.ring.begin());
    h.ring_used += d.size();
    h.entries[(h.entry_first + h.entry_count) % h.entries.size()] = {static_cast<uint32_t>(d.size())};
    ++h.entry_count;
}

// The newest difference ends where the used bytes end; callers check that entry_count is above
// zero.
void pop_newest(RewindHistory& h, std::vector<uint8_t>& out) {
    const size_t index = (h.entry_first + h.entry_count - 1) % h.entries.size();
    const size_t length = h.entries[index].length;
    const size_t cap = h.ring.size();
    const size_t at = (h.ring_start + h.ring_used - length) % cap;
    const size_t first = std::min(length, cap - at);
    out.resize(length);
    std::copy_n(h.ring.begin() + static_cast<std::ptrdiff_t>(at), first, out.begin());
    std::copy_n(h.ring.begin(), length - first, out.begin() + static_cast<std::ptrdiff_t>(first));
    h.ring_used -= length;
    --h.entry_count;
}

// The limit follows the current settings: seconds times frames a second, divided by the interval
// and rounded up, capped to one below entry_capacity.
void take_state(Machine& m) {
    RewindHistory& h = m.rewind;
    const int64_t frames = int64_t{m.states_extras.rewindseconds} *
                           std::max(1, m.timing.frames_per_second);
    h.entry_limit = std::min<size_t>(entry_capacity - 1,
                                     static_cast<size_t>((frames + rewind_interval_frames - 1) /
                                                         rewind_interval_frames));
    state_capture(m, *h.state);
    h.fresh.clear();
    state_encode_payload(*h.state, h.fresh);
    if (h.have_newest) {
        // The fresh state is the base and the previous newest the target, so each entry rebuilds
        // the older state from the newer one.
        difference_encode(h.fresh, h.newest, h.difference);
        push_difference(h, h.difference);
    }
    // Swapping keeps both buffers' reserved capacity.
    h.newest.swap(h.fresh);
    h.have_newest = true;
    h.frames_since = 0;
}

}  // namespace

RewindHistory::RewindHistory() = default;
RewindHistory::~RewindHistory() = default;

// Switching on takes the first state at once; switching off swaps in empty vectors to release the
// memory. Asking for the current setting does nothing.
void rewind_enable(Machine& m, bool on) {
    RewindHistory& h = m.rewind;
    if (on == h.on) return;
    h.on = on;
    forget_older(h);
    h.have_newest = false;
    h.frames_since = 0;
    if (!on) {
        std::vector<uint8_t>().swap(h.ring);
        std::vector<RewindHistory::Entry>().swap(h.entries);
        std::vector<uint8_t>().swap(h.newest);
        std::vector<uint8_t>().swap(h.fresh);
        std::vector<uint8_t>().swap(h.difference);
        h.state.reset();
        return;
    }
    h.ring.assign(rewind_budget_bytes, 0);
    h.entries.assign(entry_capacity, {});
    h.newest.reserve(payload_capacity());
    h.fresh.reserve(payload_capacity());
    // A difference holds at most the whole state and a few run lengths.
    h.difference.reserve(2 * payload_capacity());
    h.state = std::make_unique<MachineState>();
    take_state(m);
}

void rewind_note_frame(Machine& m) {
    RewindHistory& h = m.rewind;
    if (!h.on) return;
    if (++h.frames_since >= rewind_interval_frames) take_state(m);
}

bool rewind_step(Machine& m) {
    RewindHistory& h = m.rewind;
    if (!h.on || !h.have_newest) return false;
    // With no frames since the newest state, the step goes one entry further back; otherwise it
    // first returns to the newest state.
    if (h.frames_since == 0) {
        if (h.entry_count == 0) return false;
        pop_newest(h, h.difference);
        if (!difference_decode(h.newest, h.difference, h.fresh, payload_capacity())) {
            // The newest state is still kept.
            forget_older(h);
            return false;
        }
        h.newest.swap(h.fresh);
    }
    if (!state_decode_payload(h.newest, *h.state) || !(h.state->config == state_config_of(m))) {
        // Taken under another memory map: the history ends at the present.
        forget_older(h);
        h.have_newest = false;
        take_state(m);
        return false;
    }
    // frames_since becomes 0, so the next step goes one entry further back.
    state_apply(m, *h.state);
    h.frames_since = 0;
    return true;
}

int rewind_history_frames(const Machine& m) {
    const RewindHistory& h = m.rewind;
    if (!h.on || !h.have_newest) return 0;
    // Counts the whole entries plus the frames run since the newest state.
    return static_cast<int>(h.entry_count) * rewind_interval_frames + h.frames_since;
}

size_t rewind_bytes_used(const Machine& m) {
    const RewindHistory& h = m.rewind;
    // The ring's used bytes plus the whole newest payload.
    return h.ring_used + h.newest.size();
}

}  // namespace trivo
