// The settings dialogs driven through the main window's menu commands, on a
// running machine with a configuration file of its own: what OK writes and
// applies, that Cancel leaves file and settings alone, and the controls'
// rules.
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ui/config_dialogs.h"
#include "app/ui/keyboard_dialogs.h"
#include "host/ui/keyboard_picture.h"
#include "machine/commands.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

// A configuration file with a comment and a few keys in every section, so a
// writer that touches a section it does not own shows up.
constexpr const char* config_fixture =
    "; kept as the user wrote it\r\n"
    "[MEMORY]\r\nenhancedflag=0\r\nexpandertype=0\r\ncarttype=1\r\nenableromhacksflag=1\r\n"
    "[PRINTER]\r\nwidth=132\r\nprintnulls=0\r\n"
    "[KEYBOARD]\r\nemulatedflag=0\r\n"
    "[VIDEO]\r\nwindowscaling=2\r\n"
    "[COLOR]\r\n; the built-in palette\r\n"
    "[SOUND]\r\nclickerflag=1\r\nclickervolpct=50\r\n"
    "[FILES]\r\nscript=demo.txt\r\n"
    "[LOADBINARY]\r\nbloadaddr=45056\r\n"
    "[CSAVEM]\r\ncsavstart=45056\r\n"
    "[SPEED]\r\ncpuspeedopt=0\r\nclickerflag=1\r\n"
    "[EMUKEYBOARD]\r\nK7F=\r\n";

// The file split into its sections' texts ("" holds what precedes the first).
std::map<std::string, std::string> sections_of(const std::string& text) {
    // Lines keep their own line ends. A line starting with '[' opens a section named by the text
    // up to ']', and the header line belongs to its own section. For example,
    // "[SOUND]\r\nclickerflag=1\r\n" is stored whole under "SOUND". Lines before the first header
    // go under "", and a last line with no newline is still added.
    std::map<std::string, std::string> sections;
    std::string current;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] == '[') current = line.substr(1, line.find(']') - 1);
        sections[current] += line;
        at = end;
    }
    return sections;
}

// The value of key in a section's text, or "" when missing.
std::string key_in(const std::string& section, const std::string& key) {
    // A newline is put before both the key and the section, so a key on the section's first line
    // matches the same way as any other and partial key names never match. With at found in the
    // prefixed text, the value starts at at + head.size() - 1 in the unprefixed text. It ends at
    // the first \r or \n, or at the end of the text.
    const std::string head = "\n" + key + "=";
    const size_t at = ("\n" + section).find(head);
    if (at == std::string::npos) return {};
    const size_t begin = at + head.size() - 1;
    return section.substr(begin, section.find_first_of("\r\n", begin) - begin);
}

template <class T>
T* with_text(QWidget& parent, const QString& text) {
    // Returns the first child of type T whose text matches exactly. When none does, it records a
    // non-fatal failure and returns nullptr, which is why EXPECT_TRUE(with_text<QLabel>(...))
    // works as a presence check.
    for (T* w : parent.findChildren<T*>()) {
        if (w->text() == text) return w;
    }
    ADD_FAILURE() << "no control reads \"" << text.toStdString() << "\"";
    return nullptr;
}

template <class T>
T* named(QWidget& parent, const char* name) {
    // Finds a child by its object name. A missing name records a non-fatal failure and returns
    // nullptr.
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) ADD_FAILURE() << "no control named " << name;
    return w;
}

void press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    // Clicks the standard button of the dialog's first button box. The dialog must have one with
    // that button.
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

class DialogTest : public WindowTest {
protected:
    void SetUp() override {
        // Binary mode keeps the fixture's \r\n line ends. The comparisons below work byte for byte
        // against them.
        std::ofstream(scratch.path / "foo.ini", std::ios::binary) << config_fixture;
        start_window();
        // The window must be using this scratch file, or writes would go elsewhere and every file
        // check would pass vacuously.
        ASSERT_EQ(std::filesystem::path(machine->config_path), scratch.path / "foo.ini");
    }
    std::string config_text() const {
        std::ifstream in(scratch.path / "foo.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs a menu command whose dialog act works on while it is open; a
    // dialog act leaves open is closed (cancelled) afterwards.
    void run_dialog(int command, const std::function<void(QDialog&)>& act) {
        bool seen = false;
        // The answer handler runs on the next modal widget, so act works on the dialog while its
        // exec loop is running.
        answer_next_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            act(*dialog);
        });
        window->runCommand(command);
        // Fails the test if the command never opened a modal dialog.
        EXPECT_TRUE(seen);
    }
    // The text of the message box that opens while act runs.
    std::string message_during(const std::function<void()>& act, std::string* caption = nullptr) {
        std::string text;
        // Catches the next modal widget as a message box and keeps its text and, if asked, its
        // caption.
        answer_next_modal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text().toStdString();
            if (caption != nullptr) *caption = box->windowTitle().toStdString();
        });
        act();
        return text;
    }
    // After OK: the sections named changed as the test says, every other
    // section is byte for byte what it was.
    void expect_only_sections_changed(const std::string& before, const std::set<std::string>& own) {
        // Each section is compared as a whole. A section the writer does not own must survive byte
        // for byte, comment lines included.
        auto old_sections = sections_of(before);
        auto new_sections = sections_of(config_text());
        for (const auto& [name, text] : old_sections) {
            if (own.count(name) != 0) continue;
            SCOPED_TRACE(name);
            // The operator[] lookup turns a section that vanished into an empty text, so a removed
            // section fails this comparison too.
            EXPECT_EQ(new_sections[name], text);
        }
        for (const auto& [name, text] : new_sections) {
            // A section that did not exist before may appear only if it is one of those the dialog
            // owns.
            if (old_sections.count(name) == 0) {
                EXPECT_EQ(own.count(name), 1u) << "new section " << name;
            }
        }
    }
};

// ---------------------------------------------------------------- Cancel

