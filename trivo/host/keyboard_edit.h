// What the two keyboard dialogs do to the key maps, without the dialogs:
// the names of PC keys, adding and removing codes of the emulated map within
// its limits, the controller switch the emulated-keyboard dialog takes, and
// the sensible keyboard's listing and key capture.
//
// PC keys are Windows-style virtual-key codes (keyboard.h). Their names come
// from a table of 146 pairs; eleven punctuation characters have no fixed
// code and take the key that types them on the layout in use, which the
// program's window supplies (the same translation its key events go
// through). A key the table does not name gets the host's name for it, and
// failing that "key$%02x".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/keyboard.h"
#include "machine/settings.h"

namespace trivo {

struct Machine;

// ------------------------------------------------------------- key names

// One pair of the name table; code 0: the key that types the name's
// character on the layout in use.
struct PcKeyName {
    const char* name;
    uint8_t code;
};

inline constexpr int pc_key_name_count = 146;
extern const std::array<PcKeyName, pc_key_name_count> pc_key_names;

// The codes the eleven layout characters have on the US layout, used when
// the host cannot say: ; = , - . / ` [ \ ] '
inline constexpr std::array<std::pair<char, uint8_t>, 11> us_layout_character_keys = {{
    {';', 0xBA}, {'=', 0xBB}, {',', 0xBC}, {'-', 0xBD}, {'.', 0xBE}, {'/', 0xBF},
    {'`', 0xC0}, {'[', 0xDB}, {'\\', 0xDC}, {']', 0xDD}, {'\'', 0xDE},
}};

// The virtual key that types a character on the layout in use; 0 when none.
using LayoutLookup = std::function<int(char)>;
// The host's name for a virtual key without a table name; empty when none.
using HostKeyName = std::function<std::string(int)>;

// The name table resolved for one layout: the table name of each code, or
// null. Where two pairs end up on one code the first in table order names it.
struct PcKeyNameTable {
    std::array<const char*, 256> names{};
    HostKeyName host_name;
};

// Without a layout lookup (or where it knows no key) the US codes stand.
PcKeyNameTable pc_key_names_resolve(const LayoutLookup& layout = {}, HostKeyName host_name = {});

// The name of a virtual key 0-255: the table's, else the host's, else
// "key$%02x".
std::string pc_key_name(const PcKeyNameTable& table, int code);

// The name of any code of the emulated map: a virtual key or a controller
// switch ("Joy1 Left", "Joy2 Button 07").
std::string emu_code_name(const PcKeyNameTable& table, int code);

// Keys the Configure Keyboard dialog never takes as the newly pressed PC key:
// the mouse buttons, Alt, Pause, Caps Lock, Print Screen, F1-F12 (the
// program's own commands), Num Lock, Scroll Lock and the sided Shift, Ctrl
// and Alt codes. The sided codes are held together with the generic ones
// (0x10-0x12), so a capture sees Shift and Ctrl by their generic codes; the
// sided Alt codes are here too, or a held Alt would be taken as "Left Alt".
inline constexpr std::array<uint8_t, 28> unassignable_keys = {
    0,   1,   2,   4,   18,  19,  20,  44,                      // mouse, Alt, Pause, Caps, PrtSc
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,  // F1-F12
    144, 145,                                                    // Num Lock, Scroll Lock
    160, 161, 162, 163, 164, 165,                                // sided Shift, Ctrl, Alt
};

// A virtual key 1-255 that unassignable_keys does not hold.
bool pc_key_assignable(int code);

// ------------------------------------------------------- the emulated map

// The token a code is written as: "41" for a virtual key, "JL", "Ka" for
// controller switches. Empty for a code that has none.
std::string emu_key_token(int code);

// The codes an APF key's text lists, in order.
std::vector<int> emu_key_codes(const EmuKeyMap& map, int key);

// The APF keys (ascending) whose texts list the code.
std::vector<int> emu_keys_listing(const EmuKeyMap& map, int code);

// Adds a code to an APF key's list. Nothing changes (false) when the key
// already lists it, lists 15 codes, or the code already stands under 15 keys.
bool emu_key_add(EmuKeyMap& map, int key, int code);

// Removes a code from an APF key's list; false when it was not listed.
bool emu_key_remove(EmuKeyMap& map, int key, int code);

// The controller switch the emulated-keyboard dialog takes on its poll: a
// pressed button (the highest numbered) over down, up, right, left; the
// second controller over the first. Polls both slots; 0 when none is active.
int joystick_active_switch(Machine& m);

// ------------------------------------------------------ the sensible maps

// The three tables a PC key combination goes into.
enum class SensibleTableId { normal, shift, ctrl };

struct SensibleAssignment {
    int vk;
    SensibleTableId table;
};

// Every PC combination assigned the value (APF key number plus modifier),
// by virtual key upward and for each the normal, Shift and Ctrl table; keys
// the name table does not name are left out.
std::vector<SensibleAssignment> sensible_listing(const Settings& s, const PcKeyNameTable& names,
                                                 int value);

// How a listing entry reads: the key's name, "Shift " + name or "Ctrl " + name.
std::string sensible_entry_text(const PcKeyNameTable& names, const SensibleAssignment& entry);

// The key a capture takes from the held keys: the highest assignable
// virtual key held that the name table names; -1 for none.
int sensible_capture_key(const std::array<uint8_t, 256>& keys_down, const PcKeyNameTable& names);

// Stores value for the captured key in the Shift table when PC Shift is held,
// else in the Ctrl table when PC Ctrl is held, else in the normal table.
// Returns the entry made; vk -1 when no key was captured.
SensibleAssignment sensible_capture(Settings& s, const std::array<uint8_t, 256>& keys_down,
                                    const PcKeyNameTable& names, int value);

SensibleTable& sensible_table(Settings& s, SensibleTableId id);

}  // namespace trivo
