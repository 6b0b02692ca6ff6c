#include "ui/qt_keys.h"

#include <array>
#include <utility>

namespace mirla::ui {

namespace {

// Keys that Qt reports the same wherever they are.
constexpr std::array<std::pair<int, int>, 28> plain_keys{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},  {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11},  {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},     {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},      {Qt::Key_Menu, 0x5D},     {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91},
}};

// Punctuation, by the character either shift state of a United States
// keyboard gives, to the code of the key that carries it there.
constexpr std::array<std::pair<int, int>, 32> symbol_keys{{
    {';', 0xBA}, {':', 0xBA}, {'=', 0xBB}, {'+', 0xBB}, {',', 0xBC}, {'<', 0xBC}, {'-', 0xBD}, {'_', 0xBD},
    {'.', 0xBE}, {'>', 0xBE}, {'/', 0xBF}, {'?', 0xBF}, {'`', 0xC0}, {'~', 0xC0}, {'[', 0xDB}, {'{', 0xDB},
    {'\\', 0xDC}, {'|', 0xDC}, {']', 0xDD}, {'}', 0xDD}, {'\'', 0xDE}, {'"', 0xDE}, {')', 0x30}, {'!', 0x31},
    {'@', 0x32}, {'#', 0x33}, {'$', 0x34}, {'%', 0x35}, {'^', 0x36}, {'&', 0x37}, {'*', 0x38}, {'(', 0x39},
}};

// The numeric pad with Num Lock on, whatever X says the key is now.
constexpr std::array<std::pair<int, int>, 27> pad_keys{{
    {Qt::Key_0, 0x60},      {Qt::Key_1, 0x61},        {Qt::Key_2, 0x62},     {Qt::Key_3, 0x63},
    {Qt::Key_4, 0x64},      {Qt::Key_5, 0x65},        {Qt::Key_6, 0x66},     {Qt::Key_7, 0x67},
    {Qt::Key_8, 0x68},      {Qt::Key_9, 0x69},        {Qt::Key_Insert, 0x60}, {Qt::Key_End, 0x61},
    {Qt::Key_Down, 0x62},   {Qt::Key_PageDown, 0x63}, {Qt::Key_Left, 0x64},  {Qt::Key_Clear, 0x65},
    {Qt::Key_Right, 0x66},  {Qt::Key_Home, 0x67},     {Qt::Key_Up, 0x68},    {Qt::Key_PageUp, 0x69},
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},   {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},  {Qt::Key_Delete, 0x6E},   {Qt::Key_Slash, 0x6F},
}};

template <size_t n>
int find(const std::array<std::pair<int, int>, n>& table, int key) {
    for (const auto& [from, to] : table)
        if (from == key) return to;
    return 0;
}

}  // namespace

int virtual_key(int qt_key, bool keypad) {
    if (keypad) {
        if (const int vk = find(pad_keys, qt_key)) return vk;
        if (qt_key == Qt::Key_Enter || qt_key == Qt::Key_Return) return 0x0D;
    }
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 0x41 + (qt_key - Qt::Key_A);
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return 0x30 + (qt_key - Qt::Key_0);
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 0x70 + (qt_key - Qt::Key_F1);
    if (const int vk = find(plain_keys, qt_key)) return vk;
    // Letters with accents and the like come as their Latin-1 character:
    // only the United States punctuation has codes.
    if (qt_key < 0x80) return find(symbol_keys, qt_key);
    return 0;
}

int virtual_key(const QKeyEvent& event) {
    return virtual_key(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace mirla::ui
