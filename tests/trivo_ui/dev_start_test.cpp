// The window with the development loop's options: started stopped at the
// reset vector with the debugger's windows open and the loaded program in
// memory; a later hard reset reads the command line's files again.
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/dev_options.h"
#include "app/ui/dev_start.h"
#include "debugger/ui/debug_windows.h"
#include "machine/commands.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

class DevStartTest : public WindowTest {
protected:
    // The window's start-up with the options applied as the program applies
    // them; true when every file could be used.
    bool start_with(const DevOptions& options) {
        machine = make_machine();
        const bool loaded = dev_options_apply(*machine, options).empty();
        StartupOptions startup;
        startup.startup_directory = scratch.path.string();
        startup.after_config = dev_choose_cartridge;
        startup.create_front_end = [&](Machine& m) {
            window = std::make_unique<ui::MainWindow>(m, scratch.path.string());
        };
        machine_startup(*machine, builtin_images(), startup);
        window->showAndFit();
        if (options.break_at_reset) ui::dev_start_in_debugger(*window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(wait_for([&] { return (window->startGate() & ui::gate_started) != 0; }));
        return loaded;
    }
    uint16_t reset_vector() const {
        return static_cast<uint16_t>(machine->memory_image[0xFFFE] << 8 | machine->memory_image[0xFFFF]);
    }
};

TEST_F(DevStartTest, StartsStoppedAtTheResetVectorWithRegisterAndDisassemblyOpen) {
    DevOptions options;
    options.s19_files = {DEVLOOP_COUNTER_S19};
    options.break_at_reset = true;
    ASSERT_TRUE(start_with(options));
    // Several frame times pass; the processor stays before its first instruction.
    QTest::qWait(150);
    EXPECT_EQ(machine->machine_clock, 0u);
    EXPECT_EQ(machine->cpu.pc, reset_vector());
    EXPECT_NE(machine->break_flags & 0x4000u, 0u);

    // The S19 program is in memory ($8000: its signature, then LDX #0).
    EXPECT_EQ(machine->memory_image[0x8000], 0xBB);
    EXPECT_EQ(machine->memory_image[0x8001], 0xCE);

    ui::DebugWindows& debug = window->debugWindows();
    ASSERT_NE(debug.registerWindow(), nullptr);
    ASSERT_NE(debug.disassemblyWindow(), nullptr);
    EXPECT_TRUE(debug.registerWindow()->isVisible());
    EXPECT_TRUE(debug.disassemblyWindow()->isVisible());
    const QString pc = debug.registerWindow()->fields()->field("PC")->text();
    EXPECT_EQ(pc.toLower(), QStringLiteral("$%1").arg(reset_vector(), 4, 16, QLatin1Char('0')))
        << pc.toStdString();

    // The debugger's Break (Pause) lets it run.
    window->runCommand(command_break);
    ASSERT_TRUE(wait_for([&] { return machine->machine_clock != 0; }));
}

TEST_F(DevStartTest, HardResetReadsTheFilesAgainAndKeepsTheLastGoodCopy) {
    // In the ROM window at $4000, where no program can write over it.
    const std::string path = scratch.file("patch.bin");
    std::ofstream(path, std::ios::binary) << "AB";
    DevOptions options;
    options.binaries = {{path, 0x4000}};
    ASSERT_TRUE(start_with(options));
    EXPECT_EQ(machine->memory_image[0x4000], 'A');

    // Rebuilt while the machine runs: the hard reset takes the new bytes.
    std::ofstream(path, std::ios::binary) << "CD";
    window->runCommand(command_hard_reset);
    EXPECT_EQ(machine->memory_image[0x4000], 'C');
    EXPECT_EQ(machine->memory_image[0x4001], 'D');

    // Gone: the usual box says so, and the last good copy goes in.
    std::filesystem::remove(path);
    QString text;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("trivo - File Missing"));
        text = box->text();
    });
    window->runCommand(command_hard_reset);
    EXPECT_TRUE(text.contains(QStringLiteral("Could not load a file given on the command line")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
    EXPECT_EQ(machine->memory_image[0x4000], 'C');

    // A soft reset leaves memory to the program: nothing is installed.
    machine->memory_image[0x4000] = 0x11;
    window->runCommand(command_soft_reset);
    EXPECT_EQ(machine->memory_image[0x4000], 0x11);
}

}  // namespace
}  // namespace trivo::test
