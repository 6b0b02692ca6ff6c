// The EXTRAS keys of machine states and rewinding: read at start-up (the
// history starts with the machine when the user left it on), written back
// without disturbing the rest of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "common/profile.h"
#include "fake_host.h"
#include "machine/builtin_images.h"
#include "machine/machine.h"
#include "machine/rewind.h"
#include "machine/states_extras.h"
#include "scratch_folder.h"

namespace trivo {
namespace {

std::unique_ptr<Machine> started_with(const std::string& path) {
    auto machine = make_machine();
    StartupOptions options;
    options.config_path = path;
    machine_startup(*machine, builtin_images(), options);
    return machine;
}

TEST(StatesExtras, StartUpReadsTheKeysAndStartsTheHistoryWhenItIsOn) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("foo.ini");
    const struct {
        const char* text;
        bool history;
        int seconds;
        const char* statefile;
    } cases[] = {
        {"", false, 10, "trivo.sta"},
        {"[EXTRAS]\nrewindhistory=yes\nrewindseconds=99\nstatefile=saves/a.sta\n", true, 60, "saves/a.sta"},
        {"[EXTRAS]\nrewindhistory=ON\nrewindseconds=3\n", true, 10, "trivo.sta"},
        {"[EXTRAS]\nrewindhistory=maybe\nrewindseconds=25\n", false, 25, "trivo.sta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path) << c.text;
        auto m = started_with(path);
        EXPECT_EQ(m->rewind.on, c.history);
        EXPECT_EQ(m->states_extras.rewindseconds, c.seconds);
        EXPECT_EQ(m->states_extras.statefile, c.statefile);
        // On from the start: the first state is there to go back to.
        EXPECT_EQ(m->rewind.have_newest, c.history);
    }
}

TEST(StatesExtras, WritingKeepsTheOtherSectionsAndReadsBack) {
    test_support::ScratchFolder dir;
    const std::string path = dir.file("foo.ini");
    std::ofstream(path) << "[MEMORY]\ncarttype=1\n[EXTRAS]\nrecent1=tape.cpf\n";
    StatesExtras extras;
    extras.rewindhistory = 1;
    extras.rewindseconds = 30;
    extras.statefile = "game.sta";
    ASSERT_TRUE(config_write_states_extras(path, extras));
    common::Profile p;
    ASSERT_EQ(common::profile_load(path, p), common::ProfileStatus::loaded);
    EXPECT_EQ(common::profile_get(p, "MEMORY", "carttype"), "1");
    EXPECT_EQ(common::profile_get(p, "EXTRAS", "recent1"), "tape.cpf");
    StatesExtras back;
    config_read_states_extras(path, back);
    EXPECT_EQ(back.rewindhistory, 1);
    EXPECT_EQ(back.rewindseconds, 30);
    EXPECT_EQ(back.statefile, "game.sta");
    EXPECT_TRUE(config_write_states_extras("", extras));  // no configuration file: nothing to write
}

}  // namespace
}  // namespace trivo
