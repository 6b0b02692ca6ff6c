// mirla's settings file and its folders.
//
// The settings file is named after the program, in lower case, plus ".ini"
// ("mirla.ini"), and lies where the desktop keeps such files: the user's
// configuration folder ($XDG_CONFIG_HOME, or ~/.config), under "mirla/".
// It is read at start-up and written back whole when the machine is switched
// off, never in between.
//
// The files the program keeps beside itself (disk and tape images, serial
// files, key maps, the boards' monitors, the exports) live in a per-user data
// folder, $XDG_DATA_HOME/mirla or ~/.local/share/mirla, made on first start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/profile.h"

namespace mirla {

struct Settings {
    int xpos = 0;  // "Forma": window position
    int ypos = 0;
    std::string fdisco0;  // "Ficheros": drive A and B images, the tape image
    std::string fdisco1;
    std::string fcinta;
    int escala = 2;  // "Aspecto": display scale 1 or 2
    int numkp = 0;   // parallel-port keypads: none on this host
    int sonido = 0;  // 0 none, 1 PC speaker, 2 sound card
};

// The defaults: the image files in the program folder.
Settings settings_defaults(const std::filesystem::path& folder);

// Reads the keys over the defaults. Relative file names are taken in the
// program folder. A scale other than 1 or 2 is 2; "numkp" is always 0 (this
// host has no parallel-port keypads to poll); "sonido" 1, the PC speaker,
// becomes 0 (no speaker port here), 2 becomes 0 without a sound device, and
// anything else is 0. Positions are kept within +-100000 pixels.
Settings settings_from_profile(const common::Profile& profile, const std::filesystem::path& folder,
                               bool sound_device);

// Sets every key of the settings in the profile, leaving the file's other
// lines alone.
void settings_to_profile(common::Profile& profile, const Settings& settings);

// Writes every key into the file at path, making its folder when missing.
// False when the file could not be written (the old file is then whole).
bool settings_save(const std::filesystem::path& path, const Settings& settings);

// The file name: "mirla.ini" in $XDG_CONFIG_HOME/mirla or ~/.config/mirla.
// Empty when neither variable gives a place.
std::filesystem::path settings_file_path();

// The per-user data folder: $XDG_DATA_HOME/mirla or ~/.local/share/mirla.
// Empty when neither variable gives a place.
std::filesystem::path user_data_folder();

// Makes the data folder when missing and puts in it what the program needs
// there: the boards' monitors, copied from the first of the source folders
// that holds each one, never over a file the user has put there. Returns an
// error text, empty on success.
std::string prepare_data_folder(const std::filesystem::path& folder,
                                const std::vector<std::filesystem::path>& sources);

}  // namespace mirla
