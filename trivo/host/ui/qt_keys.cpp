/*
 * Turns Qt key events into the virtual-key codes the rest of the program uses, and tracks which
 * codes are held. virtualKeyFor computes letters, digits and function keys from their ranges and
 * looks everything else up in the tables; qtKeyFor goes the other way. keyCodesFor gives one code
 * for an event, or two for a modifier: the generic code and its left or right form. KeyTracker
 * records each press under its physical key and rebuilds the held set from all recorded presses on
 * every change. On release it finds the press again, even when the key now types something else.
 */
#include "host/ui/qt_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace trivo::ui {

namespace {

// Several rows share a virtual key, such as plain and shifted punctuation. The reverse lookup in
// qtKeyFor then returns the Qt key of the first matching row.
struct KeyRow {
    int qt;
    int vk;
};

// Qt keys to virtual keys, US layout. Letters and digits are computed below.
constexpr KeyRow key_rows[] = {
    {Qt::Key_Cancel, 0x03},     {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},    {Qt::Key_Clear, 0x0C},       {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},      {Qt::Key_Shift, vk_shift},   {Qt::Key_Control, vk_control},
    {Qt::Key_Alt, vk_menu},     {Qt::Key_Pause, 0x13},       {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Hangul, 0x15},     {Qt::Key_Kanji, 0x19},       {Qt::Key_Escape, 0x1B},
    {Qt::Key_Henkan, 0x1C},     {Qt::Key_Muhenkan, 0x1D},    {Qt::Key_Mode_switch, 0x1F},
    {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},     {Qt::Key_Printer, 0x2A},     {Qt::Key_Execute, 0x2B},
    {Qt::Key_Print, 0x2C},      {Qt::Key_SysReq, 0x2C},      {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},     {Qt::Key_Help, 0x2F},        {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Meta, 0x5B},       {Qt::Key_Super_R, 0x5C},     {Qt::Key_Menu, 0x5D},
    {Qt::Key_Sleep, 0x5F},      {Qt::Key_NumLock, 0x90},     {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Back, 0xA6},       {Qt::Key_Forward, 0xA7},     {Qt::Key_Refresh, 0xA8},
    {Qt::Key_Stop, 0xA9},       {Qt::Key_Search, 0xAA},      {Qt::Key_Favorites, 0xAB},
    {Qt::Key_HomePage, 0xAC},   {Qt::Key_VolumeMute, 0xAD},  {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},   {Qt::Key_MediaNext, 0xB0},   {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},  {Qt::Key_MediaPlay, 0xB3},   {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_LaunchMail, 0xB4}, {Qt::Key_LaunchMedia, 0xB5}, {Qt::Key_Launch0, 0xB6},
    {Qt::Key_Launch1, 0xB7},    {Qt::Key_Play, 0xFA},        {Qt::Key_Zoom, 0xFB},
    // The punctuation keys of the US layout, plain and shifted.
    {Qt::Key_Semicolon, 0xBA},  {Qt::Key_Colon, 0xBA},       {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},       {Qt::Key_Comma, 0xBC},       {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},      {Qt::Key_Underscore, 0xBD},  {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},    {Qt::Key_Slash, 0xBF},       {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},  {Qt::Key_AsciiTilde, 0xC0},  {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},  {Qt::Key_Backslash, 0xDC},   {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // Shifted digits.
    {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},          {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},     {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30},
};

// The keypad, when the event carries Qt::KeypadModifier.
constexpr KeyRow keypad_rows[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Comma, 0x6C},
    {Qt::Key_Minus, 0x6D},    {Qt::Key_Period, 0x6E}, {Qt::Key_Slash, 0x6F},
    {Qt::Key_Enter, 0x0D},
};

// X key codes of the right-hand modifier keys.
constexpr quint32 x_right_shift = 62;
// These are compared with the event's nativeScanCode in keyCodesFor. Any other code counts as the
// left-hand key.
constexpr quint32 x_right_control = 105;
constexpr quint32 x_right_alt = 108;

// Without a scan code, virtual key 0x41 becomes 0x80000041. The set top bit keeps such keys in a
// range of their own within the tracker's map.
uint32_t physicalKey(const QKeyEvent& event, int vk) {
    // Synthetic events have no key code; their virtual key stands in for it.
    if (event.nativeScanCode() != 0) return event.nativeScanCode();
    return 0x80000000u | static_cast<uint32_t>(vk);
}

}  // namespace

