/*
 * Keeps the Recent Files list as paths, newest first, and moves it to and from the keys recent1 to
 * recent8 of the configuration's EXTRAS section. Reading walks the keys from the oldest place to
 * the newest and passes each value through recent_files_add, so whatever a file holds comes back
 * under the same rules as a new entry: no empty paths, no line breaks, no duplicates, at most
 * recent_files_max. Writing opens the file for update, sets all eight keys and saves through the
 * given replace function.
 */
#include "app/recent_files.h"

#include <algorithm>

namespace trivo {

namespace {

// Places count from 0, keys from 1: place 0 is "recent1", place 7 is "recent8".
std::string key_of(int place) { return "recent" + std::to_string(place + 1); }

}  // namespace

bool recent_files_add(RecentFiles& recent, const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return false;
    auto& p = recent.paths;
    // Drops every earlier copy of the path, so opening a file again moves it to the front instead
    // of listing it twice.
    p.erase(std::remove(p.begin(), p.end(), path), p.end());
    p.insert(p.begin(), path);
    // Example: a ninth distinct path makes the size 9, and the resize drops the last entry, the
    // oldest.
    if (p.size() > static_cast<size_t>(recent_files_max)) p.resize(recent_files_max);
    return true;
}

RecentFiles recent_files_read(const std::string& config_path) {
    common::Profile profile;
    common::profile_load(config_path, profile);
    RecentFiles recent;
    // Oldest first, so each add puts the newer one in front.
    for (int place = recent_files_max - 1; place >= 0; --place) {
        const auto value = common::profile_get(profile, extras_section, key_of(place));
        if (value && !value->empty()) recent_files_add(recent, *value);
    }
    return recent;
}

bool recent_files_write(const std::string& config_path, const RecentFiles& recent,
                        common::ProfileReplace replace) {
    common::Profile profile;
    if (!common::profile_begin_update(config_path, profile)) return false;
    // All eight places are written, with an empty value past the list's end, so keys left over
    // from a longer list are cleared.
    for (int place = 0; place < recent_files_max; ++place) {
        const std::string value =
            place < static_cast<int>(recent.paths.size()) ? recent.paths[static_cast<size_t>(place)]
                                                          : std::string();
        common::profile_set(profile, extras_section, key_of(place), value);
    }
    return common::profile_save(profile, config_path, replace);
}

}  // namespace trivo