TEST_F(DialogTest, CancelInEveryDialogWritesNothingAndChangesNoSetting) {
    // The file text and all settings are taken before any dialog opens. Each cancelled dialog must
    // leave both exactly as they were.
    const std::string file_before = config_text();
    const Settings settings_before = machine->settings;
    const int commands[] = {command_memory,        command_cartridge, command_serial_printer,
                            command_video_colors,  command_sound,     command_system_timing,
                            command_load_binary,   command_csavem};
    for (const int command : commands) {
        SCOPED_TRACE(command);
        run_dialog(command, [&](QDialog& d) {
            // Change whatever there is to change: every check box, the last
            // radio button, the first swatch through the colour chooser.
            for (QCheckBox* c : d.findChildren<QCheckBox*>()) c->click();
            const auto radios = d.findChildren<QRadioButton*>();
            if (!radios.isEmpty()) radios.last()->click();
            // Only the Colors dialog has swatches. Its colour chooser is answered with (1, 2, 3)
            // before the first swatch is clicked.
            if (auto* colors = qobject_cast<ui::ColorsDialog*>(&d)) {
                answer_next_modal([](QWidget* w) {
                    auto* chooser = qobject_cast<QColorDialog*>(w);
                    ASSERT_NE(chooser, nullptr);
                    chooser->setCurrentColor(QColor(1, 2, 3));
                    chooser->accept();
                });
                colors->swatch(0)->click();
            }
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                // Read-only fields are left alone. Every editable field gets "$0000", which
                // differs from the defaults these dialogs show.
                if (!e->isReadOnly()) e->setText(QStringLiteral("$0000"));
            }
            press(d, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(config_text(), file_before);
        EXPECT_TRUE(machine->settings == settings_before);
    }
}

// ---------------------------------------------------------------- Memory

TEST_F(DialogTest, MemoryOkWritesItsKeysAndHardResetsAfterClosingEvenUnchanged) {
    QSignalSpy spy(window.get(), &ui::MainWindow::commandRun);
    // Runs once unchanged and once changed, because OK must write and hard reset even when nothing
    // was altered.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        const std::string before = config_text();
        // A marker byte in RAM. A hard reset clears it, which is how the reset is detected.
        machine->memory_image[0x3000] = 0x5A;
        spy.clear();
        run_dialog(command_memory, [&](QDialog& d) {
            if (change) {
                with_text<QRadioButton>(d, "Emulator Enhanced $0400-1FFF, $C000-DFFF")->click();
                with_text<QCheckBox>(d, "Make ROM writeable")->click();
            }
            press(d, QDialogButtonBox::Ok);
        });
        // The reset is posted: it runs once the dialog has closed.
        EXPECT_EQ(machine->memory_image[0x3000], 0x5A);
        // Waits until the window has emitted commandRun for the hard reset; the spy holds every
        // command run since it was cleared.
        ASSERT_TRUE(wait_for([&] {
            for (const auto& call : spy) {
                if (call.at(0).toInt() == command_hard_reset) return true;
            }
            return false;
        }));
        // The marker has been cleared, so the reset really ran.
        EXPECT_EQ(machine->memory_image[0x3000], 0);
        expect_only_sections_changed(before, {"MEMORY"});
        const std::string memory = sections_of(config_text())["MEMORY"];
        EXPECT_EQ(key_in(memory, "enhancedflag"), change ? "1" : "0");
        EXPECT_EQ(key_in(memory, "writeROMflag"), change ? "1" : "0");
        // ROMfilename is absent from the fixture, so finding it here means OK writes every Memory
        // key.
        EXPECT_EQ(key_in(memory, "ROMfilename"), "NECTREK.BIN");
        // The cartridge keys are the Cartridge dialog's.
        EXPECT_EQ(key_in(memory, "carttype"), "1");
        EXPECT_EQ(machine->settings.enhancedflag, change ? 1 : 0);
    }
}

TEST_F(DialogTest, MemoryControlsFollowTheLayoutAndTheSources) {
    run_dialog(command_memory, [&](QDialog& d) {
        auto* normal = with_text<QRadioButton>(d, "Normal (as sold in stores) A000-BFFF");
        auto* enhanced = with_text<QRadioButton>(d, "Emulator Enhanced $0400-1FFF, $C000-DFFF");
        auto* expander = with_text<QRadioButton>(d, "+ 8K RAM Expansion (As sold in stores) C000-DFFF");
        auto* none = with_text<QRadioButton>(d, "No RAM expamder");
        auto* writeable = with_text<QCheckBox>(d, "Make ROM writeable");
        struct Case {
            QRadioButton* click;
            bool expander_on, writeable_on;
        };
        // Each click sets the layout, and the expander pair and the writeable box must follow it.
        // Enhanced disables the expander choices and enables the writable ROM, and normal does the
        // reverse.
        for (const Case& c : {Case{enhanced, false, true}, Case{normal, true, false}}) {
            c.click->click();
            EXPECT_EQ(expander->isEnabled(), c.expander_on);
            EXPECT_EQ(none->isEnabled(), c.expander_on);
            EXPECT_EQ(writeable->isEnabled(), c.writeable_on);
        }
        auto* rom_name = named<QLineEdit>(d, "ROMfilename");
        EXPECT_EQ(rom_name->text(), QStringLiteral("NECTREK.BIN"));
        // The ROM name field stays disabled until the "from file" source is chosen. The character
        // file field stays disabled while only the ROM source changes.
        EXPECT_FALSE(rom_name->isEnabled());
        with_text<QRadioButton>(d, "Load OS ROM (up to 8K) from file")->click();
        EXPECT_TRUE(rom_name->isEnabled());
        EXPECT_FALSE(named<QLineEdit>(d, "CHARXfilename")->isEnabled());
        EXPECT_TRUE(with_text<QLabel>(d, "NOTE:  Clicking \"OK\" will hard reset the emulator."));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Memory"));
        press(d, QDialogButtonBox::Cancel);
    });
}

// ---------------------------------------------------------------- Cartridge

TEST_F(DialogTest, CartridgeOkLoadsTheChosenGameWithoutAReset) {
    const std::vector<uint8_t> game = {0xBB, 0x01, 0x02, 0x03, 0xCA, 0xFE};
    const std::filesystem::path game_path = scratch.path / "game.bin";
    // Six bytes of game image written to the scratch folder. After OK they must appear in memory
    // at $8000.
    std::ofstream(game_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    const std::string before = config_text();
    QSignalSpy spy(window.get(), &ui::MainWindow::commandRun);
    // A marker that only a reset would clear.
    machine->memory_image[0x3000] = 0x5A;
    run_dialog(command_cartridge, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Cartridge"));
        with_text<QRadioButton>(d, "Load game cartridge ROM from file")->click();
        // Browse asks through a file dialog; its answer lands in the field.
        answer_next_modal([&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->nameFilters().size(), 2);
            files->selectFile(QString::fromStdString(game_path.string()));
            QMetaObject::invokeMethod(files, "accept");
        });
        // Several Browse buttons exist. The loop keeps the last enabled one, which the choice of
        // game file has left enabled.
        QPushButton* browse = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Browse") && b->isEnabled()) browse = b;
        }
        ASSERT_NE(browse, nullptr);
        browse->click();
        EXPECT_EQ(named<QLineEdit>(d, "GAMEfilename")->text().toStdString(), game_path.string());
        press(d, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(std::equal(game.begin(), game.end(), machine->memory_image.begin() + 0x8000));
    // Gives a posted reset 50 ms to arrive. None may come, and the marker must survive.
    QTest::qWait(50);
    for (const auto& call : spy) EXPECT_NE(call.at(0).toInt(), command_hard_reset);
    EXPECT_EQ(machine->memory_image[0x3000], 0x5A);  // no reset cleared RAM
    expect_only_sections_changed(before, {"MEMORY"});
    const std::string memory = sections_of(config_text())["MEMORY"];
    // A game file from disk is stored as carttype 3, where the fixture held 1.
    EXPECT_EQ(key_in(memory, "carttype"), "3");
    EXPECT_EQ(key_in(memory, "GAMEfilename"), game_path.string());
    EXPECT_EQ(key_in(memory, "enhancedflag"), "0");
    // The fixture never had ROMfilename, so an empty value shows that the Cartridge dialog does
    // not write the Memory dialog's keys.
    EXPECT_EQ(key_in(memory, "ROMfilename"), "");  // a Memory key: not written here
}

TEST_F(DialogTest, CartridgeEnablesOnlyTheControlsOfTheChoice) {
    run_dialog(command_cartridge, [&](QDialog& d) {
        struct Case {
            const char* choice;
            bool hacks;
            const char* file;  // the one name field enabled, or none
        };
        // Only built-in BASIC enables the fast I/O hack box. Each "from file" choice enables
        // exactly its own name field and disables the other two.
        constexpr Case cases[] = {
            {"No cartridge ROM", false, nullptr},
            {"Use built-in BASIC ROM", true, nullptr},
            {"Load BASIC ROM from file", false, "BASICfilename"},
            {"Load game cartridge ROM from file", false, "GAMEfilename"},
            {"Load from S19 file", false, "S19filename"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.choice);
            with_text<QRadioButton>(d, c.choice)->click();
            EXPECT_EQ(with_text<QCheckBox>(d, "Enable ROM hack fast I/O")->isEnabled(), c.hacks);
            for (const char* f : {"BASICfilename", "GAMEfilename", "S19filename"}) {
                // A field is expected enabled only when the case names it, so a null name expects
                // all three disabled.
                EXPECT_EQ(named<QLineEdit>(d, f)->isEnabled(), c.file != nullptr && std::string(c.file) == f) << f;
            }
        }
        press(d, QDialogButtonBox::Cancel);
    });
}

// ---------------------------------------------------------------- Printer

TEST(PrinterWidth, TextBecomesAWidthBetween2And65535) {
    // Text that is empty, not a number, or below 2 becomes 32. From 2 upward the value is kept,
    // and anything above 65535, however long, becomes 65535.
    const std::pair<const char*, int> cases[] = {
        {"1", 32}, {"0", 32}, {"", 32}, {"abc", 32}, {"-5", 32}, {"2", 2},
        {"80", 80}, {"65535", 65535}, {"70000", 65535}, {"99999999999", 65535},
    };
    for (const auto& [text, width] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ui::printer_width_from_text(QString::fromLatin1(text)), width);
    }
}

TEST_F(DialogTest, PrinterOkWritesOnlyPrinterAndTheWidthFieldFollowsTheRadio) {
    const std::string before = config_text();
    run_dialog(command_serial_printer, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Serial Printer"));
        auto* width = named<QLineEdit>(d, "width");
        // The width field is enabled only while the fixed-width radio is chosen.
        EXPECT_FALSE(width->isEnabled());
        with_text<QRadioButton>(d, "Fixed width at ")->click();
        EXPECT_TRUE(width->isEnabled());
        // 70000 is beyond the limit, so OK stores 65535 in both the file and the settings.
        width->setText(QStringLiteral("70000"));
        with_text<QCheckBox>(d, "Allow printing of nulls")->click();
        press(d, QDialogButtonBox::Ok);
    });
    expect_only_sections_changed(before, {"PRINTER"});
    const std::string printer = sections_of(config_text())["PRINTER"];
    EXPECT_EQ(key_in(printer, "width"), "65535");
    EXPECT_EQ(key_in(printer, "fixedwidthflag"), "1");
    EXPECT_EQ(key_in(printer, "printnulls"), "1");
    EXPECT_EQ(machine->settings.width, 65535);
}

