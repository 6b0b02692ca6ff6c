// mirla's main form: start-up per machine, the controls and pop-up menu with
// their Spanish captions and what they do, the run loop's effect on them,
// files and exports, settings, keys, and switching off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/key_map_file.h"
#include "common/file_util.h"
#include "common/profile.h"
#include "cpu/cpu.h"
#include "devices/devices.h"
#include "firmware/basic_image.h"
#include "machine/keys.h"
#include "machine/s19.h"
#include "machine/startup.h"
#include "qt_modal.h"
#include "scratch_folder.h"
#include "ui/main_window.h"
#include "ui/qt_keys.h"

namespace {

using namespace mirla;
using mirla::ui::FilePurpose;
using mirla::ui::FileRequest;
using mirla::ui::MainWindow;

using qt_test::answer_next_modal;

// Presses a message box's button of the given role, keeping its texts.
struct BoxSeen {
    // Filled by the handler that answer_box arms, from the box's window title and text before the
    // button is pressed. A test reads these after the call that raised the box has returned, so
    // both stay empty if no box appeared.
    QString caption;
    QString text;
};
// The handler is armed before the call that opens the box and runs once that box shows. `seen` is
// captured by reference, so callers declare it as a local before that call. The button of the
// given kind must exist on the box, because its pointer is clicked without a check.
void answer_box(BoxSeen& seen, QMessageBox::StandardButton press) {
    answer_next_modal([&seen, press](QWidget* w) {
        // If the next modal is not a message box, the cast gives null and the ASSERT leaves the
        // lambda without clicking anything.
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        // Both texts are copied first, because the click closes the box.
        box->button(press)->click();
    });
}

// Sound output that only counts what the run loop hands it. WindowsSoundReachesTheOutput reads
// `samples` to see that whole buffers arrived.
class FakeOutput : public SoundOutput {
public:
    // The sample bytes are ignored, so the tests check how much sound came, never its content.
    void send(const uint8_t*, int count) override { samples += count; }
    long samples = 0;
};

// Each test gets a fresh scratch folder and builds its own machine and window inside it through
// open() or start().
class MirlaWindow : public ::testing::Test {
protected:
    test_support::ScratchFolder scratch;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<MainWindow> window;
    FakeOutput output;
    // Every request the window passes to chooseFile, kept in order so tests can check its purpose,
    // filter and filter index by position.
    std::vector<FileRequest> requests;
    // Replies to chooseFile, taken from the front. A nullopt entry, or an empty queue, acts as a
    // cancelled dialog.
    std::vector<std::optional<QString>> answers;

    // Points into a config folder that nothing here creates. The settings test creates it itself,
    // and SessionEndFlushesWithoutWritingSettings checks that the file is still absent.
    std::filesystem::path ini() const { return scratch.path / "config" / "mirla.ini"; }

