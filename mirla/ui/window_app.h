// mirla with its window: Qt and SDL, the folders, the machine chosen by the
// first argument and the main form, running until the machine is switched
// off.
#pragma once

namespace mirla::ui {

// Returns the process exit status. Without a display it says so, points to
// --headless and returns 1.
int run_window(int argc, char** argv);

}  // namespace mirla::ui