// ---------------------------------------------------------------- Colors

TEST_F(DialogTest, ColorsOkStoresTheSwatchTheScaleAndRefitsTheWindow) {
    const std::string before = config_text();
    run_dialog(command_video_colors, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Colors"));
        // The chooser's custom colours are the palette's distinct colours.
        EXPECT_EQ(QColorDialog::customColor(0), QColor(16, 16, 16));
        EXPECT_EQ(QColorDialog::customColor(13), QColor(160, 16, 224));
        EXPECT_EQ(QColorDialog::customColor(15), QColor(0, 0, 0));
        answer_next_modal([](QWidget* w) {
            auto* chooser = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->currentColor(), QColor(40, 168, 168));  // entry 16: cyan
            chooser->setCurrentColor(QColor(1, 2, 3));
            chooser->accept();
        });
        // Swatch 16 opens the chooser on its current colour. The handler above replaces it with
        // (1, 2, 3).
        static_cast<ui::ColorsDialog&>(d).swatch(16)->click();
        with_text<QRadioButton>(d, "300%")->click();
        with_text<QCheckBox>(d, "Use artifacting in Hi-res")->click();
        press(d, QDialogButtonBox::Ok);
    });
    // The new colour is in the settings, and in the machine's palette as well, which shows the
    // display tables were rebuilt.
    EXPECT_EQ(machine->settings.video_palette[16], (PaletteEntry{1, 2, 3}));
    EXPECT_EQ(machine->video_palette[16], (PaletteEntry{1, 2, 3}));  // display tables rebuilt
    // At 300% the window's screen measures 840×648, three times 280×216.
    EXPECT_EQ(window->screen()->size(), QSize(840, 648));
    expect_only_sections_changed(before, {"VIDEO", "COLOR"});
    const auto sections = sections_of(config_text());
    EXPECT_EQ(key_in(sections.at("VIDEO"), "windowscaling"), "3");
    EXPECT_EQ(key_in(sections.at("VIDEO"), "useartifact"), "1");
    // The COLOR section, which held only a comment in the fixture, now holds values.
    EXPECT_NE(sections.at("COLOR").find("1"), std::string::npos);
}

// ---------------------------------------------------------------- Sound

TEST_F(DialogTest, SoundOkWritesTheClickerAndTheVolumeTheLabelShows) {
    const std::string before = config_text();
    run_dialog(command_sound, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Sound"));
        auto* slider = d.findChild<QSlider*>();
        auto* label = named<QLabel>(d, "volumeLabel");
        // The label starts from the fixture's clickervolpct=50 and follows the slider as it moves.
        EXPECT_EQ(label->text(), QStringLiteral("50% Volume"));
        EXPECT_EQ(slider->pageStep(), 10);
        slider->setValue(30);
        EXPECT_EQ(label->text(), QStringLiteral("30% Volume"));
        with_text<QCheckBox>(d, "Speaker Clicker Sound")->click();
        press(d, QDialogButtonBox::Ok);
    });
    expect_only_sections_changed(before, {"SOUND"});
    const std::string sound = sections_of(config_text())["SOUND"];
    EXPECT_EQ(key_in(sound, "clickerflag"), "0");
    EXPECT_EQ(key_in(sound, "clickervolpct"), "30");
    EXPECT_EQ(machine->settings.clickervolpct, 30);
}

// ---------------------------------------------------------------- CPU Timing

TEST_F(DialogTest, TimingOpensShowingTheStoredModesFrame) {
    struct Case {
        int mode, ntsc_pct, pal_pct;
        const char* label;  // nullptr: not checked
        const char *active, *vblank, *fps;
        bool fields_on, slider_on;
    };
    constexpr Case cases[] = {
        {0, 100, 100, "NTSC * 100%", "11364", "3551", "60", false, true},
        {0, 50, 100, "NTSC * 50%", "5682", "1775", "60", false, true},
        {1, 100, 200, "PAL * 200%", "27274", "8522", "50", false, true},
        {2, 100, 100, nullptr, "20000", "5000", "30", true, false},
        {3, 100, 100, nullptr, "n/a", "n/a", "n/a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Settings& s = machine->settings;
        s.cpuspeedopt = c.mode;
        s.ntscmultiplierpct = c.ntsc_pct;
        s.palmultiplierpct = c.pal_pct;
        s.activescancust = 20000;
        s.vblankcust = 5000;
        s.fpscust = 30;
        // Each case sets the settings before opening the dialog, so the dialog must read them when
        // it opens.
        run_dialog(command_system_timing, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure CPU Timing"));
            if (c.label != nullptr) {
                EXPECT_EQ(named<QLabel>(d, "speedLabel")->text().toStdString(), c.label);
            }
            auto* active = named<QLineEdit>(d, "cycles Active Scan");
            auto* vblank = named<QLineEdit>(d, "cycles border + VBlank");
            auto* fps = named<QLineEdit>(d, "frames per second");
            EXPECT_EQ(active->text().toStdString(), c.active);
            EXPECT_EQ(vblank->text().toStdString(), c.vblank);
            EXPECT_EQ(fps->text().toStdString(), c.fps);
            EXPECT_EQ(active->isEnabled(), c.fields_on);
            EXPECT_EQ(named<QSlider>(d, "speed")->isEnabled(), c.slider_on);
            EXPECT_EQ(with_text<QPushButton>(d, "100%")->isEnabled(), c.slider_on);
            press(d, QDialogButtonBox::Cancel);
        });
    }
}

