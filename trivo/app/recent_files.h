// The Recent Files list of the File menu: up to eight files the user opened
// (dropped on the window, or chosen by a menu command that opens a file),
// newest first, each at most once. It lives in the configuration file's
// section "EXTRAS" as the keys recent1 (newest) to recent8; a cleared or
// unused place is written with an empty value, which reads as no entry.
// Only these keys of the section are written, so other keys there stay.
#pragma once

#include <string>
#include <vector>

#include "common/profile.h"

namespace trivo {

inline constexpr int recent_files_max = 8;
inline constexpr const char* extras_section = "EXTRAS";

struct RecentFiles {
    std::vector<std::string> paths;  // newest first, at most recent_files_max
};

// Puts path first, removing an earlier entry of the same path and the
// oldest one beyond eight. An empty path, or one holding a line break
// (the file format cannot keep it), is not added; false then.
bool recent_files_add(RecentFiles& recent, const std::string& path);

// The list as the configuration file at config_path holds it (an empty
// list when the file or the keys are missing).
RecentFiles recent_files_read(const std::string& config_path);

// Writes recent1..recent8. False when the file could not be written.
bool recent_files_write(const std::string& config_path, const RecentFiles& recent,
                        common::ProfileReplace replace = common::write_file_atomic);

}  // namespace trivo
