// What the keyboard dialogs do to the maps, without the dialogs: PC key
// names, the emulated map's limits and tokens, the controller switch the
// emulated-keyboard dialog records, and the sensible keyboard's capture.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/keyboard_edit.h"
#include "machine/machine.h"

namespace trivo {
namespace {

using Held = std::array<uint8_t, 256>;

// Builds a 256-entry held-key array with 1 at each listed code and 0 everywhere else.
Held holding(std::initializer_list<int> codes) {
    Held h{};
    for (const int c : codes) h[c] = 1;
    return h;
}

TEST(PcKeyNames, EveryPairNamesItsOwnCodeWithTheUsLayoutAndTheLayoutMovesCharacters) {
    const PcKeyNameTable us = pc_key_names_resolve();
    std::set<std::string> named;
    // The set drops repeats, so its size equals the table's pair count only if no two codes share
    // a name and every pair landed on a code.
    for (int code = 0; code < 256; ++code) {
        if (us.names[code] != nullptr) named.insert(us.names[code]);
    }
    // No two pairs collide on the US layout: every name is reachable.
    EXPECT_EQ(named.size(), pc_key_names.size());
    const struct {
        int code;
        const char* name;
    } cases[] = {{0x01, "Left Mouse button"}, {0x0D, "Enter"},  {0x41, "a"},
                 {0x5A, "z"},                 {0x60, "Num 0"},  {0x87, "F24"},
                 {0xA0, "Left Shift "},       {0xBA, ";"},      {0xC0, "`"},
                 {0xDC, "\\"},                {0xDE, "'"},      {0xFE, "OEM Clear"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pc_key_name(us, c.code), c.name);
    }

    // A layout where ';' is typed on the key the US layout has for '`':
    // both pairs want that code, the first in table order keeps it, and the
    // US code of ';' is no longer named by the table.
    const PcKeyNameTable moved = pc_key_names_resolve([](char c) { return c == ';' ? 0xC0 : 0; });
    EXPECT_EQ(pc_key_name(moved, 0xC0), ";");
    EXPECT_EQ(moved.names[0xBA], nullptr);
}

TEST(PcKeyNames, UnnamedKeysAskTheHostThenFallBackToTheCode) {
    PcKeyNameTable table = pc_key_names_resolve();
    // Codes without a name fall back to "key$" and two lower-case hex digits: 0xE7 gives "key$e7".
    EXPECT_EQ(pc_key_name(table, 0x07), "key$07");
    EXPECT_EQ(pc_key_name(table, 0xE7), "key$e7");
    // The host callback returning an empty string counts as no name, so 0x07 still falls back to
    // its code form.
    table.host_name = [](int code) { return code == 0xE7 ? std::string("Muhenkan") : std::string(); };
    EXPECT_EQ(pc_key_name(table, 0xE7), "Muhenkan");
    EXPECT_EQ(pc_key_name(table, 0x07), "key$07");
    // The host is not asked about keys the table names.
    EXPECT_EQ(pc_key_name(table, 0x41), "a");
    // Joystick codes sit above the 256 PC codes: 256 plus 1 to 4 for the directions on joystick 1,
    // 320 as the base for joystick 2, and base plus 4 plus n for button n.
    EXPECT_EQ(emu_code_name(table, 257), "Joy1 Left");
    EXPECT_EQ(emu_code_name(table, 320 + 4 + 26), "Joy2 Button 26");
}

TEST(EmulatedMap, TokensRoundTripThroughTheDecoder) {
    EmuKeyMap map;
    for (const int code : {0x0D, 257, 0x41, 320 + 5, 256 + 4 + 26}) EXPECT_TRUE(emu_key_add(map, 3, code));
    // Each code becomes a two-character token, appended in order: PC codes as two hex digits
    // ("0D", "41"), joystick codes as J or K for the stick and a letter, so 257 is "JL", 325 (Joy2
    // button 1) is "Ka" and 286 (Joy1 button 26) is "Jz".
    EXPECT_EQ(map[3], "0DJL41KaJz");
    EXPECT_EQ(emu_key_codes(map, 3), (std::vector<int>{0x0D, 257, 0x41, 325, 286}));
    EXPECT_TRUE(emu_key_remove(map, 3, 257));
    EXPECT_FALSE(emu_key_remove(map, 3, 257));
    // Removing a code takes out its token and keeps the other tokens in order; a second removal
    // finds nothing and returns false.
    EXPECT_EQ(map[3], "0D41KaJz");
    // Tokens that mean nothing are dropped when the text is rewritten.
    map[4] = "zz41";
    EXPECT_TRUE(emu_key_add(map, 4, 0x42));
    // "zz" decodes to no code, so rewriting the text after the add leaves only "41" and the new
    // "42".
    EXPECT_EQ(map[4], "4142");
    // 256 is the joystick base with no direction or button, and 351 would be button 27 on joystick
    // 2, past the 26 letters, so both have no token.
    EXPECT_TRUE(emu_key_token(256).empty());
    EXPECT_TRUE(emu_key_token(351).empty());
}

TEST(EmulatedMap, AddingRespectsBothFifteenLimitsAndSkipsCodesAlreadyListed) {
    EmuKeyMap map;
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(emu_key_add(map, 0x04, 0x41 + i));
    const std::string full = map[0x04];
    // Fifteen two-character tokens, codes 0x41 to 0x4F, make 30 characters.
    EXPECT_EQ(full.size(), 30u);
    EXPECT_FALSE(emu_key_add(map, 0x04, 0x60));  // a 16th code
    EXPECT_EQ(map[0x04], full);

    EmuKeyMap shared;
    // The second limit is per code: one code may stand under at most 15 emulated keys.
    for (int key = 0; key < 15; ++key) ASSERT_TRUE(emu_key_add(shared, key, 0x20));
    EXPECT_FALSE(emu_key_add(shared, 15, 0x20));  // the code stands under 15 keys already
    EXPECT_TRUE(shared[15].empty());
    EXPECT_EQ(emu_keys_listing(shared, 0x20).size(), 15u);

    EXPECT_FALSE(emu_key_add(shared, 0, 0x20));  // listed already
    EXPECT_EQ(shared[0], "20");
}

// Order checked by the cases: a pushed stick over none, joystick 2 over joystick 1, any button
// over any direction, the highest button over lower ones, and up or down over left or right.
TEST(EmulatedMap, ControllerSwitchPriority) {
    struct Case {
        const char* what;
        int x1, y1;
        std::vector<int> buttons1;
        int x2, y2;
        std::vector<int> buttons2;
        int expected;
    };
    // Axis values of -700 and 700 count as pushed; negative x is left and negative y is up, as the
    // "up over right" case shows.
    const Case cases[] = {
        {"nothing", 0, 0, {}, 0, 0, {}, 0},
        {"left", -700, 0, {}, 0, 0, {}, 256 + 1},
        {"right", 700, 0, {}, 0, 0, {}, 256 + 2},
        {"up over right", 700, -700, {}, 0, 0, {}, 256 + 3},
        {"down over right", 700, 700, {}, 0, 0, {}, 256 + 4},
        {"button over direction", 0, 700, {2}, 0, 0, {}, 256 + 4 + 3},
        {"highest button wins", 0, 0, {0, 6, 25}, 0, 0, {}, 256 + 4 + 26},
        {"button 7 is no fire but is recorded", 0, 0, {6}, 0, 0, {}, 256 + 4 + 7},
        {"joystick 2 over joystick 1", 0, 0, {4}, -700, 0, {}, 320 + 1},
    };
    auto m = make_machine();
    m->settings.joykeyenable = 0;  // the dialog records switches all the same
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both slots are rewritten for every case so no button or axis carries over from the case
        // before.
        for (int slot = 0; slot < 2; ++slot) {
            JoystickState& j = m->input.host.joysticks[slot];
            j = JoystickState{};
            j.present = true;
            j.caps_axes = 2;
            j.axes[0] = slot == 0 ? c.x1 : c.x2;
            j.axes[1] = slot == 0 ? c.y1 : c.y2;
            // Button indices start at 0: index 2 is recorded as button 3 (256 + 4 + 3), and index
            // 6 as button 7.
            for (const int b : slot == 0 ? c.buttons1 : c.buttons2) j.buttons[b] = joy_button_down;
        }
        EXPECT_EQ(joystick_active_switch(*m), c.expected);
    }
    // Default-constructed states are not present, so no switch is reported.
    m->input.host.joysticks[0] = JoystickState{};
    m->input.host.joysticks[1] = JoystickState{};
    EXPECT_EQ(joystick_active_switch(*m), 0);
}

// Capture takes the highest held code that is not a sided Shift or Ctrl code (0xA0 to 0xA3), not
// Alt (0x12, 0xA4, 0xA5), not F1 to F12, Pause, the locks or Print Screen, and that has a name;
// held Shift picks the shift table even with Ctrl held, and Ctrl alone picks the ctrl table.
TEST(SensibleMap, CaptureTakesTheHighestAssignableNamedKeyIntoTheModifiersTable) {
    const PcKeyNameTable names = pc_key_names_resolve();
    struct Case {
        const char* what;
        Held held;
        int vk;
        SensibleTableId table;
    };
    // Shift, Ctrl and Alt hold their generic and their sided codes, as the
    // window's key tracking reports them.
    const Case cases[] = {
        {"a alone", holding({0x41}), 0x41, SensibleTableId::normal},
        {"Shift a", holding({0x10, 0xA0, 0x41}), 0x41, SensibleTableId::shift},
        {"Ctrl b", holding({0x11, 0xA3, 0x42}), 0x42, SensibleTableId::ctrl},
        {"Shift and Ctrl: Shift's table", holding({0x10, 0xA0, 0x11, 0xA2, 0x43}), 0x43,
         SensibleTableId::shift},
        {"Shift alone is a key", holding({0x10, 0xA1}), 0x10, SensibleTableId::shift},
        {"the higher of two", holding({0x41, 0x5A}), 0x5A, SensibleTableId::normal},
        {"F5 is passed over", holding({0x74, 0x41}), 0x41, SensibleTableId::normal},
        {"F13 is not", holding({0x7C, 0x41}), 0x7C, SensibleTableId::normal},
        {"Alt is passed over", holding({0x12, 0xA4, 0x20}), 0x20, SensibleTableId::normal},
        {"right Alt too", holding({0x12, 0xA5}), -1, SensibleTableId::normal},
        {"F1", holding({0x70}), -1, SensibleTableId::normal},
        {"F12", holding({0x7B}), -1, SensibleTableId::normal},
        {"Pause", holding({0x13}), -1, SensibleTableId::normal},
        {"Caps Lock", holding({0x14}), -1, SensibleTableId::normal},
        {"Num Lock", holding({0x90}), -1, SensibleTableId::normal},
        {"Scroll Lock", holding({0x91}), -1, SensibleTableId::normal},
        {"Printscreen", holding({0x2C}), -1, SensibleTableId::normal},
        {"a key without a name", holding({0x07}), -1, SensibleTableId::normal},
        {"nothing", holding({}), -1, SensibleTableId::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        // On no capture, vk is -1 and no table is written.
        const SensibleAssignment made = sensible_capture(s, c.held, names, 0x04 + sensible_with_shift);
        EXPECT_EQ(made.vk, c.vk);
        Settings expected;
        if (c.vk >= 0) {
            EXPECT_EQ(made.table, c.table);
            // The expected settings get the same value in the table the case names, so comparing
            // all three tables also proves nothing else was written.
            sensible_table(expected, c.table)[c.vk] = 0x04 + sensible_with_shift;
        }
        // The other two tables are compared too, to catch a write to the wrong table.
        EXPECT_EQ(s.sensible_normal, expected.sensible_normal);
        EXPECT_EQ(s.sensible_shift, expected.sensible_shift);
        EXPECT_EQ(s.sensible_ctrl, expected.sensible_ctrl);
    }
}

TEST(SensibleMap, ListingScansKeysUpwardAndEachKeysThreeTables) {
    const PcKeyNameTable names = pc_key_names_resolve();
    Settings s;
    const int value = 0x26 + sensible_with_shift;  // SHIFT P: "@"
    s.sensible_ctrl[0x32] = value;
    s.sensible_shift[0x32] = value;
    s.sensible_normal[0xC0] = value;
    s.sensible_normal[0x07] = value;  // no name: not listed
    s.sensible_normal[0x33] = 0x26;   // another value
    std::vector<std::string> texts;
    // Key 0x32 sits in the shift and ctrl tables and is listed Shift first, then Ctrl; 0xC0
    // follows because keys are scanned upward.
    for (const auto& e : sensible_listing(s, names, value)) texts.push_back(sensible_entry_text(names, e));
    // Entries from the shift and ctrl tables get a "Shift " or "Ctrl " prefix before the key name;
    // normal-table entries show the bare name.
    EXPECT_EQ(texts, (std::vector<std::string>{"Shift 2", "Ctrl 2", "`"}));
}

}  // namespace
}  // namespace trivo
