#include "app/ui/dev_start.h"

#include "app/dev_options.h"
#include "app/ui/main_window.h"
#include "debugger/debugger.h"
#include "debugger/ui/debug_windows.h"
#include "machine/commands.h"
#include "machine/machine.h"

namespace trivo::ui {

void dev_start_in_debugger(MainWindow& window) {
    Machine& m = window.machine();
    dev_stop_at_reset(m);
    DebugWindows& debug = window.debugWindows();
    // The menu commands toggle; open only what is closed.
    if (debug.registerWindow() == nullptr) debug.runCommand(command_register_window);
    if (debug.disassemblyWindow() == nullptr) debug.runCommand(command_disassembly_window);
    debugger_take_snapshot(m);
    debug.refresh();
}

}  // namespace trivo::ui
