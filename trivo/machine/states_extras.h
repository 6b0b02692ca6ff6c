// The settings of machine states and rewinding, kept in the configuration
// file's EXTRAS section (shared with the other additions to the program;
// these keys are ours: statefile, rewindhistory, rewindseconds).
//
//   statefile      the state file the Save State and Load State dialogs
//                  start from; written when a state is saved or loaded
//   rewindhistory  1: the machine keeps a history to rewind (Util menu
//                  "Rewind History"); 0 (the default): no history is kept
//                  and running costs nothing
//   rewindseconds  how far back the history reaches, 10-60 seconds
#pragma once

#include <string>

namespace trivo {

inline constexpr int rewind_seconds_min = 10;
inline constexpr int rewind_seconds_max = 60;

struct StatesExtras {
    std::string statefile = "trivo.sta";
    int rewindhistory = 0;
    int rewindseconds = rewind_seconds_min;
};

// Reads the EXTRAS keys above; a missing file or key keeps the value,
// rewindseconds is clamped into its range.
void config_read_states_extras(const std::string& path, StatesExtras& extras);

// Writes the three keys, leaving every other key and section as it was.
// An empty path (no configuration file, as in tests) writes nothing.
bool config_write_states_extras(const std::string& path, const StatesExtras& extras);

}  // namespace trivo
