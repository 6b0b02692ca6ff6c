/*
 * Resolves the PC key name table for one layout and edits the key maps the two keyboard dialogs
 * work on. pc_key_names_resolve builds a 256-entry name array once, and pc_key_name,
 * emu_code_name, sensible_listing and the capture functions all read it, so the array has to be
 * built for the layout in use. The emulated map keeps each APF key's codes as a text of tokens.
 * emu_key_add and emu_key_remove decode that text into codes, change the list and write the whole
 * text back through store_codes. The sensible side reads and writes the three Settings tables that
 * sensible_table picks.
 */
#include "host/keyboard_edit.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"

namespace trivo {

// Names of the PC virtual keys, in the order the dialogs have always known
// them. The punctuation pairs carry code 0: their key depends on the layout.
const std::array<PcKeyName, pc_key_name_count> pc_key_names = {{
    {"Left Mouse button", 1}, {"Right Mouse button", 2}, {"Cancel", 3},
    {"Middle Mouse button", 4}, {"Backspace", 8}, {"Tab", 9}, {"Clear", 12}, {"Enter", 13},
    {"Shift", 16}, {"Control", 17}, {"Alt", 18}, {"Pause", 19}, {"Caps Lock", 20},
    {"Kana/Hangul", 21}, {"Junja", 23}, {"Final", 24}, {"Hanja/Kanji", 25}, {"Esc", 27},
    {"Convert", 28}, {"Non-convert", 29}, {"Accept", 30}, {"Mode Change", 31}, {"Space", 32},
    {"Page Up", 33}, {"Page Down", 34}, {"End", 35}, {"Home", 36}, {"Left Arrow", 37},
    {"Up Arrow", 38}, {"Right Arrow", 39}, {"Down Arrow", 40}, {"Select", 41}, {"Print", 42},
    {"Execute", 43}, {"Printscreen", 44}, {"Insert", 45}, {"Delete", 46}, {"Help", 47},
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52},
    {"5", 53}, {"6", 54}, {"7", 55}, {"8", 56}, {"9", 57},
    {"a", 65}, {"b", 66}, {"c", 67}, {"d", 68}, {"e", 69}, {"f", 70}, {"g", 71},
    {"h", 72}, {"i", 73}, {"j", 74}, {"k", 75}, {"l", 76}, {"m", 77}, {"n", 78},
    {"o", 79}, {"p", 80}, {"q", 81}, {"r", 82}, {"s", 83}, {"t", 84}, {"u", 85},
    {"v", 86}, {"w", 87}, {"x", 88}, {"y", 89}, {"z", 90},
    {"Left Windows", 91}, {"Right Windows", 92}, {"Applications", 93},
    {"Num 0", 96}, {"Num 1", 97}, {"Num 2", 98}, {"Num 3", 99}, {"Num 4", 100},
    {"Num 5", 101}, {"Num 6", 102}, {"Num 7", 103}, {"Num 8", 104}, {"Num 9", 105},
    {"Num *", 106}, {"Num +", 107}, {"Separator", 108}, {"Num -", 109}, {"Num .", 110},
    {"Num /", 111},
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117},
    {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123},
    {"F13", 124}, {"F14", 125}, {"F15", 126}, {"F16", 127}, {"F17", 128}, {"F18", 129},
    {"F19", 130}, {"F20", 131}, {"F21", 132}, {"F22", 133}, {"F23", 134}, {"F24", 135},
    {"Num Lock", 144}, {"Scroll Lock", 145},
    // The trailing blank is part of the name as users have always seen it.
    {"Left Shift ", 160}, {"Right Shift", 161}, {"Left Control", 162}, {"Right Control", 163},
    {"Left Alt", 164}, {"Right Alt", 165},
    {";", 0}, {"=", 0}, {",", 0}, {"-", 0}, {".", 0}, {"/", 0},
    {"`", 0}, {"[", 0}, {"\\", 0}, {"]", 0}, {"'", 0},
    {"Process", 229}, {"Attn", 246}, {"CrSel", 247}, {"ExSel", 248}, {"Erase EOF", 249},
    {"Play", 250}, {"Zoom", 251}, {"No Name", 252}, {"PA1", 253}, {"OEM Clear", 254},
}};

namespace {

// Linear search of the eleven US pairs; 0 for a character the list does not hold.
int us_code_of(char c) {
    for (const auto& [ch, code] : us_layout_character_keys) {
        if (ch == c) return code;
    }
    return 0;
}

// Token letters of the controller switches: left, right, up, down, then
// buttons 1-26 as "a"-"z".
constexpr char direction_letters[] = {'L', 'R', 'U', 'D'};

}  // namespace