    // Program folders are searched with the scratch folder first, then the shipped program folder.
    // Passing with_output false hands the window a null sound output, which
    // WithoutASoundDeviceTheSoundChoicesGo uses to check the missing-device case.
    void open(MachineKind kind = MachineKind::apf, bool with_output = true) {
        machine = make_machine();
        machine_prepare(*machine, kind);
        ui::WindowContext context;
        context.data_folder = scratch.path;
        context.settings_file = ini();
        context.program_folders = {scratch.path, MIRLA_PROGRAM_DIR};
        window = std::make_unique<MainWindow>(*machine, context, with_output ? &output : nullptr, nullptr);
        // Stands in for the file dialog: it logs the request, then answers with the next queued
        // reply.
        window->chooseFile = [this](const FileRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
    // The run loop starts only once the window is shown, so start waits up to 3000 ms, processing
    // events, until running() turns true.
    void start(MachineKind kind = MachineKind::apf) {
        open(kind);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->running(); }, 3000));
    }
    // A missing or wrongly typed widget records a failure and returns null. Callers that go on to
    // use the widget, such as the on-screen key test, assert on it first.
    template <class T = QWidget>
    T* control(const char* name) {
        auto* w = qobject_cast<T*>(window->control(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Check boxes and radio buttons are QAbstractButtons, so their captions come through the
    // second branch. Any other widget type counts as a failure and gives an empty string.
    QString text(const char* name) {
        if (auto* l = qobject_cast<QLabel*>(window->control(name))) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(window->control(name))) return b->text();
        ADD_FAILURE() << name;
        return {};
    }
    // Finds items in submenus too, such as No1 or Semi41, not only top-level popup items.
    QAction* action(const char* name) {
        QAction* a = window->menuAction(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Members are destroyed in reverse order of declaration, so `output` would go before `window`.
    // Resetting the window here first means it never outlives the sound output whose address it
    // was given.
    void TearDown() override {
        window.reset();
    }
};

// machine_from_argument matches exactly, so both the empty argument and lower-case "qlumen2" fall
// back to the APF.
TEST_F(MirlaWindow, EachMachineHasItsCaptionBaseNameAndProgram) {
    struct Case {
        const char* argument;
        const char* caption;
        const char* base;
        const char* cartridge;
    };
    const Case cases[] = {
        {"APF", "Apf Imagination Machine", "Mirla", "Basic"},
        {"", "Apf Imagination Machine", "Mirla", "Basic"},
        {"qlumen2", "Apf Imagination Machine", "Mirla", "Basic"},  // compared exactly
        {"Vendel1", "Vendel-I", "Vendel1", "Vend1"},
        {"QLumen1", "Q.Lumen I", "QLumen1", "QLumen1"},
        {"QLumen2", "Q.Lumen II", "QLumen2", "QLumen2"},
    };
    // Each case calls open() again, which replaces the previous machine and window, and all cases
    // write into the same scratch folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        open(machine_from_argument(c.argument));
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(machine_base_name(machine->kind), c.base);
        // The serial files carry the base name, and the output is created.
        EXPECT_EQ(text("Label18"), c.base);
        // The serial output file named after the base name already exists right after open(),
        // before anything is sent to it.
        EXPECT_TRUE(std::filesystem::exists(scratch.path / (std::string(c.base) + ".out")));
        EXPECT_EQ(text("Label6"), c.cartridge);
        EXPECT_EQ(window->programError(), "");
        // Every machine starts at its reset vector.
        EXPECT_EQ(machine->cpu.pc, machine->memory_image[0xFFFE] << 8 | machine->memory_image[0xFFFF]);
    }
}

// No program folders are given here, so the board's monitor file cannot be found. programError()
// reports its name even before the window is shown.
TEST_F(MirlaWindow, ABoardWithoutItsMonitorSaysSoAndRunsOn) {
    machine = make_machine();
    machine_prepare(*machine, MachineKind::vendel1);
    ui::WindowContext context;
    context.data_folder = scratch.path;
    window = std::make_unique<MainWindow>(*machine, context);
    EXPECT_EQ(window->programError(), "Vend1.s19");
    BoxSeen seen;
    // The box comes up while the window is being shown, so the answer must be armed before show().
    answer_box(seen, QMessageBox::Ok);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->running(); }, 3000));
    EXPECT_TRUE(seen.text.contains("Vend1.s19"));
}

TEST_F(MirlaWindow, ControlsCarryTheirFixedCaptions) {
    open();
    const std::pair<const char*, const char*> captions[] = {
        {"Button1", "Cont"},  {"Button2", "Power"}, {"Button3", "..."},  {"Button4", "..."},
        {"Button5", "Reset"}, {"Button6", "..."},   {"Button7", "..."},  {"Button8", "..."},
        {"Button9", "..."},   {"CheckBox3", "x2"},  {"Label2", "[ ]"},   {"Label3", "[ ]"},
        {"Label7", "00"},     {"Label24", "00"},    {"Label9", "D_A"},   {"Label10", "D_B"},
        {"Label14", "CAS"},   {"Label16", "CAR"},   {"Label17", "F/S"},  {"Label20", "I"},
        {"Label21", "O"},     {"Label22", "SER"},   {"Label23", "F12=Menu"},
        {"RadioGroup1_No", "No"}, {"RadioGroup1_Altavoz", "Altavoz"}, {"RadioGroup1_Windows", "Windows"},
    };
    // Each control's text must match exactly, including placeholders such as "..." and "[ ]".
    for (const auto& [name, caption] : captions) EXPECT_EQ(text(name), caption) << name;
    EXPECT_EQ(control<QGroupBox>("RadioGroup1")->title(), "Sonido");
    EXPECT_EQ(text("Label1"), "000:0");  // the tape counter
    EXPECT_EQ(text("Label4"), "DISCO0");
    EXPECT_EQ(text("Label5"), "DISCO1");
    EXPECT_EQ(text("Label15"), "CASSETTE");
    EXPECT_TRUE(std::filesystem::exists(scratch.path / "CASSETTE.APT"));  // created empty
    // No PC speaker port on this host.
    EXPECT_FALSE(control("RadioGroup1_Altavoz")->isVisibleTo(window.get()));
}