int virtualKeyFor(int qtKey, bool keypad) {
    if (keypad) {
        // Keypad digits take their own run: Qt::Key_7 with the keypad flag gives 0x67.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
        for (const KeyRow& row : keypad_rows) {
            if (row.qt == qtKey) return row.vk;
        }
        // Keypad keys with Num Lock off (Home, arrows ...) are the keys they stand for.
    }
    // Letters are consecutive in both numberings: Qt::Key_C gives 0x43.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyRow& row : key_rows) {
        if (row.qt == qtKey) return row.vk;
    }
    // 0 means no virtual key. keyCodesFor then reports no codes and the tracker ignores the event.
    return 0;
}

KeyCodes keyCodesFor(const QKeyEvent& event) {
    KeyCodes codes;
    const quint32 scan = event.nativeScanCode();
    // Both codes of a modifier are set, so a check for Shift and a check for left Shift both see
    // it held.
    const auto hold = [&codes](int generic, int sided) {
        codes.code = {static_cast<uint8_t>(generic), static_cast<uint8_t>(sided)};
        codes.count = 2;
    };
    // AltGr counts as Alt, held as the right-hand one.
    if (event.key() == Qt::Key_AltGr) {
        hold(vk_menu, vk_rmenu);
        return codes;
    }
    const int vk = virtualKeyFor(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
    switch (vk) {
        case 0: break;
        case vk_shift: hold(vk_shift, scan == x_right_shift ? vk_rshift : vk_lshift); break;
        case vk_control: hold(vk_control, scan == x_right_control ? vk_rcontrol : vk_lcontrol); break;
        case vk_menu: hold(vk_menu, scan == x_right_alt ? vk_rmenu : vk_lmenu); break;
        default:
            codes.code[0] = static_cast<uint8_t>(vk);
            codes.count = 1;
            break;
    }
    return codes;
}

int qtKeyFor(int vk) {
    if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
    // Keypad digit codes map back to the plain digit keys. The keypad table is searched before the
    // main one, so 0x0D gives Qt::Key_Enter, not Qt::Key_Return.
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    for (const KeyRow& row : keypad_rows) {
        if (row.vk == vk) return row.qt;
    }
    for (const KeyRow& row : key_rows) {
        if (row.vk == vk) return row.qt;
    }
    return 0;
}

PcKeyNameTable pcKeyNameTable() {
    // Qt's key values for the ASCII punctuation are the characters themselves.
    const auto layout = [](char c) { return virtualKeyFor(static_cast<unsigned char>(c), false); };
    const auto host_name = [](int vk) {
        const int key = qtKeyFor(vk);
        // A code with no Qt key gets an empty name.
        if (key == 0) return std::string();
        return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
    };
    return pc_key_names_resolve(layout, host_name);
}

bool KeyTracker::press(const QKeyEvent& event) {
    const KeyCodes codes = keyCodesFor(event);
    if (codes.count == 0) return false;
    // A repeat is reported as handled but changes nothing held.
    if (event.isAutoRepeat()) return true;
    // A second press of the same physical key replaces its entry instead of adding one.
    m_pressed[physicalKey(event, codes.code[0])] = codes;
    rebuild();
    return true;
}

bool KeyTracker::release(const QKeyEvent& event) {
    const KeyCodes codes = keyCodesFor(event);
    if (event.isAutoRepeat()) return codes.count != 0;
    // A real key is found by its key code, whatever it types now.
    auto found = m_pressed.end();
    // The lookup tries the scan code first, then the synthetic key that physicalKey builds from
    // the virtual key for events without one.
    if (event.nativeScanCode() != 0) found = m_pressed.find(event.nativeScanCode());
    if (found == m_pressed.end() && codes.count != 0) found = m_pressed.find(physicalKey(event, codes.code[0]));
    // A release with no recorded press leaves the held set unchanged and is reported handled only
    // if the key maps to a code.
    if (found == m_pressed.end()) return codes.count != 0;
    m_pressed.erase(found);
    rebuild();
    return true;
}

void KeyTracker::releaseAll() {
    m_pressed.clear();
    rebuild();
}

void KeyTracker::rebuild() {
    // Rebuilding from scratch keeps a shared code held while any key that sets it is still down:
    // releasing left Shift while right Shift is held keeps vk_shift set.
    m_held.fill(0);
    for (const auto& [key, codes] : m_pressed) {
        for (int i = 0; i < codes.count; ++i) m_held[codes.code[i]] = 1;
    }
}

}  // namespace trivo::ui