// Pairs with a fixed code go in directly. For a code-0 pair the layout is asked about the name's
// first character, and only an answer of 1-255 is used; otherwise the US code applies. For
// example, with no layout, ";" resolves to 0xBA.
PcKeyNameTable pc_key_names_resolve(const LayoutLookup& layout, HostKeyName host_name) {
    PcKeyNameTable table;
    table.host_name = std::move(host_name);
    for (const PcKeyName& pair : pc_key_names) {
        int code = pair.code;
        if (code == 0) {
            const char c = pair.name[0];
            // The lookup may be an empty std::function, and calling one would throw, hence the
            // test.
            const int found = layout ? layout(c) : 0;
            code = found > 0 && found < 256 ? found : us_code_of(c);
        }
        // The first pair in table order keeps a code, so a layout character landing on an already
        // named key does not rename it.
        if (table.names[code] == nullptr) table.names[code] = pair.name;
    }
    return table;
}

// Only codes 0-255 are looked up. The host is asked only when the table has no name and a host
// function is set, and an empty answer falls through. The fallback prints only the low byte, so
// 0x1A5 reads "key$a5".
std::string pc_key_name(const PcKeyNameTable& table, int code) {
    if (code >= 0 && code < 256) {
        if (table.names[code] != nullptr) return table.names[code];
        if (table.host_name) {
            std::string name = table.host_name(code);
            if (!name.empty()) return name;
        }
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "key$%02x", code & 0xFF);
    return buffer;
}

// Codes above 256 are controller switches; their name is built in a local buffer and copied into
// the returned string.
std::string emu_code_name(const PcKeyNameTable& table, int code) {
    if (code > 256) {
        std::array<char, 24> buffer;
        return std::string(joystick_switch_name(code, buffer));
    }
    return pc_key_name(table, code);
}

// Zero, negatives and codes above 255 are refused before the list is searched.
bool pc_key_assignable(int code) {
    if (code <= 0 || code > 255) return false;
    return std::find(unassignable_keys.begin(), unassignable_keys.end(), code) == unassignable_keys.end();
}

// ------------------------------------------------------- the emulated map

std::string emu_key_token(int code) {
    // Room for two characters and the terminator. Virtual keys become upper-case hex, so 65
    // becomes "41".
    char token[3] = {};
    if (code >= 1 && code <= 255) {
        std::snprintf(token, sizeof token, "%02X", code);
        return token;
    }
    // For controller codes, n is the offset from each controller's base and must lie between the
    // left switch and the last mapped button. The first controller writes 'J', the second 'K';
    // directions take L, R, U, D and buttons take 'a' upward, so "Ka" is the second controller's
    // first button.
    for (int j = 0; j < 2; ++j) {
        const int n = code - joy_code_base[j];
        if (n < joy_switch_left || n >= joy_switch_button_1 + joy_buttons_mapped) continue;
        token[0] = j == 0 ? 'J' : 'K';
        token[1] = n < joy_switch_button_1 ? direction_letters[n - 1]
                                           : static_cast<char>('a' + n - joy_switch_button_1);
        return token;
    }
    // Any other code has no token; emu_key_add refuses such codes.
    return {};
}

// Decoded into a fixed array of list_max codes. Repeats are dropped and the first occurrence keeps
// its place.
std::vector<int> emu_key_codes(const EmuKeyMap& map, int key) {
    std::array<int, KeyboardTables::list_max> codes{};
    const int count = emu_key_decode(map[key], codes);
    std::vector<int> result;
    for (int i = 0; i < count; ++i) {
        if (std::find(result.begin(), result.end(), codes[i]) == result.end()) result.push_back(codes[i]);
    }
    return result;
}

// Decodes every key's text in turn, so the cost grows with the map size.
std::vector<int> emu_keys_listing(const EmuKeyMap& map, int code) {
    std::vector<int> keys;
    for (int key = 0; key < static_cast<int>(map.size()); ++key) {
        const std::vector<int> codes = emu_key_codes(map, key);
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) keys.push_back(key);
    }
    return keys;
}

namespace {

// Tokens are written with no separator; an empty list leaves the key's text empty.
void store_codes(EmuKeyMap& map, int key, const std::vector<int>& codes) {
    std::string text;
    for (const int code : codes) text += emu_key_token(code);
    map[key] = text;
}

}  // namespace

// The checks run in order: the key index and a writable token, then the code already listed, then
// this key's list full, then the code already under list_max keys. Any failure leaves the map
// unchanged.
bool emu_key_add(EmuKeyMap& map, int key, int code) {
    if (key < 0 || key >= static_cast<int>(map.size()) || emu_key_token(code).empty()) return false;
    std::vector<int> codes = emu_key_codes(map, key);
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return false;
    if (codes.size() >= KeyboardTables::list_max) return false;
    if (emu_keys_listing(map, code).size() >= KeyboardTables::list_max) return false;
    codes.push_back(code);
    store_codes(map, key, codes);
    return true;
}