// These controls must all be disabled while the loop runs and all enabled again after it stops.
TEST_F(MirlaWindow, RunLoopDisablesTheControlsAndF12StopsIt) {
    start();
    const char* held[] = {"Button2", "Button3", "Button4", "Button5", "Button6", "Button7",
                          "Button8", "Button9", "CheckBox2", "CheckBox3", "RadioGroup1"};
    for (const char* name : held) EXPECT_FALSE(control(name)->isEnabled()) << name;
    EXPECT_FALSE(control("Button1")->isVisible());
    EXPECT_TRUE(control("Label23")->isVisible());
    // run.slices counts the loop's steps. Waiting for more than 100 further steps proves the loop
    // really advances, not merely that it was flagged as running.
    const uint64_t slices = machine->run.slices;
    ASSERT_TRUE(QTest::qWaitFor([&] { return machine->run.slices > slices + 100; }, 2000));

    // The stop takes effect inside keyClick itself, so running() is already false on the next
    // line.
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_FALSE(window->running());
    // Label24 shows the last host key code: 123 is 0x7B, the virtual key of F12 in the table of
    // MirlaQtKeys.
    EXPECT_EQ(text("Label24"), "123");
    for (const char* name : held) EXPECT_TRUE(control(name)->isEnabled()) << name;
    EXPECT_TRUE(control("Button1")->isVisible());
    EXPECT_FALSE(control("Label23")->isVisible());
    // After 50 ms of event processing with the loop stopped, the step count must not have moved.
    const uint64_t stopped_at = machine->run.slices;
    QTest::qWait(50);
    EXPECT_EQ(machine->run.slices, stopped_at);

    // Button1 ("Cont") is shown again once the loop stops, and clicking it restarts the loop at
    // once.
    control<QPushButton>("Button1")->click();
    EXPECT_TRUE(window->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return machine->run.slices > stopped_at + 20; }, 2000));
}

TEST_F(MirlaWindow, PopupMenuHoldsItsItemsInOrder) {
    open();
    struct Item {
        const char* name;
        const char* caption;
        bool visible;
    };
    const Item top[] = {
        {"Sonido1", "Sonido (No)", true},     {"x21", "x2", true},
        {"CartPresente1", "Cart. Presente", true}, {"R8K1", "R8-K", true},
        {"Color1", "Color", true},            {"Hardware1", "Hardware", false},
        {"Cont1", "Cont", true},              {"Reset1", "Reset", true},
        {"DiscoA1", "Disco A", true},         {"DiscoB1", "Disco B", true},
        {"Cassette1", "Cassette", true},      {"Cartucho1", "Cartucho", true},
        {"SerieI1", "Serie I", true},         {"SerieO1", "Serie O", true},
        {"Utilidades1", "Utilidades", true},  {"Info1", "Info", true},
        {"Salir1", "Terminar", true},
    };
    // The popup must hold exactly these 17 items, and the loop compares each one's name, caption
    // and visibility in this order.
    const auto actions = window->popupMenu()->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(top)));
    for (size_t i = 0; i < std::size(top); ++i) {
        SCOPED_TRACE(top[i].name);
        EXPECT_EQ(actions[static_cast<qsizetype>(i)]->objectName(), top[i].name);
        EXPECT_EQ(actions[static_cast<qsizetype>(i)]->text(), top[i].caption);
        EXPECT_EQ(actions[static_cast<qsizetype>(i)]->isVisible(), top[i].visible);
    }
    // Joins each submenu item as name=caption and marks hidden ones, so one string comparison
    // checks order, captions and visibility together.
    auto sub = [&](const char* name) {
        QStringList items;
        for (QAction* a : action(name)->menu()->actions())
            items << a->objectName() + "=" + a->text() + (a->isVisible() ? "" : " (hidden)");
        return items.join(", ");
    };
    EXPECT_EQ(sub("Sonido1"), "No1=No, Altavoz1=Altavoz (hidden), Windows1=Windows");
    // The caption carries an accented letter, hence QStringLiteral, while the object name leaves
    // that letter out.
    EXPECT_EQ(sub("Hardware1"), QStringLiteral("Semigrficos41=Semigráficos (4)"));
    EXPECT_EQ(sub("Semigrficos41"), "Semi41=Semi 4, Semi61=Semi 6");
    EXPECT_EQ(sub("Utilidades1"), "ExportarROMBasic1=Exportar ROM Basic, Exportarteclas1=Exportar teclas, "
                                  "Ilegala01=Ilegal a 0 (hidden), ListaIlegales1=Lista Ilegales (hidden)");
    // These two start checked on an APF.
    EXPECT_TRUE(action("R8K1")->isChecked());
    EXPECT_TRUE(action("Semi41")->isChecked());
}

TEST_F(MirlaWindow, WithoutASoundDeviceTheSoundChoicesGo) {
    open(MachineKind::apf, false);
    // With a null output, the Windows sound choice is hidden and the whole sound submenu and its
    // radio button are disabled.
    EXPECT_FALSE(action("Windows1")->isVisible());
    EXPECT_FALSE(action("Sonido1")->isEnabled());
    EXPECT_FALSE(control("RadioGroup1_Windows")->isEnabled());
}

