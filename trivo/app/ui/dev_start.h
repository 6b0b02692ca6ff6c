// The window's start for the development loop: stopped at the reset vector
// with the debugger's windows open.
#pragma once

namespace trivo::ui {

class MainWindow;

// Stops the processor before its first instruction (the hard reset that
// starts the machine keeps the stop) and opens the Register and Disassembly
// windows on it. Call once the window is shown.
void dev_start_in_debugger(MainWindow& window);

}  // namespace trivo::ui
