/*
 * Converts Settings to and from the profile's three sections, and chooses the folders for the
 * settings file and the user data. settings_from_profile starts from settings_defaults and
 * replaces each value that passes its check. settings_save opens the existing file for update
 * before settings_to_profile sets every key, so the file's other lines stay. prepare_data_folder
 * fills the data folder with the boards' monitors copied from source folders.
 */
#include "app/settings.h"

#include <cstdlib>
#include <system_error>

#include "common/file_util.h"
#include "devices/devices.h"
#include "machine/machine.h"
#include "machine/startup.h"

namespace mirla {

namespace {

constexpr const char* section_form = "Forma";
constexpr const char* section_files = "Ficheros";
constexpr const char* section_look = "Aspecto";
constexpr int position_limit = 100000;

// Absolute names are kept as they are; relative ones are taken under folder.
std::filesystem::path in_folder(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path p(name);
    return p.is_absolute() ? p : folder / p;
}

std::filesystem::path xdg_folder(const char* variable, const char* home_relative) {
    const char* value = std::getenv(variable);
    // The base directory rules ignore a relative value.
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / "mirla";
    // Falls back to HOME plus home_relative, which must also be absolute. With XDG_CONFIG_HOME
    // unset and HOME "/home/u", the result is /home/u/.config/mirla. An empty path means neither
    // variable gives a place.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / home_relative / "mirla";
    return {};
}

}  // namespace

Settings settings_defaults(const std::filesystem::path& folder) {
    Settings s;
    s.fdisco0 = (folder / "DISCO0.APD").string();
    s.fdisco1 = (folder / "DISCO1.APD").string();
    s.fcinta = (folder / "CASSETTE.APT").string();
    return s;
}

Settings settings_from_profile(const common::Profile& profile, const std::filesystem::path& folder,
                               bool sound_device) {
    Settings s = settings_defaults(folder);
    auto position = [&](const char* key) {
        const int v = common::profile_get_int(profile, section_form, key, 0);
        // A position out of range becomes 0 rather than being clamped: 250000 gives 0.
        return v < -position_limit || v > position_limit ? 0 : v;
    };
    s.xpos = position("xpos");
    s.ypos = position("ypos");
    auto file = [&](const char* key, std::string& value) {
        const auto text = common::profile_get(profile, section_files, key);
        // A missing or empty value keeps the default in the program folder.
        if (text && !text->empty()) value = in_folder(folder, *text).string();
    };
    file("fdisco0", s.fdisco0);
    file("fdisco1", s.fdisco1);
    file("fcinta", s.fcinta);
    // Any value other than 1, or a missing key, gives 2.
    s.escala = common::profile_get_int(profile, section_look, "escala", 2) == 1 ? 1 : 2;
    s.numkp = 0;
    const int sound = common::profile_get_int(profile, section_look, "sonido", sound_off);
    // Only the sound card survives, and only when a sound device exists; everything else is off.
    s.sonido = sound == sound_card && sound_device ? sound_card : sound_off;
    return s;
}

void settings_to_profile(common::Profile& profile, const Settings& s) {
    common::profile_set(profile, section_form, "xpos", std::to_string(s.xpos));
    common::profile_set(profile, section_form, "ypos", std::to_string(s.ypos));
    common::profile_set(profile, section_files, "fdisco0", s.fdisco0);
    common::profile_set(profile, section_files, "fdisco1", s.fdisco1);
    common::profile_set(profile, section_files, "fcinta", s.fcinta);
    common::profile_set(profile, section_look, "escala", std::to_string(s.escala));
    common::profile_set(profile, section_look, "numkp", std::to_string(s.numkp));
    common::profile_set(profile, section_look, "sonido", std::to_string(s.sonido));
}

bool settings_save(const std::filesystem::path& path, const Settings& settings) {
    std::error_code ec;
    // A failure to create the folder is ignored here; it shows up when the profile update or save
    // fails.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    common::Profile profile;
    if (!common::profile_begin_update(path.string(), profile)) return false;
    settings_to_profile(profile, settings);
    return common::profile_save(profile, path.string());
}

std::filesystem::path settings_file_path() {
    const auto folder = xdg_folder("XDG_CONFIG_HOME", ".config");
    // An empty folder stays empty rather than becoming a relative "mirla.ini".
    return folder.empty() ? folder : folder / "mirla.ini";
}

std::filesystem::path user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::string prepare_data_folder(const std::filesystem::path& folder,
                                const std::vector<std::filesystem::path>& sources) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return "cannot create the folder " + folder.string();
    for (MachineKind kind : {MachineKind::vendel1, MachineKind::qlumen1, MachineKind::qlumen2}) {
        const std::string name(board_program_name(kind));
        const auto target = folder / name;
        // symlink_status counts even a dangling link as present, so no file or link already in the
        // folder is replaced.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
        for (const auto& source : sources) {
            const auto from = source / name;
            // Skips an empty source and one that is the target itself.
            if (source.empty() || std::filesystem::equivalent(from, target, ec)) continue;
            const auto bytes = common::read_file(from.string(), 1u << 20);
            // A source that cannot be read passes on to the next source. The first one read is
            // copied and ends the search; a failed write stops everything with an error.
            if (!bytes) continue;
            if (!common::write_file_atomic(target.string(),
                                           std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
                return "cannot write " + target.string();
            }
            break;
        }
    }
    return {};
}

}  // namespace mirla