TEST_F(DialogTest, TimingSliderHundredAndDefaultButtons) {
    machine->settings.cpuspeedopt = 1;
    machine->settings.usevideoupdatepsflag = 1;
    run_dialog(command_system_timing, [&](QDialog& d) {
        auto* slider = named<QSlider>(d, "speed");
        auto* label = named<QLabel>(d, "speedLabel");
        EXPECT_EQ(slider->pageStep(), 20);
        // The speed slider runs up to 800% in steps of 20.
        EXPECT_EQ(slider->maximum(), 800);
        slider->setValue(150);
        EXPECT_EQ(label->text(), QStringLiteral("PAL * 150%"));
        // PAL at 150% gives 20455 active cycles, 150% of the 13637 implied by PAL at 200% giving
        // 27274, with the fraction dropped.
        EXPECT_EQ(named<QLineEdit>(d, "cycles Active Scan")->text(), QStringLiteral("20455"));
        with_text<QPushButton>(d, "100%")->click();
        EXPECT_EQ(label->text(), QStringLiteral("PAL * 100%"));
        // The video update slider is usable only while its box is checked.
        auto* update = with_text<QCheckBox>(d, "Try to update this many times per second:");
        // The video update rate slider is the dialog's last slider.
        auto* rate = d.findChildren<QSlider*>().last();
        EXPECT_TRUE(rate->isEnabled());
        update->click();
        EXPECT_FALSE(rate->isEnabled());
        update->click();
        // Default returns to NTSC at 100%, unchecks the update box, which disables its slider, and
        // unchecks the speed-up while accessing files.
        with_text<QPushButton>(d, "Default")->click();
        EXPECT_TRUE(with_text<QRadioButton>(d, "NTSC")->isChecked());
        EXPECT_EQ(label->text(), QStringLiteral("NTSC * 100%"));
        EXPECT_FALSE(update->isChecked());
        EXPECT_FALSE(rate->isEnabled());
        EXPECT_FALSE(with_text<QCheckBox>(d, "Speed up when accessing files")->isChecked());
        press(d, QDialogButtonBox::Cancel);
    });
}

TEST_F(DialogTest, TimingCustomRefusesAnEmptyFrameAndRecomputesOnOk) {
    struct Case {
        const char *active, *vblank, *fps;
        bool closes;
        const char *shown_active, *shown_vblank, *shown_fps;  // after OK
    };
    // Refused frames leave the dialog open, showing corrected values. Cycle counts below 24 or
    // unreadable become 24, and a frame rate of 0 becomes 1. Only the last case is valid and
    // closes.
    constexpr Case cases[] = {
        {"10", "10", "60", false, "24", "24", "60"},
        {"20000", "5000", "0", false, "20000", "5000", "1"},
        {"", "x", "60", false, "24", "24", "60"},
        {"20000", "5000", "40", true, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.active) + "/" + c.vblank + "/" + c.fps);
        const std::string before = config_text();
        bool closed = false;
        run_dialog(command_system_timing, [&](QDialog& d) {
            with_text<QRadioButton>(d, "Custom")->click();
            auto* active = named<QLineEdit>(d, "cycles Active Scan");
            auto* vblank = named<QLineEdit>(d, "cycles border + VBlank");
            auto* fps = named<QLineEdit>(d, "frames per second");
            active->setText(QString::fromLatin1(c.active));
            vblank->setText(QString::fromLatin1(c.vblank));
            fps->setText(QString::fromLatin1(c.fps));
            press(d, QDialogButtonBox::Ok);
            // Whether OK closed the dialog is read straight after the click, while the answer
            // handler still runs inside its exec loop.
            closed = !d.isVisible();
            if (!closed) {
                EXPECT_EQ(active->text().toStdString(), c.shown_active);
                EXPECT_EQ(vblank->text().toStdString(), c.shown_vblank);
                EXPECT_EQ(fps->text().toStdString(), c.shown_fps);
            }
        });
        EXPECT_EQ(closed, c.closes);
        if (!c.closes) {
            // A refused OK writes nothing.
            EXPECT_EQ(config_text(), before);
            continue;
        }
        // The valid custom frame is applied to the machine's timing at once.
        EXPECT_EQ(machine->timing.frames_per_second, 40);
        EXPECT_EQ(machine->timing.active_scan_cycles, 20000);
        EXPECT_EQ(machine->timing.vblank_cycles, 5000);
        expect_only_sections_changed(before, {"SPEED"});
        const std::string speed = sections_of(config_text())["SPEED"];
        EXPECT_EQ(key_in(speed, "cpuspeedopt"), "2");
        EXPECT_EQ(key_in(speed, "fpscust"), "40");
    }
}

TEST_F(DialogTest, TimingFastTurnsTheClickerOffButLeavesSoundInTheFile) {
    const std::string before = config_text();
    run_dialog(command_system_timing, [&](QDialog& d) {
        with_text<QRadioButton>(d, "Fast!  (turns off sound)")->click();
        press(d, QDialogButtonBox::Ok);
    });
    // Fast mode turns the clicker off only in the running settings. The file's SOUND section keeps
    // clickerflag=1.
    EXPECT_EQ(machine->settings.clickerflag, 0);
    EXPECT_EQ(timing_mode(machine->settings), TimingMode::fast);
    expect_only_sections_changed(before, {"SPEED"});
    EXPECT_EQ(key_in(sections_of(config_text())["SOUND"], "clickerflag"), "1");
}

// ---------------------------------------------------------------- Load Binary

