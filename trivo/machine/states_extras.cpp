/*
 * Reads and writes the state and rewind settings in the EXTRAS section through common::Profile.
 * Reading keeps the current values for anything missing, accepts a flag only for a known yes or no
 * word, and clamps rewindseconds. Writing sets the three keys on a profile begun from the existing
 * file, then saves it.
 */
#include "machine/states_extras.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/profile.h"

namespace trivo {

namespace {

constexpr const char* section = "EXTRAS";

// Compares ignoring case only for ASCII A-Z; the four-iterator std::equal is false when lengths
// differ, so "ye" never matches "yes".
bool same_word(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Flags read as the rest of the configuration file's do: "1", "on", "true",
// "yes", "y" and "0", "off", "false", "no", "n" in any case; any other word
// keeps the value.
void read_flag(const common::Profile& p, const char* key, int& field) {
    const auto value = common::profile_get(p, section, key);
    if (!value) return;
    for (const char* yes : {"1", "on", "true", "yes", "y"})
        if (same_word(*value, yes)) field = 1;
    for (const char* no : {"0", "off", "false", "no", "n"})
        if (same_word(*value, no)) field = 0;
}

}  // namespace

void config_read_states_extras(const std::string& path, StatesExtras& extras) {
    common::Profile p;
    // An empty path or a file that fails to load leaves every field of extras unchanged.
    if (path.empty() || common::profile_load(path, p) != common::ProfileStatus::loaded) return;
    // An empty statefile value keeps the current name rather than clearing it.
    if (auto file = common::profile_get(p, section, "statefile"); file && !file->empty()) {
        extras.statefile = *file;
    }
    read_flag(p, "rewindhistory", extras.rewindhistory);
    // The current value is the fallback for a missing key; out-of-range values are pulled in, e.g.
    // 5 becomes 10 and 90 becomes 60.
    extras.rewindseconds = std::clamp(
        common::profile_get_int(p, section, "rewindseconds", extras.rewindseconds),
        rewind_seconds_min, rewind_seconds_max);
}

bool config_write_states_extras(const std::string& path, const StatesExtras& extras) {
    // With nothing to write, this counts as success.
    if (path.empty()) return true;
    common::Profile p;
    if (!common::profile_begin_update(path, p)) return false;
    common::profile_set(p, section, "statefile", extras.statefile);
    common::profile_set(p, section, "rewindhistory", extras.rewindhistory != 0 ? "1" : "0");
    common::profile_set(p, section, "rewindseconds", std::to_string(extras.rewindseconds));
    return common::profile_save(p, path);
}

}  // namespace trivo
