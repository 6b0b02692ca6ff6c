#include "app/ui/dev_start.h"

#include <QRect>
#include <QWidget>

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
    // Beside the machine's picture rather than over it: Register at the
    // top right of the main window, Disassembly below it.
    const QRect main = window.frameGeometry();
    QWidget* registers = debug.registerWindow();
    QWidget* disassembly = debug.disassemblyWindow();
    if (registers != nullptr) registers->move(main.right() + 10, main.top());
    if (registers != nullptr && disassembly != nullptr) {
        disassembly->move(main.right() + 10, registers->frameGeometry().bottom() + 10);
    }
    debugger_take_snapshot(m);
    debug.refresh();
}

}  // namespace trivo::ui