TEST_F(DialogTest, LoadBinaryShowsItsDefaultsAndLoadsAtTheTypedAddress) {
    const std::filesystem::path bin = scratch.path / "sixteen.bin";
    std::string bytes;
    // Sixteen distinct bytes, 0xA0 to 0xAF.
    for (int i = 0; i < 16; ++i) bytes += static_cast<char>(0xA0 + i);
    std::ofstream(bin, std::ios::binary) << bytes;
    const std::string before = config_text();

    run_dialog(command_load_binary, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Load a binary file to memory"));
        // The dialog opens on its defaults: file pinball.bin at address $b000.
        EXPECT_EQ(named<QLineEdit>(d, "bloadfilename")->text(), QStringLiteral("pinball.bin"));
        EXPECT_EQ(named<QLineEdit>(d, "address")->text(), QStringLiteral("$b000"));
        EXPECT_TRUE(with_text<QLabel>(d, ui::address_note));
        EXPECT_TRUE(with_text<QLabel>(d, "Load to address: "));
        named<QLineEdit>(d, "bloadfilename")->setText(QString::fromStdString(bin.string()));
        // $FFF0 is 65520. Sixteen bytes fill $FFF0 to $FFFF, exactly to the end of memory.
        named<QLineEdit>(d, "address")->setText(QStringLiteral("$FFF0"));
        press(d, QDialogButtonBox::Ok);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(std::string(machine->memory_image.begin() + 0xFFF0, machine->memory_image.end()), bytes);
    expect_only_sections_changed(before, {"LOADBINARY"});
    const std::string section = sections_of(config_text())["LOADBINARY"];
    // The address is stored in decimal, with loadaddrishex recording that it was typed in hex.
    EXPECT_EQ(key_in(section, "bloadaddr"), "65520");
    EXPECT_EQ(key_in(section, "loadaddrishex"), "1");
    EXPECT_EQ(key_in(section, "bloadfilename"), bin.string());

    // Typed in decimal, it comes back in decimal.
    run_dialog(command_load_binary, [&](QDialog& d) {
        // The hex address comes back in lower case, whatever case it was typed in.
        EXPECT_EQ(named<QLineEdit>(d, "address")->text(), QStringLiteral("$fff0"));
        named<QLineEdit>(d, "address")->setText(QStringLiteral("16384"));
        press(d, QDialogButtonBox::Ok);
    });
    run_dialog(command_load_binary, [&](QDialog& d) {
        EXPECT_EQ(named<QLineEdit>(d, "address")->text(), QStringLiteral("16384"));
        press(d, QDialogButtonBox::Cancel);
    });
}

TEST_F(DialogTest, LoadBinaryFailuresKeepTheDialogOpenWithTheirMessage) {
    const std::filesystem::path bin = scratch.path / "sixteen.bin";
    std::ofstream(bin, std::ios::binary) << std::string(16, '\x11');
    struct Case {
        const char* file;
        const char* address;
        const char* message;
    };
    const std::string present = bin.string();
    const std::string missing = (scratch.path / "missing.bin").string();
    // An address that is not a number, above $FFFF, or empty is reported as a problem with the
    // address. At $FFF1, sixteen bytes would run one byte past $FFFF, so that case, like the
    // missing file, is reported as a problem loading the file.
    const Case cases[] = {
        {present.c_str(), "zz", "ERROR: \nProblem with load address\n"},
        {present.c_str(), "$10000", "ERROR: \nProblem with load address\n"},
        {present.c_str(), "", "ERROR: \nProblem with load address\n"},
        {present.c_str(), "$FFF1", "ERROR: \nProblem loading file\n"},
        {missing.c_str(), "$4000", "ERROR: \nProblem loading file\n"},
    };
    const std::string before = config_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto memory = machine->memory_image;
        run_dialog(command_load_binary, [&](QDialog& d) {
            named<QLineEdit>(d, "bloadfilename")->setText(QString::fromLatin1(c.file));
            named<QLineEdit>(d, "address")->setText(QString::fromLatin1(c.address));
            std::string caption;
            EXPECT_EQ(message_during([&] { press(d, QDialogButtonBox::Ok); }, &caption), c.message);
            EXPECT_EQ(caption, "Util Load Binary errors");
            EXPECT_TRUE(d.isVisible());
        });
        // Memory from $4000 up must be untouched, which covers every address these cases try to
        // load to.
        EXPECT_TRUE(std::equal(memory.begin() + 0x4000, memory.end(), machine->memory_image.begin() + 0x4000));
        EXPECT_EQ(config_text(), before);
    }
}

// ---------------------------------------------------------------- CSAVEM

TEST_F(DialogTest, CsavemShowsItsDefaultsAndWritesTheRangeWithItsChecksum) {
    const std::filesystem::path out = scratch.path / "saved.c10";
    const std::string before = config_text();
    run_dialog(command_csavem, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("CSAVEM - save RAM as .C10"));
        EXPECT_EQ(named<QLineEdit>(d, "csavfilename")->text(), QStringLiteral("mymlprog.c10"));
        EXPECT_EQ(named<QLineEdit>(d, "start")->text(), QStringLiteral("$b000"));
        EXPECT_EQ(named<QLineEdit>(d, "end")->text(), QStringLiteral("$bffe"));
        EXPECT_TRUE(with_text<QLabel>(d, "End address (including):"));
        named<QLineEdit>(d, "csavfilename")->setText(QString::fromStdString(out.string()));
        // The machine's own RAM: the frames are stopped while the dialog is open.
        machine->memory_image[0x3000] = 1;
        machine->memory_image[0x3001] = 2;
        machine->memory_image[0x3002] = 3;
        named<QLineEdit>(d, "start")->setText(QStringLiteral("$3000"));
        // Decimal 12290 is $3002, so the saved range is the three bytes $3000 to $3002.
        named<QLineEdit>(d, "end")->setText(QStringLiteral("12290"));
        press(d, QDialogButtonBox::Ok);
        EXPECT_FALSE(d.isVisible());
    });
    std::ifstream in(out, std::ios::binary);
    // The three bytes are followed by 6, which equals 1+2+3.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x01\x02\x03\x06", 4));
    expect_only_sections_changed(before, {"CSAVEM"});
    const std::string section = sections_of(config_text())["CSAVEM"];
    // $3000 is stored as 12288, and each address keeps its own flag for whether it was typed in
    // hex.
    EXPECT_EQ(key_in(section, "csavstart"), "12288");
    EXPECT_EQ(key_in(section, "csavstartishex"), "1");
    EXPECT_EQ(key_in(section, "csavendishex"), "0");
}

TEST_F(DialogTest, CsavemErrorsAreCollectedInOneBoxAndKeepTheDialogOpen) {
    const std::string out = (scratch.path / "saved.c10").string();
    const std::string nowhere = (scratch.path / "no" / "such" / "dir.c10").string();
    struct Case {
        const std::string* file;
        const char *start, *end;
        const char* message;
        const char* written;  // the file afterwards, or nullptr for none
        size_t written_size;
    };
    // Every error is gathered into one box, as in the case where both addresses are bad. Where the
    // start address reads but the range is refused, a file holding one zero byte is left. Where
    // the start cannot be read, or the folder does not exist, no file is created.
    const Case cases[] = {
        {&out, "10", "5", "ERROR: \nStart address is greater than end address\n", "\0", 1},
        {&out, "x", "5", "ERROR: \nProblem with start address\n", nullptr, 0},
        {&out, "10", "$zz", "ERROR: \nProblem with end address\n", "\0", 1},
        {&out, "", "99999", "ERROR: \nProblem with start address\nProblem with end address\n", nullptr, 0},
        {&nowhere, "10", "12", "ERROR: \nCould not open file \n", nullptr, 0},
    };
    const std::string before = config_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        // Removes the file before each case, so its presence afterwards comes from that case
        // alone.
        std::filesystem::remove(out);
        run_dialog(command_csavem, [&](QDialog& d) {
            named<QLineEdit>(d, "csavfilename")->setText(QString::fromStdString(*c.file));
            named<QLineEdit>(d, "start")->setText(QString::fromLatin1(c.start));
            named<QLineEdit>(d, "end")->setText(QString::fromLatin1(c.end));
            std::string caption;
            EXPECT_EQ(message_during([&] { press(d, QDialogButtonBox::Ok); }, &caption), c.message);
            EXPECT_EQ(caption, "Util CSAVEM errors");
            EXPECT_TRUE(d.isVisible());
        });
        if (c.written == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(out));
        } else {
            std::ifstream in(out, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(c.written, c.written_size));
        }
        EXPECT_EQ(config_text(), before);
    }
}

// ---------------------------------------------------------------- About

TEST_F(DialogTest, AboutBoxIsModalAndClosesWithReturnOrEscape) {
    // The box must close on Return and on Escape alike.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool seen = false;
        answer_next_modal([&](QWidget* box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("About trivo"));
            EXPECT_TRUE(qobject_cast<QMessageBox*>(box)->text().contains(QStringLiteral("APF Imagination Machine")));
            QTest::keyClick(box, key);
            EXPECT_FALSE(box->isVisible());
        });
        window->runCommand(command_about);
        EXPECT_TRUE(seen);
        EXPECT_EQ(config_text(), config_fixture);  // the box writes nothing
    }
}

