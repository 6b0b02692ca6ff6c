/*
 * Runs MainWindow against a fresh machine from the WindowTest fixture. The tests cover the start
 * gate, every menu item and accelerator reaching commandRun, the Break bit, window scaling and
 * full screen, the speed readout in the title, Save Ram, soft and hard resets, and whole-pixel
 * scaling of the picture. Each test drives the window through runCommand, QAction triggers or key
 * clicks, answers modal boxes with answer_next_modal, and reads the machine's state directly.
 * Whether a hard reset cleared memory shows in the value of the byte at ram_marker.
 */
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/menu_table.h"
#include "host/display.h"
#include "machine/commands.h"
#include "machine/bus.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

using ui::MainWindow;

// A RAM byte the system ROM leaves alone.
constexpr uint16_t ram_marker = 0x3000;

// open_window only creates the window, so the gate holds at gate_created. Even after 50 ms the
// clock stays at 0.
TEST_F(WindowTest, NoFrameRunsBeforeTheWindowIsCreatedActivatedAndPainted) {
    open_window();
    EXPECT_EQ(window->startGate(), ui::gate_created);
    machine->memory_image[ram_marker] = 0x5A;
    QTest::qWait(50);
    EXPECT_EQ(machine->machine_clock, 0u);  // not one instruction yet

    // Showing the window activates and paints it, which sets the last gates and starts the
    // machine.
    window->showAndFit();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(wait_for([&] { return machine->machine_clock > 0; }));
    EXPECT_EQ(window->startGate(),
              ui::gate_created | ui::gate_activated | ui::gate_painted | ui::gate_started);
    // The start was a hard reset: RAM cleared, the system ROM running.
    EXPECT_EQ(machine->memory_image[ram_marker], 0);

    // It happens once: later paints and activations do not reset again.
    machine->memory_image[ram_marker] = 0xA5;
    // A fresh paint and activation follow; the marker surviving them shows that the start's hard
    // reset ran only once.
    window->screen()->repaint();
    window->activateWindow();
    QTest::qWait(100);
    EXPECT_EQ(machine->memory_image[ram_marker], 0xA5);
}

TEST_F(WindowTest, EveryMenuItemHasItsTextAndIdAndDispatchesItsCommand) {
    // Paste is greyed while the clipboard holds no text.
    QGuiApplication::clipboard()->clear();
    start_window();
    // The spy counts commandRun signals and is cleared before each item, so every trigger must
    // emit exactly one.
    QSignalSpy spy(window.get(), &MainWindow::commandRun);
    std::vector<int> greyed;
    for (const ui::MenuItem& item : ui::menu_items) {
        SCOPED_TRACE(item.text);
        QAction* action = window->action(item.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), item.text);
        EXPECT_EQ(action->data().toInt(), item.command);
        // The logger is usable exactly while the BASIC ROM traps are armed.
        if (item.command == command_wav_logger) {
            // When the traps are not armed, the logger is expected to be greyed. It is skipped
            // instead of going into the greyed list, so the final check still expects only Paste.
            EXPECT_EQ(action->isEnabled(), machine->rom_hacks_armed);
            if (!machine->rom_hacks_armed) continue;
        }
        if (!action->isEnabled()) {
            greyed.push_back(item.command);
            continue;
        }
        // Items that open a box or a file dialog get it cancelled; Exit is
        // left out, it would end the test's window.
        if (item.command == command_exit) continue;
        // The Script and Keyboard windows are no modal boxes: the item opens
        // one and, chosen again, closes it.
        const bool modeless =
            item.command == command_script_window || item.command == command_keyboard_window;
        // The rewind history's check item opens nothing at all.
        const bool opens_nothing = item.command == command_rewind_history;
        // The debugger windows opened by earlier items stay open.
        if (!modeless && !opens_nothing) answer_next_modal([](QWidget* modal) { modal->close(); });
        // The count before the trigger is the baseline: a modeless item must raise it by one, and
        // choosing the item again must bring it back.
        const int tool_windows = window->toolWindowCount();
        spy.clear();
        action->trigger();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), item.command);
        if (modeless) {
            EXPECT_EQ(window->toolWindowCount(), tool_windows + 1);
            action->trigger();
            // The test waits because the tool window's close is seen only on a later turn of the
            // event loop.
            EXPECT_TRUE(wait_for([&] { return window->toolWindowCount() == tool_windows; }));
        }
        if (opens_nothing) {
            EXPECT_TRUE(action->isChecked());
            action->trigger();  // and off again
            EXPECT_FALSE(action->isChecked());
        }
        // Full screen is switched off again so that the later items run in a normal window.
        if (item.command == command_full_screen && window->display().full_screen) {
            window->runCommand(command_full_screen);
        }
        // Pending events, such as a deferred close, are handled before the next item is triggered.
        QApplication::processEvents();
    }
    EXPECT_EQ(greyed, std::vector<int>{command_paste});
}