TEST_F(MirlaWindow, MenuCommandsDoWhatTheySay) {
    open();
    Machine& m = *machine;

    // Menu and radio group stay in step in both directions: the menu choice checks the radio
    // button, and clicking a radio button rewrites the menu caption.
    action("Windows1")->trigger();
    EXPECT_EQ(action("Sonido1")->text(), "Sonido (Windows)");
    EXPECT_EQ(sound_mode(m), sound_card);
    EXPECT_TRUE(control<QRadioButton>("RadioGroup1_Windows")->isChecked());
    control<QRadioButton>("RadioGroup1_No")->click();
    EXPECT_EQ(action("Sonido1")->text(), "Sonido (No)");
    EXPECT_EQ(sound_mode(m), sound_off);

    // escala starts at 2 and x21 toggles it: 1 shows the 256x192 picture as is, 2 doubles it to
    // 512x384.
    EXPECT_EQ(window->settings().escala, 2);
    action("x21")->trigger();
    EXPECT_EQ(window->settings().escala, 1);
    EXPECT_FALSE(control<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_EQ(window->shownImage().size(), QSize(256, 192));
    action("x21")->trigger();
    EXPECT_EQ(window->shownImage().size(), QSize(512, 384));

    action("CartPresente1")->trigger();  // BASIC's header BB was there: now off
    EXPECT_EQ(m.memory_image[0x8000], 0x00);
    EXPECT_FALSE(control<QCheckBox>("CheckBox2")->isChecked());
    // Clicking the check box turns the cartridge back on and restores the BB header byte at 8000.
    control<QCheckBox>("CheckBox2")->click();
    EXPECT_EQ(m.memory_image[0x8000], 0xBB);
    EXPECT_TRUE(action("CartPresente1")->isChecked());

    // A known RAM byte in C000-DFFF: with R8-K on, pages C0 to DF become ROM (C123 lies in page
    // C1) and the byte reads FF; a second trigger gives RAM back, checked on page D5.
    m.memory_image[0xC123] = 0x12;
    action("R8K1")->trigger();
    EXPECT_EQ(m.page_map[0xC0], page_rom);
    EXPECT_EQ(m.page_map[0xDF], page_rom);
    EXPECT_EQ(m.memory_image[0xC123], 0xFF);
    action("R8K1")->trigger();
    EXPECT_EQ(m.page_map[0xD5], page_ram);

    // With colour off, entry 1 of the colour table must have equal red and green, both at 150.
    action("Color1")->trigger();
    EXPECT_FALSE(m.display.colour);
    const QRgb green = window->displayImage().colorTable()[1];
    EXPECT_EQ(qRed(green), qGreen(green));  // grey: (150 * 255) / 255
    EXPECT_EQ(qGreen(green), 150);

    action("Semi61")->trigger();
    EXPECT_EQ(m.display.semigraphics, Semigraphics::semi6);

    // An arbitrary PC, so the test sees Reset load the reset vector rather than keep the old
    // value.
    m.cpu.pc = 0x1234;
    action("Reset1")->trigger();
    EXPECT_EQ(m.cpu.pc, m.memory_image[0xFFFE] << 8 | m.memory_image[0xFFFF]);
}

TEST_F(MirlaWindow, BoardsLeaveTheirMemoryAloneOnR8K) {
    open(MachineKind::qlumen2);
    // On a Q.Lumen II the R8-K item is disabled, and the page map is copied whole to check that
    // triggering it changes nothing.
    EXPECT_FALSE(action("R8K1")->isEnabled());
    const auto map = machine->page_map;
    action("R8K1")->trigger();
    EXPECT_EQ(machine->page_map, map);
}

// Sending the context menu event runs the popup's own event loop until it closes, so the nested
// timers fire while the menu is open: the first reads the step count at 100 ms, the second reads
// it again 100 ms later and closes the menu. Equal counts show the loop was held.
TEST_F(MirlaWindow, RightClickOpensTheMenuAndHoldsTheRunLoop) {
    start();
    uint64_t during = 0, after_open = 0;
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(window->popupMenu()->isVisible());
        during = machine->run.slices;
        QTimer::singleShot(100, [&] {
            after_open = machine->run.slices;
            window->popupMenu()->close();
        });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window.get(), &event);
    EXPECT_EQ(after_open, during);
    // After the menu closes, the speed shown is back at 60 because its measurement starts over.
    EXPECT_EQ(machine->run.speed_fps, 60);  // the measurement restarted
    const uint64_t closed = machine->run.slices;
    // The loop must move on again after the menu has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return machine->run.slices > closed + 20; }, 2000));
}