// The list comes from emu_key_codes, which drops repeats, so rewriting it also removes any
// repeated tokens the old text held.
bool emu_key_remove(EmuKeyMap& map, int key, int code) {
    if (key < 0 || key >= static_cast<int>(map.size())) return false;
    std::vector<int> codes = emu_key_codes(map, key);
    const auto found = std::find(codes.begin(), codes.end(), code);
    if (found == codes.end()) return false;
    codes.erase(found);
    store_codes(map, key, codes);
    return true;
}

// A negative poll value skips that slot. Because the slot loop keeps the last active code, a
// switch on the second controller replaces one on the first.
int joystick_active_switch(Machine& m) {
    int active = 0;
    // The second controller is looked at last, so it wins.
    for (int slot = 0; slot < 2; ++slot) {
        const int value = joystick_poll(m, slot);
        if (value < 0) continue;
        const int base = joy_code_base[slot];
        const auto& buttons = m.input.host.joysticks[slot].buttons;
        int code = 0;
        // Buttons are scanned from the highest downward; the first held one ends the scan.
        for (int b = joy_buttons_mapped - 1; b >= 0 && code == 0; --b) {
            if (buttons[b] & joy_button_down) code = base + joy_switch_button_1 + b;
        }
        if (code == 0) {
            // A direction counts as pushed when its bit is clear in the poll value. Down is tested
            // first, so down wins over up, right and left.
            if (!(value & joy_down)) code = base + joy_switch_down;
            else if (!(value & joy_up)) code = base + joy_switch_up;
            else if (!(value & joy_right)) code = base + joy_switch_right;
            else if (!(value & joy_left)) code = base + joy_switch_left;
        }
        if (code != 0) active = code;
    }
    return active;
}

// ------------------------------------------------------ the sensible maps

SensibleTable& sensible_table(Settings& s, SensibleTableId id) {
    // normal breaks out of the switch and returns the normal table, as does any value outside the
    // three.
    switch (id) {
        case SensibleTableId::shift: return s.sensible_shift;
        case SensibleTableId::ctrl: return s.sensible_ctrl;
        case SensibleTableId::normal: break;
    }
    return s.sensible_normal;
}

// Keys are scanned 0-255 upward, and each named key is checked in the normal, Shift and Ctrl
// tables. One key can therefore give up to three entries.
std::vector<SensibleAssignment> sensible_listing(const Settings& s, const PcKeyNameTable& names,
                                                 int value) {
    std::vector<SensibleAssignment> entries;
    for (int vk = 0; vk < 256; ++vk) {
        if (names.names[vk] == nullptr) continue;
        if (s.sensible_normal[vk] == value) entries.push_back({vk, SensibleTableId::normal});
        if (s.sensible_shift[vk] == value) entries.push_back({vk, SensibleTableId::shift});
        if (s.sensible_ctrl[vk] == value) entries.push_back({vk, SensibleTableId::ctrl});
    }
    return entries;
}

std::string sensible_entry_text(const PcKeyNameTable& names, const SensibleAssignment& entry) {
    // Built by appending: g++ 12 at -O3 warns falsely about a literal + string.
    std::string text = entry.table == SensibleTableId::shift  ? "Shift "
                       : entry.table == SensibleTableId::ctrl ? "Ctrl "
                                                              : "";
    // An entry whose key has no table name still reads by the host name or the "key$" form.
    text += pc_key_name(names, entry.vk);
    return text;
}

// The scan runs downward and stops before 0, so the highest held code wins. With A (65) and Space
// (32) held, 65 is taken.
int sensible_capture_key(const std::array<uint8_t, 256>& keys_down, const PcKeyNameTable& names) {
    for (int vk = 255; vk > 0; --vk) {
        if (keys_down[vk] && pc_key_assignable(vk) && names.names[vk] != nullptr) return vk;
    }
    return -1;
}

// Shift is tested before Ctrl, so with both held the Shift table is used. Holding Shift and A
// stores the value at sensible_shift[65]. With Shift alone held, the generic Shift code 16 is
// assignable and is itself captured.
SensibleAssignment sensible_capture(Settings& s, const std::array<uint8_t, 256>& keys_down,
                                    const PcKeyNameTable& names, int value) {
    const int vk = sensible_capture_key(keys_down, names);
    const SensibleTableId table = keys_down[vk_shift]     ? SensibleTableId::shift
                                  : keys_down[vk_control] ? SensibleTableId::ctrl
                                                          : SensibleTableId::normal;
    // With no key captured, nothing is stored, but the table chosen by the modifiers is still
    // returned beside vk -1.
    if (vk >= 0) sensible_table(s, table)[vk] = value;
    return {vk, table};
}

}  // namespace trivo