TEST_F(WindowTest, AcceleratorsDispatchTheirCommands) {
    start_window();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // F12 and Pause each appear twice, so both toggles end where they began; the checks after the
    // loop rely on this. Alt+/ and Alt+? both reach About.
    const Case cases[] = {
        {Qt::Key_F9, Qt::NoModifier, command_soft_reset},
        {Qt::Key_F9, Qt::ShiftModifier, command_hard_reset},
        {Qt::Key_F11, Qt::NoModifier, command_screenshot},
        {Qt::Key_F12, Qt::NoModifier, command_full_screen},
        {Qt::Key_F12, Qt::NoModifier, command_full_screen},  // and back
        {Qt::Key_Pause, Qt::NoModifier, command_break},
        {Qt::Key_Pause, Qt::NoModifier, command_break},
        {Qt::Key_Slash, Qt::AltModifier, command_about},
        {Qt::Key_Question, Qt::AltModifier, command_about},
    };
    QSignalSpy spy(window.get(), &MainWindow::commandRun);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        spy.clear();
        if (c.command == command_about) answer_next_modal([](QWidget* box) { box->close(); });
        // The offscreen platform does not give the activation back when a box closes.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The keys go to the screen widget, the same target the full screen test uses for F12.
        QTest::keyClick(window->screen(), static_cast<Qt::Key>(c.key), c.modifiers);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.command);
    }
    EXPECT_FALSE(window->display().full_screen);
    EXPECT_EQ(machine->break_flags, 0u);
}

// Break toggles 0x4000 and leaves other bits alone: 0x100 becomes 0x4100, then 0x100 again.
TEST_F(WindowTest, BreakTogglesOnlyItsOwnBit) {
    start_window();
    machine->break_flags = 0x100;  // a breakpoint has stopped the machine
    window->runCommand(command_break);
    EXPECT_EQ(machine->break_flags, 0x4100u);
    window->runCommand(command_break);
    EXPECT_EQ(machine->break_flags, 0x100u);  // still stopped by the breakpoint

    machine->break_flags = 0;
    window->runCommand(command_break);
    // With only the Break bit set, the clock holds still for 100 ms and moves again once Break is
    // cleared.
    const uint32_t clock = machine->machine_clock;
    QTest::qWait(100);
    EXPECT_EQ(machine->machine_clock, clock);  // stopped
    window->runCommand(command_break);
    EXPECT_TRUE(wait_for([&] { return machine->machine_clock != clock; }));
}

TEST_F(WindowTest, ClientAreaFollowsTheWindowScale) {
    const struct {
        int setting, width, height;
    } cases[] = {{1, 280, 216}, {2, 560, 432}, {3, 840, 648}, {7, 560, 432}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        open_window([&](Settings& s) { s.windowscaling = c.setting; });
        window->showAndFit();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->screen()->size(), QSize(c.width, c.height));
        EXPECT_EQ(window->screen()->pictureRect(), QRect(0, 0, c.width, c.height));
        // The window is dropped on each pass, so open_window builds a fresh one with the next
        // setting.
        window.reset();
    }
}

TEST_F(WindowTest, SpeedReadout) {
    // The readout pads the number with one space in front and two after the percent sign. The
    // title joins "trivo" to it with a single space, so 123 becomes "trivo  123%".
    EXPECT_EQ(display_speed_text(100), " 100%  ");
    EXPECT_EQ(display_speed_text(7), " 7%  ");
    start_window();
    machine->scheduler.speed_percent = 123;
    window->displayPaint();
    EXPECT_EQ(window->windowTitle().toStdString(), "trivo  123%");
}

TEST_F(WindowTest, SaveRamWritesTheWholeAddressSpace) {
    start_window();
    // With the machine stopped, memory cannot change between the save and the comparison. The
    // first and the last byte are set so that both ends of the 65536 bytes are checked.
    window->runCommand(command_break);  // hold the machine still
    machine->memory_image[0x0000] = 0x11;
    machine->memory_image[0xFFFF] = 0x22;
    window->runCommand(command_save_ram);
    std::ifstream in(scratch.file("ram.bin"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), machine->memory_image.begin()));
}

TEST_F(WindowTest, SaveRamThatCannotWriteSaysSo) {
    start_window();
    // ram.bin is a folder: the file cannot be created.
    std::filesystem::create_directory(scratch.file("ram.bin"));
    QString caption, text;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
    });
    window->runCommand(command_save_ram);
    EXPECT_EQ(caption.toStdString(), "trivo - Save Ram");
    EXPECT_TRUE(text.contains(QStringLiteral("ram.bin"))) << text.toStdString();
}