TEST_F(MirlaWindow, FileButtonsAskWithTheirFiltersAndTakeTheChoice) {
    open();
    const auto disk = (scratch.path / "JUEGO.APD").string();
    const auto tape = (scratch.path / "nueva.apw").string();
    const auto in = (scratch.path / "datos.inp").string();
    const auto out = (scratch.path / "salida.out").string();
    // The input file must already exist and hold data, so that serial input reports bytes
    // available and Label19 turns green.
    ASSERT_TRUE(common::write_file_atomic(in, "AB"));
    // Taken in click order: a disk for drive A, a cancel for drive B, then tape, serial input and
    // serial output.
    answers = {QString::fromStdString(disk), std::nullopt, QString::fromStdString(tape),
               QString::fromStdString(in), QString::fromStdString(out)};
    control<QPushButton>("Button3")->click();
    control<QPushButton>("Button4")->click();  // cancelled: nothing changes
    control<QPushButton>("Button7")->click();
    control<QPushButton>("Button8")->click();
    control<QPushButton>("Button9")->click();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].purpose, FilePurpose::drive_a);
    // Filters are description|pattern pairs joined by "|".
    EXPECT_EQ(requests[0].filter, QStringLiteral("Imágenes de disquete (*.apd)|*.APD"));
    EXPECT_EQ(requests[1].purpose, FilePurpose::drive_b);
    EXPECT_EQ(requests[2].filter,
              QStringLiteral("Imágenes cassette interpretadas (*.apt)|*.APT|Imágenes de cassette binarias (*.apb)|*.APB|"
                             "Imágenes de cassette de audio (*.apw)|*.APW"));
    // Index 1 because the current tape is the default CASSETTE.APT and .apt is the first of the
    // three formats. Once the .apw is chosen, the menu asks with index 3.
    EXPECT_EQ(requests[2].filter_index, 1);
    EXPECT_EQ(requests[3].filter, QStringLiteral("Ficheros de entrada (*.inp)|*.INP|Todos los ficheros|*.*"));
    EXPECT_EQ(requests[4].filter, QStringLiteral("Ficheros de salida (*.out)|*.OUT|Todos los ficheros|*.*"));

    EXPECT_EQ(window->settings().fdisco0, disk);
    EXPECT_EQ(disk_file(*machine, 0), disk);
    // Labels show the file name without folder or extension; drive B keeps its default because its
    // request was cancelled.
    EXPECT_EQ(text("Label4"), "JUEGO");
    EXPECT_EQ(text("Label5"), "DISCO1");
    EXPECT_EQ(window->settings().fcinta, tape);
    EXPECT_EQ(cassette_file(*machine), tape);
    EXPECT_EQ(cassette_format(*machine), TapeFormat::apw);
    // Choosing a tape file that did not exist creates it.
    EXPECT_TRUE(std::filesystem::exists(tape));
    EXPECT_EQ(text("Label15"), "nueva");
    EXPECT_EQ(text("Label19"), "datos");
    EXPECT_TRUE(serial_input_available(*machine));
    EXPECT_EQ(control("Label19")->styleSheet(), "color: green");
    EXPECT_EQ(text("Label18"), "salida");
    EXPECT_EQ(serial_output_file(*machine), out);

    // The tape's filter index follows the current format; the menu asks as
    // the button does.
    action("Cassette1")->trigger();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[5].filter_index, 3);
    EXPECT_EQ(requests[5].purpose, FilePurpose::tape);
    // The queue is now empty, so each of these five items is cancelled and only logs its request:
    // 6 drive A, 7 drive B, 8 program, 9 serial input, 10 serial output.
    for (const char* item : {"DiscoA1", "DiscoB1", "Cartucho1", "SerieI1", "SerieO1"}) action(item)->trigger();
    ASSERT_EQ(requests.size(), 11u);
    EXPECT_EQ(requests[6].purpose, FilePurpose::drive_a);
    EXPECT_EQ(requests[8].purpose, FilePurpose::program);
    EXPECT_EQ(requests[8].filter, QStringLiteral("Imágenes de memoria (*.s19)|*.S19"));
    EXPECT_EQ(requests[10].purpose, FilePurpose::serial_output);
}

TEST_F(MirlaWindow, CartridgeLoadsS19ReportingEachBadChecksum) {
    open();
    Machine& m = *machine;
    action("CartPresente1")->trigger();  // off: 8000 holds 00
    // A record at 8000 starting with BB, then a line whose checksum is off.
    const std::string program = "S1058000BB01BE\nS1050010AABB00\nS9030000FC\n";
    const auto file = scratch.path / "juego.s19";
    ASSERT_TRUE(common::write_file_atomic(file.string(), program));
    answers = {QString::fromStdString(file.string())};
    BoxSeen seen;
    answer_box(seen, QMessageBox::Ok);
    // Button6 asks for a file and loads it; the box names the bad sum, yet both records reach
    // memory.
    control<QPushButton>("Button6")->click();
    EXPECT_EQ(seen.text, "error en la suma");
    EXPECT_EQ(m.memory_image[0x8001], 0x01);
    EXPECT_EQ(m.memory_image[0x0010], 0xAA);  // loaded all the same
    EXPECT_EQ(text("Label6"), "juego");
    // The check box follows the BB header byte that the file put at 8000.
    EXPECT_TRUE(control<QCheckBox>("CheckBox2")->isChecked());

    // A file that cannot be read: an input/output error, memory untouched.
    answers = {QString::fromStdString((scratch.path / "falta.s19").string())};
    BoxSeen missing;
    answer_box(missing, QMessageBox::Ok);
    action("Cartucho1")->trigger();
    EXPECT_TRUE(missing.text.contains("falta.s19"));
    EXPECT_EQ(text("Label6"), "juego");
}