// ---------------------------------------------------------------- keyboards

// The picture's key with this number (the first, for the two SHIFT keys).
int picture_index(int number) {
    // Returns the first table index with this number, or -1 when none has it.
    for (int i = 0; i < apf_key_count; ++i) {
        if (apf_key_table[i].number == number) return i;
    }
    return -1;
}

void click_key(ui::EmulatedKeyboardDialog& d, int number) {
    ui::KeyboardPicture* picture = d.picture();
    // Clicks the centre of the key's rectangle in the picture.
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->keyRect(picture_index(number)).center());
}

// Presses the keys in order on a control, then lets them go in reverse.
void hold_keys(QWidget* w, std::initializer_list<Qt::Key> keys, const std::function<void()>& while_held = {}) {
    // Keys are pressed in the order given and released in the reverse order. while_held runs in
    // between, so a click can take a combination while it is held.
    for (const Qt::Key k : keys) QTest::keyPress(w, k);
    if (while_held) while_held();
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) QTest::keyRelease(w, *k);
}

QStringList texts_of(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

void double_click(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Exactly one item must carry the text.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->doItemsLayout();  // a list lays its items out only when it next paints
    const QPoint at = list->visualItemRect(found[0]).center();
    // A double click is a click and a second press within the interval.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The offscreen platform leaves a dialog inactive at times; keys and the
// focus need it active.
void make_active(QDialog& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
}

ui::EmulatedKeyboardDialog& emulated(QDialog& d) {
    auto* e = qobject_cast<ui::EmulatedKeyboardDialog*>(&d);
    EXPECT_NE(e, nullptr);
    return *e;
}

ui::SensibleKeyboardDialog& sensible(QDialog& d) {
    auto* s = qobject_cast<ui::SensibleKeyboardDialog*>(&d);
    EXPECT_NE(s, nullptr);
    return *s;
}

// APF key numbers for A and 1, matching the K04 and K05 keys in EMUKEYBOARD.
constexpr int key_a = 0x04, key_1 = 0x05;

TEST_F(DialogTest, EmulatedKeyboardOkWritesItsKeysAndRebuildsTheTables) {
    const std::string before = config_text();
    run_dialog(command_emulated_keyboard, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Emulated Keyboard"));
        auto& e = emulated(d);
        with_text<QRadioButton>(d, "Use Emulated Keys")->click();
        with_text<QCheckBox>(d, "Enable joystick")->click();
        auto* help = d.findChild<QPlainTextEdit*>();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isReadOnly());
        EXPECT_FALSE(help->toPlainText().isEmpty());
        click_key(e, key_a);
        // Clicking a key in the picture selects it.
        EXPECT_EQ(e.selectedKey(), key_a);
        // Two keys held together both go to the key; the higher is shown.
        hold_keys(e.picture(), {Qt::Key_Q, Qt::Key_W});
        click_key(e, key_1);
        hold_keys(e.picture(), {Qt::Key_Q});
        // With 1 selected, only Q was held, so 1's list holds just q.
        EXPECT_EQ(texts_of(named<QListWidget>(d, "pcKeys")), QStringList{"q"});
        // The APF keys listing Q.
        EXPECT_EQ(texts_of(named<QListWidget>(d, "emuKeys")), (QStringList{"A", "1"}));
        press(d, QDialogButtonBox::Ok);
    });
    expect_only_sections_changed(before, {"KEYBOARD", "EMUKEYBOARD"});
    const auto sections = sections_of(config_text());
    EXPECT_EQ(key_in(sections.at("KEYBOARD"), "emulatedflag"), "1");
    // Clicking Enable joystick turned it off, so the file reads 0.
    EXPECT_EQ(key_in(sections.at("KEYBOARD"), "joykeyenable"), "0");
    // This dialog leaves the sensible entries to their own dialog.
    EXPECT_EQ(key_in(sections.at("KEYBOARD"), "n41"), "");
    // K04 keeps both held keys, Q then W, as 0x51 and 0x57. K05 keeps Q alone.
    EXPECT_EQ(key_in(sections.at("EMUKEYBOARD"), "K04"), "5157");
    EXPECT_EQ(key_in(sections.at("EMUKEYBOARD"), "K05"), "51");
    EXPECT_EQ(machine->settings.emulatedflag, 1);
    // Applied: Q now stands for A and 1, W for A.
    const KeyboardTables& t = machine->input.tables;
    // The reverse tables are rebuilt. Q, at 0x51, maps to both APF keys in the order recorded, and
    // W, at 0x57, maps to one.
    ASSERT_EQ(t.emu_reverse_count[0x51], 2);
    EXPECT_EQ(t.emu_reverse_map[0x51][0], key_a);
    EXPECT_EQ(t.emu_reverse_map[0x51][1], key_1);
    ASSERT_EQ(t.emu_reverse_count[0x57], 1);
}