TEST_F(WindowTest, SoftResetKeepsMemoryAndHardResetClearsIt) {
    start_window();
    // The reset vector is read big-endian from $FFFE (high byte) and $FFFF (low byte), matching
    // the order the machine uses.
    const uint16_t reset_vector =
        static_cast<uint16_t>(machine->memory_image[0xFFFE] << 8 | machine->memory_image[0xFFFF]);
    // The machine runs for a while first, so that a reset of clock and PC shows.
    QTest::qWait(50);
    window->runCommand(command_break);
    machine->memory_image[ram_marker] = 0x77;
    machine->memory_image[pia1_base + 2] = 0xC0;  // a device latch

    window->runCommand(command_soft_reset);
    EXPECT_EQ(machine->cpu.pc, reset_vector);
    EXPECT_EQ(machine->machine_clock, 0u);
    EXPECT_EQ(machine->memory_image[ram_marker], 0x77);
    EXPECT_EQ(machine->memory_image[pia1_base + 2], 0xC0);
    EXPECT_EQ(machine->break_flags, 0x4000u);  // stopped stays stopped

    // rom_byte flips the byte back, giving the value the ROM image holds: (v ^ 0xFF) ^ 0xFF = v.
    // Only a fresh install of the ROM images restores it.
    machine->memory_image[0xF000] ^= 0xFF;  // a ROM copy changed behind its back
    const uint8_t rom_byte = static_cast<uint8_t>(machine->memory_image[0xF000] ^ 0xFF);
    window->runCommand(command_hard_reset);
    EXPECT_EQ(machine->cpu.pc, reset_vector);
    EXPECT_EQ(machine->memory_image[ram_marker], 0);
    EXPECT_EQ(machine->memory_image[pia1_base + 2], 0);
    EXPECT_EQ(machine->memory_image[0xF000], rom_byte);  // ROM images installed again
    EXPECT_EQ(machine->break_flags, 0x4000u);
}

TEST_F(WindowTest, ResetsPostedByScriptsAndDialogsRunFromTheEventLoop) {
    start_window();
    window->runCommand(command_break);
    machine->memory_image[ram_marker] = 0x33;
    // post_command only queues the reset, so memory is untouched until the event loop runs it.
    machine->host->post_command(command_hard_reset);
    EXPECT_EQ(machine->memory_image[ram_marker], 0x33);  // not yet
    EXPECT_TRUE(wait_for([&] { return machine->memory_image[ram_marker] == 0; }));
}

TEST_F(WindowTest, FullScreenShowsThePictureInItsFieldAndIsRefusedBesideToolWindows) {
    start_window([](Settings& s) { s.windowscaling = 3; });
    // Full screen is refused while a tool window is counted as open.
    window->setToolWindowCount(1);
    window->runCommand(command_full_screen);
    EXPECT_FALSE(window->display().full_screen);
    window->setToolWindowCount(0);

    window->runCommand(command_full_screen);
    ASSERT_TRUE(window->display().full_screen);
    EXPECT_EQ(window->display().display_scale, 2);
    EXPECT_FALSE(window->menuBar()->isVisible());
    // Right click brings the menu back, and again hides it.
    QTest::mouseClick(window->screen(), Qt::RightButton);
    EXPECT_TRUE(window->menuBar()->isVisible());
    QTest::mouseClick(window->screen(), Qt::RightButton);
    EXPECT_FALSE(window->menuBar()->isVisible());

    // The 640 x 480 field scaled to the widget with its aspect kept.
    window->screen()->resize(1280, 1024);
    // The picture rectangle leaves an 80-pixel margin on every side: (1280 - 1120) / 2 = 80
    // across, and 1024 - (80 + 864) = 80 below.
    EXPECT_EQ(window->screen()->pictureRect(), QRect(80, 48 + 32, 1120, 864));

    QTest::keyClick(window->screen(), Qt::Key_F12);
    EXPECT_FALSE(window->display().full_screen);
    EXPECT_TRUE(window->menuBar()->isVisible());
    // Leaving full screen restores the windowed size for a scaling of 3, which is 840 x 648.
    EXPECT_EQ(window->screen()->size(), QSize(840, 648));
}

TEST_F(WindowTest, WindowPictureIsTheFrameScaledByWholePixels) {
    start_window();
    window->runCommand(command_break);
    QTest::qWait(50);
    // With the machine stopped, one frame is rendered so that frame_pixels holds a whole frame for
    // the grab to be compared with.
    video_render_frame(*machine);
    const QImage grabbed = window->screen()->grab().toImage();
    ASSERT_EQ(grabbed.size(), QSize(560, 432));
    // At the default scale of 2 each frame pixel becomes a 2 x 2 block, so screen pixel (x, y)
    // reads frame pixel (x/2, y/2): for example, (15, 21) reads (7, 10). Steps of 7 and 5 sample
    // rows and columns at both parities.
    for (int y = 0; y < 432; y += 7) {
        for (int x = 0; x < 560; x += 5) {
            const PaletteEntry& c =
                machine->video_palette[machine->frame_pixels[(y / 2) * frame_width + x / 2]];
            ASSERT_EQ(grabbed.pixel(x, y), qRgb(c.red, c.green, c.blue)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace trivo::test