TEST_F(MirlaWindow, ExportsWriteTheirFilesAndReportFailures) {
    open();
    Machine& m = *machine;
    // The export writes basic.s19 into the data folder. Loading it into a fresh APF must give no
    // checksum errors, put the image's first 0x1000 bytes at 6800, and put everything from offset
    // 0x1800 at 8000.
    action("ExportarROMBasic1")->trigger();
    auto fresh = make_machine();
    machine_prepare(*fresh, MachineKind::apf);
    const auto load = s19_load_file(*fresh, (scratch.path / "basic.s19").string());
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->checksum_lines.empty());
    const auto& basic = trivo::firmware::basic_image;
    EXPECT_TRUE(std::equal(basic.begin(), basic.begin() + 0x1000, fresh->memory_image.begin() + 0x6800));
    EXPECT_TRUE(std::equal(basic.begin() + 0x1800, basic.end(), fresh->memory_image.begin() + 0x8000));

    action("Exportarteclas1")->trigger();
    KeyMap read;
    // The read map is prefilled with no_key, so entries the file leaves out still compare equal to
    // the window's map.
    read.fill(no_key);
    ASSERT_TRUE(key_map_read_file(scratch.path / "Mirla.kys", read));
    EXPECT_EQ(read, window->keyMap());

    // An undefined opcode shows its label and the two menu items; the list
    // writes the counts and clears them.
    m.memory_image[0x0300] = 0x03;
    m.cpu.pc = 0x0300;
    cpu_step(m);
    window->hostKeyDown(0x41);  // any update of the labels
    EXPECT_TRUE(control("Label11")->isVisibleTo(window.get()));
    EXPECT_EQ(text("Label11"), "0300: 03");
    EXPECT_TRUE(action("ListaIlegales1")->isVisible());
    action("ListaIlegales1")->trigger();
    const auto list = common::read_file((scratch.path / "inst_ill.txt").string(), 1 << 16);
    ASSERT_TRUE(list);
    const std::string listed(list->begin(), list->end());
    // The list gives each opcode's count; here 03 has been met once.
    EXPECT_NE(listed.find("03     1"), std::string::npos);
    EXPECT_FALSE(action("Ilegala01")->isVisible());
    EXPECT_FALSE(control("Label11")->isVisibleTo(window.get()));

    // A folder where the export goes: the write fails, is reported, and
    // leaves the folder as it was.
    std::filesystem::remove(scratch.path / "basic.s19");
    std::filesystem::create_directory(scratch.path / "basic.s19");
    BoxSeen seen;
    answer_box(seen, QMessageBox::Ok);
    action("ExportarROMBasic1")->trigger();
    EXPECT_TRUE(seen.text.contains("basic.s19"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path / "basic.s19"));
}

