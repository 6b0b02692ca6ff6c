// Qt key events to the Windows-style virtual-key codes that mirla's key maps
// are written in (0x41 'A', 0x0D Return, 0x70 F1, 0x60 numeric pad 0).
//
// The key maps put the first hand controller on the numeric pad with Num
// Lock on. The host's Num Lock light cannot be forced on here (X gives a
// program no business with the user's lock state), so the pad's keys always
// translate to their Num Lock-on codes instead, whichever state the lock is
// in: pad 8 is 0x68 whether X reports it as "8" or as "Up".
#pragma once

#include <QKeyEvent>

namespace mirla::ui {

// The virtual-key code of the event's key, 0 for a key without one.
int virtual_key(const QKeyEvent& event);

// The same from a Qt key and whether it came from the numeric pad.
int virtual_key(int qt_key, bool keypad);

}  // namespace mirla::ui