TEST_F(DialogTest, KeyboardDialogsCancelledOrClosedWriteNothingAndChangeNothing) {
    const std::string file_before = config_text();
    const Settings settings_before = machine->settings;
    // Cancel and closing the window are each tried, on both keyboard dialogs, after real edits
    // have been made.
    for (const bool close_window : {false, true}) {
        SCOPED_TRACE(close_window);
        run_dialog(command_emulated_keyboard, [&](QDialog& d) {
            auto& e = emulated(d);
            with_text<QRadioButton>(d, "Use Emulated Keys")->click();
            with_text<QCheckBox>(d, "Enable joystick")->click();
            click_key(e, key_a);
            hold_keys(e.picture(), {Qt::Key_Q});
            ASSERT_EQ(texts_of(named<QListWidget>(d, "pcKeys")), QStringList{"q"});
            if (close_window) d.close(); else press(d, QDialogButtonBox::Cancel);
        });
        run_dialog(command_sensible_keyboard, [&](QDialog& d) {
            auto& s = sensible(d);
            with_text<QRadioButton>(d, "Use Emulated keyboard")->click();
            with_text<QCheckBox>(d, "Quicktype can input lower case as lower case")->click();
            s.apfKeys()->setCurrentRow(0);
            double_click(s.apfKeys(), s.apfKeys()->item(0)->text());
            hold_keys(s.captureField(), {Qt::Key_Z}, [&] { QTest::mouseClick(s.captureField(), Qt::LeftButton); });
            ASSERT_EQ(texts_of(s.pcKeys()), QStringList{"z"});
            if (close_window) d.close(); else press(d, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(config_text(), file_before);
        EXPECT_TRUE(machine->settings == settings_before);
    }
}

TEST_F(DialogTest, EmulatedKeyboardRecordsWithinItsLimits) {
    EmuKeyMap fifteen_codes, q_under_fifteen_keys;
    for (int i = 0; i < 15; ++i) {
        // Key A gets fifteen two-digit hex codes, 60 to 6E, filling its list. Q is then put under
        // fifteen APF keys, 0x10 to 0x1E, filling its own.
        fifteen_codes[key_a] += QString::number(0x60 + i, 16).toUpper().toStdString();
        q_under_fifteen_keys[0x10 + i] = "51";
    }
    struct Case {
        const char* what;
        EmuKeyMap map;
        int joykeyenable;
        std::function<void(ui::EmulatedKeyboardDialog&)> act;
        std::string k04;  // EMUKEYBOARD K04 after OK
    };
    const auto press_q = [](ui::EmulatedKeyboardDialog& e) { hold_keys(e.picture(), {Qt::Key_Q}); };
    const auto joystick = [this](int slot, int button, int y) {
        return [this, slot, button, y](ui::EmulatedKeyboardDialog& e) {
            // A fake joystick with two axes, one button optionally down and axis 1 at y. It is
            // cleared again once a code has been shown.
            JoystickState& j = machine->input.host.joysticks[slot];
            j = JoystickState{};
            j.present = true;
            j.caps_axes = 2;
            j.axes[1] = y;
            if (button > 0) j.buttons[button - 1] = joy_button_down;
            // The controllers are polled every 50 ms while the picture has the focus.
            make_active(e);
            e.picture()->setFocus();
            EXPECT_TRUE(wait_for([&] { return e.shownCode() != 0; }));
            j = JoystickState{};
        };
    };
    // A sixteenth code for A is refused, so K04 keeps the fifteen it had. Q already under fifteen
    // keys is refused for A, so K04 stays empty. Joystick input is recorded even with joykeyenable
    // at 0.
    const Case cases[] = {
        {"a 16th code is refused", fifteen_codes, 1, press_q, fifteen_codes[key_a]},
        {"a code under 15 keys is refused", q_under_fifteen_keys, 1, press_q, ""},
        {"switches are recorded with the joystick off", {}, 0, joystick(0, 3, 0), "Jc"},
        {"joystick 2 down", {}, 0, joystick(1, 0, 700), "KD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The map and the joystick flag are set before the dialog opens, so the dialog starts from
        // them.
        machine->settings.emu_key_map = c.map;
        machine->settings.joykeyenable = c.joykeyenable;
        run_dialog(command_emulated_keyboard, [&](QDialog& d) {
            auto& e = emulated(d);
            click_key(e, key_a);
            c.act(e);
            press(d, QDialogButtonBox::Ok);
        });
        const auto sections = sections_of(config_text());
        EXPECT_EQ(key_in(sections.at("EMUKEYBOARD"), "K04"), c.k04);
        EXPECT_EQ(key_in(sections.at("KEYBOARD"), "joykeyenable"), std::to_string(c.joykeyenable));
    }
}

TEST_F(DialogTest, EmulatedKeyboardDoubleClickRemovesFromEitherList) {
    machine->settings.emu_key_map[key_a] = "41";
    machine->settings.emu_key_map[key_1] = "51";
    run_dialog(command_emulated_keyboard, [&](QDialog& d) {
        auto& e = emulated(d);
        QListWidget* const lists[] = {named<QListWidget>(d, "pcKeys"), named<QListWidget>(d, "emuKeys")};
        click_key(e, key_a);
        hold_keys(e.picture(), {Qt::Key_Q});
        // Holding Q shows its code, 0x51.
        EXPECT_EQ(e.shownCode(), 0x51);
        EXPECT_EQ(texts_of(lists[0]), (QStringList{"a", "q"}));
        EXPECT_EQ(texts_of(lists[1]), (QStringList{"A", "1"}));
        double_click(lists[1], QStringLiteral("1"));  // Q no longer presses 1
        EXPECT_EQ(texts_of(lists[1]), QStringList{"A"});
        double_click(lists[0], QStringLiteral("a"));  // A no longer pressed by the A key
        EXPECT_EQ(texts_of(lists[0]), QStringList{"q"});
        press(d, QDialogButtonBox::Ok);
    });
    // After the removals, A is pressed only by Q, and 1 by nothing.
    EXPECT_EQ(machine->settings.emu_key_map[key_a], "51");
    EXPECT_EQ(machine->settings.emu_key_map[key_1], "");
}

TEST_F(DialogTest, EmulatedKeyboardIsRefusedWhileSomethingElsePressesKeys) {
    const std::string refusal =
        "Can't open emulated keyboard dialog box\nif any of the following is true:\n"
        " Keyboard display box is open\n Quicktyping\n Cassette file is playing\n"
        " Script file is playing\n Full screen mode";
    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    // Each case switches its condition on, checks for the refusal box, then switches it off. The
    // Keyboard window case ignores its argument because the command toggles the window, so its
    // second call closes it.
    const Case cases[] = {
        {"Keyboard window",
         [this](bool) { window->runCommand(command_keyboard_window); }},
        {"quick-typing", [this](bool on) { machine->quicktype.active = on; }},
        {"tape", [this](bool on) { machine->deck.playing = on; }},
        {"script", [this](bool on) { machine->script.running = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        std::string caption;
        EXPECT_EQ(message_during([&] { window->runCommand(command_emulated_keyboard); }, &caption), refusal);
        EXPECT_EQ(caption, "trivo - Can't display");
        c.set(false);
    }
    // In full screen the command does nothing at all.
    window->runCommand(command_full_screen);
    // In full screen, the command opens nothing in 50 ms, not even a refusal.
    ASSERT_TRUE(window->display().full_screen);
    bool opened = false;
    answer_next_modal([&](QWidget*) { opened = true; });
    window->runCommand(command_emulated_keyboard);
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    window->runCommand(command_full_screen);
    // The answer still waiting takes a box of the test's own, not a later test's.
    QMessageBox box;
    // The box closes itself after two seconds. It exists to use up the answer left waiting by the
    // full-screen check.
    QTimer::singleShot(2000, &box, [&] { box.close(); });
    box.exec();
    EXPECT_EQ(config_text(), config_fixture);
}

TEST_F(DialogTest, SensibleKeyboardCapturesAKeyCombinationAndOkWritesKeyboard) {
    const std::string before = config_text();
    run_dialog(command_sensible_keyboard, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure Keyboard"));
        make_active(d);
        auto& s = sensible(d);
        EXPECT_TRUE(with_text<QRadioButton>(d, "Assign PC keys to normal APF keyboard")->isChecked());
        with_text<QRadioButton>(d, "Assign PC keys to SHIFT APF keyboard")->click();
        const QString bang = QStringLiteral("!");
        // Selecting "!" alone leaves the capture field idle. A double click arms it and moves the
        // focus there.
        s.apfKeys()->setCurrentItem(s.apfKeys()->findItems(bang, Qt::MatchExactly).value(0));
        EXPECT_EQ(s.captureField()->text().toStdString(), ui::capture_idle_text);
        double_click(s.apfKeys(), bang);
        EXPECT_EQ(d.focusWidget(), s.captureField());
        EXPECT_EQ(s.captureField()->text().toStdString(), ui::capture_armed_text);
        // Return and Escape held for a capture are keys, not the dialog's buttons.
        hold_keys(s.captureField(), {Qt::Key_Return, Qt::Key_Escape});
        EXPECT_TRUE(d.isVisible());
        // A click in the field while keys are held takes the combination, here Shift and 1.
        hold_keys(s.captureField(), {Qt::Key_Shift, Qt::Key_1},
                  [&] { QTest::mouseClick(s.captureField(), Qt::LeftButton); });
        EXPECT_EQ(s.captureField()->text(), QStringLiteral("Shift 1"));
        EXPECT_EQ(texts_of(s.pcKeys()), QStringList{"Shift 1"});
        // A second combination for the same key, then one taken back.
        hold_keys(s.captureField(), {Qt::Key_Control, Qt::Key_Q},
                  [&] { QTest::mouseClick(s.captureField(), Qt::LeftButton); });
        EXPECT_EQ(texts_of(s.pcKeys()), (QStringList{"Shift 1", "Ctrl q"}));
        // Double-clicking a combination in the PC list takes it back.
        double_click(s.pcKeys(), QStringLiteral("Ctrl q"));
        EXPECT_EQ(texts_of(s.pcKeys()), QStringList{"Shift 1"});
        with_text<QRadioButton>(d, "Use Emulated keyboard")->click();
        with_text<QCheckBox>(d, "Quicktype can input lower case as lower case")->click();
        press(d, QDialogButtonBox::Ok);
    });
    expect_only_sections_changed(before, {"KEYBOARD"});
    const std::string keyboard = sections_of(config_text()).at("KEYBOARD");
    EXPECT_EQ(key_in(keyboard, "emulatedflag"), "1");
    EXPECT_EQ(key_in(keyboard, "qtuselowerflag"), "0");
    // Shift 1 is stored under s31 as APF key 1 plus sensible_with_shift. APF key entries with
    // nothing assigned, including the withdrawn Ctrl q, are written as -1.
    EXPECT_EQ(key_in(keyboard, "s31"), std::to_string(key_1 + sensible_with_shift));
    EXPECT_EQ(key_in(keyboard, "c51"), "-1");
    EXPECT_EQ(key_in(keyboard, "n41"), "-1");
    EXPECT_EQ(machine->settings.sensible_shift[0x31], key_1 + sensible_with_shift);
    EXPECT_EQ(machine->settings.qtuselowerflag, 0);
}

TEST_F(DialogTest, SensibleKeyboardCaptureIgnoresKeysReservedForThePc) {
    struct Case {
        const char* what;
        std::vector<Qt::Key> held;
        const char* taken;  // nullptr: nothing captured
    };
    // A key reserved for the PC, held alone, captures nothing and leaves the field armed. With a
    // letter held too, only the letter and Shift are kept.
    const Case cases[] = {
        {"F1", {Qt::Key_F1}, nullptr},
        {"F12", {Qt::Key_F12}, nullptr},
        {"Alt", {Qt::Key_Alt}, nullptr},
        {"Pause", {Qt::Key_Pause}, nullptr},
        {"Caps Lock", {Qt::Key_CapsLock}, nullptr},
        {"Num Lock", {Qt::Key_NumLock}, nullptr},
        {"Scroll Lock", {Qt::Key_ScrollLock}, nullptr},
        {"Alt and a letter", {Qt::Key_Alt, Qt::Key_B}, "b"},
        {"F5 and a letter", {Qt::Key_F5, Qt::Key_B}, "b"},
        {"Scroll Lock with Shift and a letter", {Qt::Key_ScrollLock, Qt::Key_Shift, Qt::Key_B}, "Shift b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_dialog(command_sensible_keyboard, [&](QDialog& d) {
            make_active(d);
            auto& s = sensible(d);
            s.apfKeys()->setCurrentRow(0);
            double_click(s.apfKeys(), s.apfKeys()->item(0)->text());
            EXPECT_EQ(d.focusWidget(), s.captureField());
            for (const Qt::Key k : c.held) QTest::keyPress(s.captureField(), k);
            QTest::mouseClick(s.captureField(), Qt::LeftButton);
            for (const Qt::Key k : c.held) QTest::keyRelease(s.captureField(), k);
            if (c.taken == nullptr) {
                EXPECT_EQ(s.captureField()->text().toStdString(), ui::capture_armed_text);
                EXPECT_EQ(s.pcKeys()->count(), 0);
            } else {
                EXPECT_EQ(s.captureField()->text().toStdString(), c.taken);
                EXPECT_EQ(texts_of(s.pcKeys()), QStringList{QString::fromLatin1(c.taken)});
            }
            press(d, QDialogButtonBox::Cancel);
        });
    }
}

TEST_F(DialogTest, KeyboardDialogsAreUsableFromTheKeyboard) {
    for (const int command : {command_emulated_keyboard, command_sensible_keyboard}) {
        SCOPED_TRACE(command);
        // Tab walks every control that takes the focus and comes back round.
        run_dialog(command, [&](QDialog& d) {
            make_active(d);
            auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_TRUE(ok->isDefault());
            std::set<QWidget*> seen;
            QWidget* first = d.focusWidget();
            ASSERT_NE(first, nullptr);
            // Forty Tab presses are more than the number of controls, so the walk goes round at
            // least once and collects every focusable control.
            for (int i = 0; i < 40; ++i) {
                seen.insert(d.focusWidget());
                QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            }
            // The default OK button and the dialog's own key control, the picture or the capture
            // field, are both reachable by Tab.
            EXPECT_TRUE(seen.count(ok) == 1);
            if (command == command_emulated_keyboard) {
                EXPECT_TRUE(seen.count(emulated(d).picture()) == 1);
            } else {
                EXPECT_TRUE(seen.count(sensible(d).captureField()) == 1);
            }
            // Escape from a list cancels.
            d.findChildren<QListWidget*>()[0]->setFocus();
            // Escape pressed in the first list closes the dialog as Cancel.
            QTest::keyClick(d.findChildren<QListWidget*>()[0], Qt::Key_Escape);
            EXPECT_FALSE(d.isVisible());
        });
    }
    EXPECT_EQ(config_text(), config_fixture);
}

// ---------------------------------------------------------------- Quick Type and Paste

// The text screen at $0200-$03FF as characters (glyph numbers 0-31 are
// "@" to "_", 32-63 blank to "?").
std::string screen_text(const Machine& m) {
    std::string text;
    for (int i = 0x0200; i < 0x0400; ++i) {
        // The low six bits pick the glyph. Cells below 0x20 move up by 0x40, so 0x08 reads as 'H'.
        // Cells 0x20 to 0x3F stand for themselves, from space to '?'. The text covers all 512
        // cells.
        const uint8_t cell = m.memory_image[i] & 0x3F;
        text += static_cast<char>(cell < 0x20 ? cell + 0x40 : cell);
    }
    return text;
}

TEST_F(DialogTest, QuickTypeAndPasteFromTheMenusTypeIntoTheMachine) {
    const auto text_file = scratch.path / "typed.txt";
    std::ofstream(text_file, std::ios::binary) << "HELLO 42";
    answer_next_modal([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(text_file.string()));
        QMetaObject::invokeMethod(files, "accept");
    });
    window->action(command_quick_type)->trigger();
    EXPECT_TRUE(machine->quicktype.active);
    // Typing "HELLO 42" may take many frames, so the wait allows up to 20 seconds.
    ASSERT_TRUE(wait_for([&] { return !machine->quicktype.active; }, 20000));
    EXPECT_NE(screen_text(*machine).find("HELLO 42"), std::string::npos) << screen_text(*machine);
    // The typed file is remembered under the FILES section's quicktype key.
    EXPECT_EQ(key_in(sections_of(config_text()).at("FILES"), "quicktype"), text_file.string());

    // Paste is greyed while the clipboard holds no text, looked at as the menu opens.
    QAction* paste = window->action(command_paste);
    auto* util = qobject_cast<QMenu*>(paste->parent());
    ASSERT_NE(util, nullptr);
    QGuiApplication::clipboard()->clear();
    // Paste is only re-checked when the menu is about to show, so the signal is emitted by hand
    // after each clipboard change.
    emit util->aboutToShow();
    EXPECT_FALSE(paste->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("\nPASTED 7"));
    emit util->aboutToShow();
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_TRUE(machine->quicktype.active);
    ASSERT_TRUE(wait_for([&] { return !machine->quicktype.active; }, 20000));
    EXPECT_NE(screen_text(*machine).find("PASTED 7"), std::string::npos) << screen_text(*machine);
    // The clipboard is left empty so later tests do not see this text.
    QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace trivo::test