// Settings in the file are applied at start: escala 1 gives the 1x picture, sonido 2 gives
// sound-card mode, an .APB tape selects that format, and xpos/ypos place the window at 30,40.
TEST_F(MirlaWindow, SettingsAreReadAtStartAndWrittenOnlyAtPowerOff) {
    std::filesystem::create_directories(ini().parent_path());
    const std::string before =
        "[Forma]\nxpos=30\nypos=40\n[Ficheros]\nfcinta=cinta.APB\n[Aspecto]\nescala=1\nnumkp=2\nsonido=2\n";
    ASSERT_TRUE(common::write_file_atomic(ini().string(), before));
    start();
    EXPECT_EQ(window->settings().escala, 1);
    EXPECT_EQ(window->shownImage().size(), QSize(256, 192));
    EXPECT_EQ(sound_mode(*machine), sound_card);
    EXPECT_EQ(action("Sonido1")->text(), "Sonido (Windows)");
    EXPECT_EQ(cassette_format(*machine), TapeFormat::apb);
    EXPECT_EQ(text("Label15"), "cinta");
    EXPECT_EQ(window->pos(), QPoint(30, 40));

    // Closing the window any other way is refused.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    // Power, then Cancel: nothing happens.
    BoxSeen cancelled;
    answer_box(cancelled, QMessageBox::Cancel);
    // Terminar asks under the caption "Power". Cancel keeps the emulator running and leaves the
    // settings file unchanged, byte for byte.
    action("Salir1")->trigger();
    EXPECT_EQ(cancelled.caption, "Power");
    EXPECT_EQ(cancelled.text, QStringLiteral("¿Abandonar Emulador?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->running());
    auto text_of = [&] {
        const auto bytes = common::read_file(ini().string(), 1 << 16);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    EXPECT_EQ(text_of(), before);

    // x21 toggles escala back to 2 and F12 stops the loop before Power is pressed; the saved file
    // must then hold escala 2.
    action("x21")->trigger();
    QTest::keyClick(window.get(), Qt::Key_F12);
    bool powered_off = false;
    // Connected before the click, because poweredOff is emitted during the click itself.
    QObject::connect(window.get(), &MainWindow::poweredOff, [&] { powered_off = true; });
    BoxSeen ok;
    answer_box(ok, QMessageBox::Ok);
    control<QPushButton>("Button2")->click();
    EXPECT_TRUE(powered_off);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->running());
    common::Profile p;
    ASSERT_EQ(common::profile_load(ini().string(), p), common::ProfileStatus::loaded);
    EXPECT_EQ(common::profile_get(p, "Aspecto", "escala"), "2");
    EXPECT_EQ(common::profile_get(p, "Aspecto", "numkp"), "0");
    EXPECT_EQ(common::profile_get(p, "Aspecto", "sonido"), "2");
    // The relative tape name is saved resolved against the data folder, and drive A's default
    // DISCO0.APD is saved even though the file never named it.
    EXPECT_EQ(common::profile_get(p, "Ficheros", "fcinta"), (scratch.path / "cinta.APB").string());
    EXPECT_EQ(common::profile_get(p, "Ficheros", "fdisco0"), (scratch.path / "DISCO0.APD").string());
    EXPECT_TRUE(common::profile_get(p, "Forma", "xpos"));
    EXPECT_TRUE(common::profile_get(p, "Forma", "ypos"));
}

TEST_F(MirlaWindow, HostKeysGoThroughTheKeyMap) {
    // Lines are "host code,machine code"; the first line is not a mapping. Host 65 (A) maps to 12,
    // and keys the file leaves out keep their built-in codes.
    ASSERT_TRUE(common::write_file_atomic((scratch.path / "Mirla.kys").string(),
                                          "Cualquier texto\n65,12\n0,5\nB,6\n"));
    start();
    Machine& m = *machine;
    EXPECT_EQ(window->keyMap()[65], 12);   // the file's line
    EXPECT_EQ(window->keyMap()[0x5A], 1);  // Z stays built in
    QTest::keyPress(window.get(), Qt::Key_A);
    // Key matrix bits are active low: a pressed key clears its bit, and releasing it puts the byte
    // back to FF. Label24 shows the host code and Label7 the machine code.
    EXPECT_EQ(m.key_matrix[key_matrix_index(12)] & (1 << key_matrix_bit(12)), 0);
    EXPECT_EQ(text("Label24"), "65");
    EXPECT_EQ(text("Label7"), "12");
    QTest::keyRelease(window.get(), Qt::Key_A);
    EXPECT_EQ(m.key_matrix[key_matrix_index(12)], 0xFF);

    // The first hand controller on the numeric pad, whatever Num Lock says.
    QTest::keyPress(window.get(), Qt::Key_Up, Qt::KeypadModifier);  // pad 8
    // A keypad Up arrives as virtual key 0x68, numeric pad 8, which the window turns into machine
    // key 179.
    EXPECT_EQ(m.last_key, 179);
    EXPECT_EQ(m.key_matrix[key_matrix_index(179)] & (1 << key_matrix_bit(179)), 0);
    // Held keys go when the run loop stops.
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(m.key_matrix[key_matrix_index(179)], 0xFF);
}

TEST_F(MirlaWindow, OnScreenKeysPressWhileTheMouseHoldsThem) {
    start();
    Machine& m = *machine;
    // On-screen keys are named by their machine code, so Key4 is machine key 4 and reaches the
    // matrix as byte 0 bit 4 (0x10).
    auto* key = control<QPushButton>("Key4");  // "A": keyboard byte 0, bit 4
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text(), "A");
    QTest::mousePress(key, Qt::LeftButton);
    EXPECT_EQ(m.key_matrix[0] & 0x10, 0);
    EXPECT_FALSE(key->styleSheet().isEmpty());  // coloured while down
    QTest::mouseRelease(key, Qt::LeftButton);
    EXPECT_EQ(m.key_matrix[0], 0xFF);
    EXPECT_TRUE(key->styleSheet().isEmpty());

    // The deck's play button toggles on the press.
    auto* play = control<QPushButton>("Key240");
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(cassette_button_down(m, 240));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(cassette_button_down(m, 240));
}

// Shifted symbols give their base key's code (Exclam gives 0x31, the 1 key), and Colon shares 0xBA
// with Semicolon. With the keypad modifier, navigation keys map to the pad's digit codes (End
// gives 0x61, like pad 1). Keys with no mapping give 0.
TEST(MirlaQtKeys, QtKeysBecomeVirtualKeyCodes) {
    struct Case {
        int key;
        bool keypad;
        int vk;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 0x41},       {Qt::Key_Z, false, 0x5A},      {Qt::Key_0, false, 0x30},
        {Qt::Key_Exclam, false, 0x31},  {Qt::Key_F1, false, 0x70},     {Qt::Key_F12, false, 0x7B},
        {Qt::Key_Return, false, 0x0D},  {Qt::Key_Enter, true, 0x0D},   {Qt::Key_Space, false, 0x20},
        {Qt::Key_Backspace, false, 0x08}, {Qt::Key_Escape, false, 0x1B}, {Qt::Key_Shift, false, 0x10},
        {Qt::Key_Control, false, 0x11}, {Qt::Key_Alt, false, 0x12},    {Qt::Key_CapsLock, false, 0x14},
        {Qt::Key_Comma, false, 0xBC},   {Qt::Key_Period, false, 0xBE}, {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Colon, false, 0xBA}, {Qt::Key_Apostrophe, false, 0xDE},
        {Qt::Key_BracketLeft, false, 0xDB}, {Qt::Key_Backslash, false, 0xDC}, {Qt::Key_Slash, false, 0xBF},
        {Qt::Key_QuoteLeft, false, 0xC0}, {Qt::Key_Up, false, 0x26},   {Qt::Key_Delete, false, 0x2E},
        {Qt::Key_Home, false, 0x24},    {Qt::Key_PageDown, false, 0x22}, {Qt::Key_Insert, false, 0x2D},
        // The numeric pad: Num Lock on in every case.
        {Qt::Key_1, true, 0x61},        {Qt::Key_End, true, 0x61},     {Qt::Key_Up, true, 0x68},
        {Qt::Key_Clear, true, 0x65},    {Qt::Key_Insert, true, 0x60},  {Qt::Key_Delete, true, 0x6E},
        {Qt::Key_Period, true, 0x6E},   {Qt::Key_Asterisk, true, 0x6A}, {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Minus, true, 0x6D},    {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Adiaeresis, false, 0}, {Qt::Key_VolumeUp, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The event carries no native scan codes, so virtual_key works from the key and the keypad
        // modifier alone.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.keypad ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(ui::virtual_key(event), c.vk);
    }
}

// The info box's caption can differ from the window title (the APF's reads "AFP"), and its folder
// label must contain the data folder.
TEST_F(MirlaWindow, InfoBoxNamesTheMachineAndCloses) {
    struct Case {
        MachineKind kind;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {MachineKind::apf, "AFP Imagination Machine", "Emulador de APF Imagination Machine"},
        {MachineKind::vendel1, "Vendel - I", "Emulador de Vendel - I"},
        {MachineKind::qlumen1, "Q.Lumen I", "Emulador de Q. Lumen I"},
        {MachineKind::qlumen2, "Q.Lumen II", "Emulador de Q. Lumen II"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        open(c.kind);
        window->show();
        QString caption, shown, folder;
        bool closed_by_button = false;
        answer_next_modal([&](QWidget* w) {
            caption = w->windowTitle();
            shown = w->findChild<QLabel*>("InfoText")->text();
            folder = w->findChild<QLabel*>("InfoFolder")->text();
            auto* close = w->findChild<QPushButton*>("InfoClose");
            EXPECT_EQ(close->text(), "Cont.");
            close->click();
            // Set only if the "Cont." click actually hid the dialog.
            closed_by_button = !w->isVisible();
        });
        action("Info1")->trigger();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(shown, c.text);
        EXPECT_TRUE(folder.contains(QString::fromStdString(scratch.path.string())));
        EXPECT_TRUE(closed_by_button);
    }
}

TEST_F(MirlaWindow, WindowsSoundReachesTheOutput) {
    start();
    Machine& m = *machine;
    action("Windows1")->trigger();
    // A loop in the RAM at 7800 that flips the speaker bit (PIA1 register
    // 3, bit 3) as fast as it can.
    const uint8_t loop[] = {0x86, 0x08, 0xB7, 0x20, 0x03, 0x4F, 0xB7, 0x20, 0x03, 0x20, 0xF5};
    // The loop at 7800: ldaa #8, staa 2003, clra, staa 2003, bra F5. The branch ends at 780B, and
    // 780B minus 11 brings it back to 7800.
    std::copy(std::begin(loop), std::end(loop), m.memory_image.begin() + 0x7800);
    m.cpu.pc = 0x7800;
    m.cpu.cw |= cw_i;
    // Waits up to 3 s for at least two full buffers. The total being a multiple of
    // sound_buffer_samples shows that only whole buffers are sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.samples >= 2 * sound_buffer_samples; }, 3000));
    EXPECT_EQ(output.samples % sound_buffer_samples, 0);

    // "No" sends nothing more.
    action("No1")->trigger();
    // The count is snapshotted after "No", then 300 ms of running must add nothing.
    const long sent = output.samples;
    QTest::qWait(300);
    EXPECT_EQ(output.samples, sent);
}

TEST_F(MirlaWindow, SessionEndFlushesWithoutWritingSettings) {
    start();
    // sessionEnd hides the window but must not create the settings file, unlike Power with Ok.
    window->sessionEnd();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

}  // namespace
