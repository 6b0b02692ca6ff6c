/*
 * Carries out start-up on a fresh Machine in a fixed order. It locates and reads the
 * configuration, applies the run's own overrides, then builds the ROM images, key tables, timing,
 * front end, frame pacing, display tables and sound, each from what the earlier steps left in the
 * machine. It ends with a hard reset.
 */
#include "app/startup.h"

#include "host/keyboard.h"
#include "host/sound.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "machine/reset.h"
#include "machine/rewind.h"
#include "machine/states_extras.h"
#include "machine/rom_images.h"
#include "machine/scheduler.h"
#include "video/video.h"

namespace trivo {

void machine_startup(Machine& m, const BuiltinImages& images, const StartupOptions& options) {
    m.config_path = options.config_path.empty() ? config_locate(options.startup_directory)
                                                : options.config_path;
    config_read_all(m.config_path, m.settings);
    // Runs after the settings are read and before the ROM images load, so a cartridge named for
    // this run is the one that gets loaded.
    if (options.after_config) options.after_config(m);
    config_read_states_extras(m.config_path, m.states_extras);
    load_rom_images(m, images);
    keyboard_rebuild_tables(m);
    timing_recompute(m);
    if (options.create_front_end) options.create_front_end(m);
    // Comes after the front end is created and before sound_initialise, which may then set the
    // frame pacing from the sound device.
    frame_scheduler_start(m);
    video_build_tables(m);
    sound_initialise(m);
    machine_reset(m, ResetKind::hard);
    // The rewind history, when the user keeps it on, starts with the machine.
    if (m.states_extras.rewindhistory) rewind_enable(m, true);
}

}  // namespace trivo
