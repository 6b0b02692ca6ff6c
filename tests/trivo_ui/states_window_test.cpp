// Machine states, rewinding and fast-forward in the window: F5 and F7 save
// and load through the file dialogs, a bad file is refused in a box, and
// holding F8 or F6 runs the machine flat out or backwards.
#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <chrono>
#include <fstream>
#include <string>

#include "common/profile.h"
#include "machine/commands.h"
#include "machine/rewind.h"
#include "machine/state.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

// A byte of memory_image no program touches: it stands for the machine's
// state between a save and a load.
constexpr uint16_t marker = 0x3000;

void answer_file_dialog(const std::string& path, bool* asked) {
    answer_next_modal([path, asked](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        *asked = true;
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
}

class StatesWindowTest : public WindowTest {
protected:
    void SetUp() override {
        // Answers earlier tests left waiting for a box that never came
        // would take this test's dialogs: they go first.
        for (QTimer* poll : qApp->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) delete poll;
    }
    void press(Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->screen(), key);
    }
};

TEST_F(StatesWindowTest, F5AndF7SaveAndLoadThroughTheDialogsAndABadFileIsRefused) {
    start_window();
    next_frame();
    const std::string path = scratch.file("game.sta");

    // The dialogs propose the last state file; Qt's own dialog selects that
    // proposal once it has read the folder, which may come after the
    // test's selection, so the test lets each dialog propose its answer.
    machine->states_extras.statefile = path;
    machine->memory_image[marker] = 0x11;
    bool asked = false;
    answer_file_dialog(path, &asked);
    press(Qt::Key_F5);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(std::filesystem::exists(path));
    // The choice is remembered in the EXTRAS section for the next dialog.
    common::Profile profile;
    ASSERT_EQ(common::profile_load(machine->config_path, profile), common::ProfileStatus::loaded);
    EXPECT_EQ(common::profile_get(profile, "EXTRAS", "statefile"), path);

    machine->memory_image[marker] = 0x22;
    asked = false;
    answer_file_dialog(path, &asked);
    press(Qt::Key_F7);
    EXPECT_TRUE(asked);
    EXPECT_EQ(machine->memory_image[marker], 0x11);

    // A file that is no state: the box says so, and the machine runs on as it was.
    const std::string junk = scratch.file("junk.sta");
    std::ofstream(junk) << "not a machine state";
    machine->memory_image[marker] = 0x33;
    machine->states_extras.statefile = junk;
    QString caption, text;
    answer_next_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(junk));
        // The refusal box follows the file dialog.
        answer_next_modal([&](QWidget* box_widget) {
            auto* box = qobject_cast<QMessageBox*>(box_widget);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
        });
        static_cast<QDialog*>(dialog)->accept();
    });
    press(Qt::Key_F7);
    EXPECT_EQ(caption.toStdString(), "trivo - Load State");
    EXPECT_TRUE(text.contains(QStringLiteral("is not a trivo machine state"))) << text.toStdString();
    EXPECT_EQ(machine->memory_image[marker], 0x33);
    const uint32_t clock = machine->machine_clock;
    EXPECT_TRUE(wait_for([&] { return machine->machine_clock != clock; }));
}

TEST_F(StatesWindowTest, HoldingF8RunsFlatOutWithoutSoundAndLeavesTheSpeedSettings) {
    start_window();
    next_frame();
    const Settings before = machine->settings;
    QTest::keyPress(window->screen(), Qt::Key_F8);
    EXPECT_TRUE(window->fastForwarding());
    EXPECT_TRUE(machine->sound.muted);
    const uint64_t frames = machine->scheduler.frames_run;
    const auto start = std::chrono::steady_clock::now();
    QTest::qWait(500);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t ran = machine->scheduler.frames_run - frames;
    // Real time would be 60 frames a second.
    EXPECT_GT(static_cast<double>(ran), 2 * 60 * seconds) << ran << " frames in " << seconds << " s";
    QTest::keyRelease(window->screen(), Qt::Key_F8);
    EXPECT_FALSE(window->fastForwarding());
    EXPECT_FALSE(machine->sound.muted);
    EXPECT_TRUE(machine->settings == before);
}

TEST_F(StatesWindowTest, HoldingF6RewindsOnlyWhileTheHistoryIsOn) {
    start_window();
    next_frame();
    // Off: holding the key takes the machine nowhere back.
    QTest::keyPress(window->screen(), Qt::Key_F6);
    uint32_t clock = machine->machine_clock;
    EXPECT_TRUE(wait_for([&] { return machine->machine_clock > clock; }));
    QTest::keyRelease(window->screen(), Qt::Key_F6);

    // The menu's check item switches the history on and records it.
    QAction* item = window->action(command_rewind_history);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(machine->rewind.on);
    common::Profile profile;
    ASSERT_EQ(common::profile_load(machine->config_path, profile), common::ProfileStatus::loaded);
    EXPECT_EQ(common::profile_get(profile, "EXTRAS", "rewindhistory"), "1");

    // A second of history, then back while the key is held.
    ASSERT_TRUE(wait_for([&] { return rewind_history_frames(*machine) >= 60; }));
    clock = machine->machine_clock;
    QTest::keyPress(window->screen(), Qt::Key_F6);
    EXPECT_TRUE(window->rewinding());
    EXPECT_TRUE(machine->sound.muted);
    // Back through the whole history, to a machine of a second ago.
    EXPECT_TRUE(wait_for([&] { return rewind_history_frames(*machine) == 0; }));
    EXPECT_LT(machine->machine_clock, clock);
    QTest::keyRelease(window->screen(), Qt::Key_F6);
    EXPECT_FALSE(machine->sound.muted);
    // Released, the machine runs forwards again from where it went back to.
    clock = machine->machine_clock;
    EXPECT_TRUE(wait_for([&] { return machine->machine_clock > clock; }));

    item->trigger();
    EXPECT_FALSE(machine->rewind.on);
    EXPECT_EQ(machine->rewind.ring.capacity(), 0u);
}

TEST_F(StatesWindowTest, AHistoryLeftOnStartsWithTheMachineAndIsChecked) {
    std::ofstream(scratch.file("foo.ini")) << "[EXTRAS]\nrewindhistory=1\n";
    start_window();
    EXPECT_TRUE(machine->rewind.on);
    EXPECT_TRUE(window->action(command_rewind_history)->isChecked());
    ASSERT_TRUE(wait_for([&] { return rewind_history_frames(*machine) >= 12; }));
}

}  // namespace
}  // namespace trivo::test
