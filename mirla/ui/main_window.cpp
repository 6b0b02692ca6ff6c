/*
 * The Qt main window of the emulator. It builds the form's controls, key buttons and pop-up menu,
 * loads the machine's program and resets the CPU. It then drives the machine with a single-shot
 * timer that runs every owed slice and shows the image when a slice changed it. Host keys pass
 * through the key map to key_press and key_release, and on-screen key buttons do the same. Codes
 * 240 and up are cassette buttons, shown through specialKey. Menus, file dialogs and message boxes
 * each take a Hold, which stops the timer until the last one ends. Settings are read at
 * construction and saved by powerOff. The window closes only after powerOff or sessionEnd.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/exports.h"
#include "common/file_util.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "machine/keys.h"
#include "machine/run.h"
#include "machine/s19.h"
#include "machine/startup.h"
#include "ui/qt_keys.h"
#include "ui/sdl_sound.h"

namespace mirla::ui {

namespace {

// The virtual-key code of F12. It stops the run loop and never reaches the key map.
constexpr int vk_f12 = 0x7B;
constexpr int min_sleep_ms = 2;
// A broken S19 file can hold thousands of bad lines: the boxes stop after
// this many, the last one saying how many more there were.
constexpr int checksum_boxes_max = 10;

// The caption of the error boxes.
const QString app_caption = QStringLiteral("Emulador de APF");

// The Windows file-dialog filter lists of the form.
const QString filter_disk = QStringLiteral("Imágenes de disquete (*.apd)|*.APD");
const QString filter_program = QStringLiteral("Imágenes de memoria (*.s19)|*.S19");
const QString filter_tape = QStringLiteral(
    "Imágenes cassette interpretadas (*.apt)|*.APT|Imágenes de cassette binarias (*.apb)|*.APB|"
    "Imágenes de cassette de audio (*.apw)|*.APW");
const QString filter_serial_in = QStringLiteral("Ficheros de entrada (*.inp)|*.INP|Todos los ficheros|*.*");
const QString filter_serial_out = QStringLiteral("Ficheros de salida (*.out)|*.OUT|Todos los ficheros|*.*");

// Indexed by sound mode 0 to 2. setSound uses it as the sound menu's title, so the current mode
// shows without opening the menu.
const char* sound_captions[3] = {"Sonido (No)", "Sonido (Altavoz)", "Sonido (Windows)"};

const QString grey_style = QStringLiteral("color: grey");
const QString green_style = QStringLiteral("color: green");
const QString red_style = QStringLiteral("color: red");
// Empty: setting it clears a key button's style sheet, which gives the button back its default
// look.
const QString key_up_style;
const QString key_down_style = QStringLiteral("background-color: #c04040; color: white");

// A file's name without its folder and extension, for the status labels.
QString stem(const std::string& path) {
    // An empty path gives an empty label.
    return QString::fromStdString(std::filesystem::path(path).stem().string());
}

// The Windows list as Qt name filters: each description keeps its text, and
// its pattern is matched in both letter cases (Linux file names are case
// sensitive; the images are named in upper case, the exports in lower).
QStringList qt_name_filters(const QString& windows_filter) {
    const QStringList parts = windows_filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        // A glob of *.* needs a dot in the name, so it becomes * and also matches names without an
        // extension.
        if (pattern == "*.*") pattern = "*";
        const QString patterns =
            pattern == "*" ? pattern : pattern.toLower() + ' ' + pattern.toUpper();
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}

// Returns a one-based index into filter_tape's three pairs, as askFile takes it. .apb is the
// second pair and .apw the third. Anything else, including .apt or an empty name, is the first.
int tape_filter_index(const std::string& tape) {
    if (common::has_extension(tape, ".apb")) return 2;
    if (common::has_extension(tape, ".apw")) return 3;
    return 1;
}

}  // namespace

// The display: the window image at scale 1 or 2 inside a 2 x 2 area,
// placed as the form places it (centred), with the colour or grey palette.
// The palette indices become colours, pixels doubled, only when the image
// changed; a repaint then copies them as they are.
class ScreenView : public QWidget {
public:
    // The view keeps m_image by reference, so the window's QImage must outlive the view and stay
    // at its address. With the opaque-paint attribute, paintEvent covers every pixel itself.
    ScreenView(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
        setObjectName("Image1");
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setScale(int scale) {
        // A new scale changes the expected size of m_shown, so present rebuilds the picture.
        m_scale = scale;
        present();
    }
    void fitTo(int width, int height) { setFixedSize(2 * width, 2 * height); }
    const QImage& shown() const { return m_shown; }

    // Shows the image if it differs from what is shown. The boards mark
    // their image changed at every LED refresh, though a steady display
    // draws the same pixels again: those frames cost no repaint.
    void present() {
        // same starts true only when m_shown already has the scaled size and was made with the
        // current colour table. Any row whose indices differ from the kept copy makes it false.
        // The copy is updated during the comparison, so the next call compares against what this
        // one shows.
        const int s = m_scale;
        const int w = m_image.width();
        const int h = m_image.height();
        const QList<QRgb> table = m_image.colorTable();
        bool same = m_shown.width() == w * s && m_shown.height() == h * s && table == m_shownTable;
        // A change of image size resets the kept indices and forces a full redraw.
        if (m_shownIndices.size() != static_cast<size_t>(w) * h) {
            m_shownIndices.assign(static_cast<size_t>(w) * h, 0);
            same = false;
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* kept = m_shownIndices.data() + static_cast<size_t>(y) * w;
            // Each row compares w bytes, one per Indexed8 pixel. Padding beyond w in the wider
            // buffer is ignored.
            if (std::memcmp(kept, m_image.constScanLine(y), static_cast<size_t>(w)) != 0) {
                std::memcpy(kept, m_image.constScanLine(y), static_cast<size_t>(w));
                same = false;
            }
        }
        if (same) return;
        m_shownTable = table;
        if (m_shown.width() != w * s || m_shown.height() != h * s) {
            // m_shown is reallocated only when the scaled size changes. Otherwise its rows are
            // overwritten in place.
            m_shown = QImage(w * s, h * s, QImage::Format_RGB32);
        }
        for (int y = 0; y < h; ++y) {
            const uchar* in = m_image.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(m_shown.scanLine(y * s));
            for (int x = 0; x < w; ++x) {
                // An index past the end of the colour table draws black instead of reading outside
                // the table.
                const QRgb c = in[x] < table.size() ? table[in[x]] : qRgb(0, 0, 0);
                for (int k = 0; k < s; ++k) out[x * s + k] = c;
            }
            // Rows 1 to s-1 of each scaled line are copies of row 0. At scale 2, each source row
            // is computed once and copied once.
            for (int k = 1; k < s; ++k) std::memcpy(m_shown.scanLine(y * s + k), out, sizeof(QRgb) * w * s);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The image is centred in the area that fitTo makes twice the display size. Scale 2 fills
        // that area exactly. At scale 1, a w x h image sits at (w/2, h/2).
        const QPoint at((width() - m_shown.width()) / 2, (height() - m_shown.height()) / 2);
        const QRect image_rect(at, m_shown.size());
        // Only the border around the image is filled black. The image covers the rest, which the
        // opaque-paint attribute leaves to this method.
        const QRegion around = QRegion(rect()).subtracted(image_rect);
        for (const QRect& r : around) painter.fillRect(r, Qt::black);
        painter.drawImage(at, m_shown);
    }

private:
    const QImage& m_image;
    QImage m_shown;
    std::vector<uint8_t> m_shownIndices;  // the palette indices m_shown was made from
    // The table m_shown was made with. A colour/grey switch forces a redraw even when no index
    // changed.
    QList<QRgb> m_shownTable;
    int m_scale = 2;
};

// Holds the run loop while a menu or a modal dialog is open; when the last
// hold goes, the speed measurement and the pacing start afresh, so the time
// spent in it is neither counted nor caught up.
class MainWindow::Hold {
public:
    // Holds nest: a message box opened while a menu is up takes a second hold. Each hold stops the
    // timer, and only the destructor that brings the count back to zero resumes.
    explicit Hold(MainWindow& window) : w(window) {
        ++w.m_holds;
        w.m_timer.stop();
    }
    ~Hold() {
        if (--w.m_holds == 0) w.resumeAfterHold();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    MainWindow& w;
};

MainWindow::MainWindow(Machine& machine, WindowContext context, SoundOutput* output, TapeSoundInput* input,
                       QWidget* parent)
    : QWidget(parent), m(machine), m_ctx(std::move(context)), m_output(output), m_input(input) {
    // m_clock is the time base of nowMs, which feeds run_start, run_pace and resumeAfterHold.
    m_clock.start();
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(machine_caption(m.kind).data(),
                                     static_cast<int>(machine_caption(m.kind).size())));
    setFocusPolicy(Qt::StrongFocus);

    // Settings, placed window, and the files they name.
    common::Profile profile;
    if (!m_ctx.settings_file.empty()) common::profile_load(m_ctx.settings_file.string(), profile);
    m_settings = settings_from_profile(profile, m_ctx.data_folder, m_output != nullptr);

    // The devices on their files: the drives and the tape from the
    // settings, the serial files by the machine's base name.
    DeviceFiles files = devices_default_files(m.kind, m_ctx.data_folder);
    // The drives and the tape take their files from the settings. The serial files keep the
    // defaults named after the machine.
    files.disk0 = m_settings.fdisco0;
    files.disk1 = m_settings.fdisco1;
    files.tape = m_settings.fcinta;
    devices_attach(m, files);
    sound_set_output(m, m_output);
    cassette_set_sound_input(m, m_input);

    // Key map: the machine's own, then the file's changes. This host's key
    // translation gives the codes of a United States keyboard.
    m_keyMap = builtin_key_map(m.kind, true);
    key_map_read_file(m_ctx.data_folder / key_map_file_name(m.kind), m_keyMap);

    // The QImage wraps the display's pixel buffer without copying it, with a stride of
    // image_max_width bytes. What the display draws therefore shows up in m_image directly, and
    // that buffer must keep its address while the window lives.
    m_image = QImage(m.display.pixels.data(), m.display.width, m.display.height, image_max_width,
                     QImage::Format_Indexed8);
    // Sets the colour table to match m.display.colour before the view first presents.
    paletteChanged();

    // Controls and menu must exist before loadProgram, setScale and setSound, which set the
    // checkboxes and find menu actions by name.
    buildControls();
    buildMenu();
    loadProgram();
    // The CPU is reset after loading, so it starts on the memory just filled.
    cpu_reset(m);

    setScale(m_settings.escala);
    setSound(m_settings.sonido);
    move(m_settings.xpos, m_settings.ypos);
    updateEnabled();
    updateLabels();

    // The timer is single-shot because runDue re-arms it with the time until the next slice is
    // owed. The precise type keeps waits of a few milliseconds from being rounded to coarser
    // intervals.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::runDue);
}

MainWindow::~MainWindow() = default;

double MainWindow::nowMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

// ---- building the form ----

void MainWindow::buildControls() {
    // The display on top left, the keys under it and the status panel
    // beside both; the two Q.Lumen boards' long rows of digits take the
    // whole width, with keys and panel side by side under them.
    auto* top = new QGridLayout(this);
    m_view = new ScreenView(m_image, this);
    // The view's size is fixed at twice the display's, whatever the scale.
    m_view->fitTo(m.display.width, m.display.height);
    auto* keys = new QWidget(this);
    buildKeys(keys);
    auto* right = new QVBoxLayout;
    const bool wide = m.kind == MachineKind::qlumen1 || m.kind == MachineKind::qlumen2;
    top->addWidget(m_view, 0, 0, 1, wide ? 2 : 1, Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(keys, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    if (wide) {
        top->addLayout(right, 1, 1);
        top->setColumnStretch(0, 1);
    } else {
        top->addLayout(right, 0, 1, 2, 1);
    }
    top->setRowStretch(1, 1);
    // Object names are the form's names. control() and menuAction() look widgets and actions up by
    // them.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    // Buttons take no focus, so keys keep going to the window and its key map.
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    auto* grid = new QGridLayout;
    right->addLayout(grid);
    int row = 0;
    // Fixed caption, state field, name field, "..." button.
    auto add_row = [&](QLabel* caption, QWidget* state, QLabel* name, QPushButton* choose) {
        grid->addWidget(caption, row, 0);
        if (state) grid->addWidget(state, row, 1);
        if (name) {
            name->setMinimumWidth(110);
            grid->addWidget(name, row, 2);
        }
        if (choose) {
            choose->setFixedWidth(32);
            grid->addWidget(choose, row, 3);
            m_fileButtons.push_back(choose);
        }
        ++row;
    };
    m_driveBusy[0] = label("Label2", "[ ]");
    m_driveBusy[1] = label("Label3", "[ ]");
    m_driveName[0] = label("Label4", stem(m_settings.fdisco0));
    m_driveName[1] = label("Label5", stem(m_settings.fdisco1));
    for (QLabel* l : m_driveBusy) l->setStyleSheet(grey_style);
    auto* drive_a = button("Button3", "...");
    auto* drive_b = button("Button4", "...");
    add_row(label("Label9", "D_A"), m_driveBusy[0], m_driveName[0], drive_a);
    add_row(label("Label10", "D_B"), m_driveBusy[1], m_driveName[1], drive_b);
    m_counter = label("Label1", "000");
    m_tapeName = label("Label15", stem(m_settings.fcinta));
    auto* tape = button("Button7", "...");
    add_row(label("Label14", "CAS"), m_counter, m_tapeName, tape);
    m_cartridge = new QCheckBox(this);
    m_cartridge->setObjectName("CheckBox2");
    m_cartridge->setFocusPolicy(Qt::NoFocus);
    m_cartridgeName = label("Label6", {});
    auto* program = button("Button6", "...");
    add_row(label("Label16", "CAR"), m_cartridge, m_cartridgeName, program);
    add_row(label("Label22", "SER"), nullptr, nullptr, nullptr);
    m_serialIn = label("Label19", stem(serial_input_file(m)));
    m_serialOut = label("Label18", stem(serial_output_file(m)));
    auto* serial_in = button("Button8", "...");
    auto* serial_out = button("Button9", "...");
    add_row(label("Label20", "I"), nullptr, m_serialIn, serial_in);
    add_row(label("Label21", "O"), nullptr, m_serialOut, serial_out);
    m_speed = label("Label8", "60");
    add_row(label("Label17", "F/S"), m_speed, nullptr, nullptr);
    m_lastKey = label("Label7", "00");
    m_hostKey = label("Label24", "00");
    // The last machine key and the last host key share a row under F/S, with no caption.
    grid->addWidget(m_lastKey, row, 1);
    grid->addWidget(m_hostKey, row, 2);
    ++row;
    m_undefined = label("Label11", {});
    // The undefined-opcode label stays hidden until updateLabels sees label_visible.
    m_undefined->setVisible(false);
    grid->addWidget(m_undefined, row++, 0, 1, 4);

    m_scale = new QCheckBox("x2", this);
    m_scale->setObjectName("CheckBox3");
    m_scale->setFocusPolicy(Qt::NoFocus);
    right->addWidget(m_scale);

    m_soundGroup = new QGroupBox("Sonido", this);
    m_soundGroup->setObjectName("RadioGroup1");
    auto* sound_layout = new QVBoxLayout(m_soundGroup);
    const char* choices[3] = {"No", "Altavoz", "Windows"};
    for (int i = 0; i < 3; ++i) {
        m_soundChoice[i] = new QRadioButton(choices[i], m_soundGroup);
        m_soundChoice[i]->setObjectName(QString("RadioGroup1_%1").arg(choices[i]));
        m_soundChoice[i]->setFocusPolicy(Qt::NoFocus);
        sound_layout->addWidget(m_soundChoice[i]);
        connect(m_soundChoice[i], &QRadioButton::clicked, this, [this, i] { setSound(i); });
    }
    // This host has no PC speaker port to drive.
    m_soundChoice[sound_pc_speaker]->setVisible(false);
    right->addWidget(m_soundGroup);

    m_cont = button("Button1", "Cont");
    m_reset = button("Button5", "Reset");
    m_power = button("Button2", "Power");
    m_menuHint = label("Label23", "F12=Menu");
    right->addWidget(m_cont);
    right->addWidget(m_reset);
    right->addWidget(m_power);
    right->addWidget(m_menuHint);
    right->addStretch();

    connect(m_cont, &QPushButton::clicked, this, &MainWindow::startRunLoop);
    connect(m_power, &QPushButton::clicked, this, &MainWindow::powerOff);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        resetMachine();
        startRunLoop();
    });
    connect(drive_a, &QPushButton::clicked, this, [this] { chooseDrive(0); });
    connect(drive_b, &QPushButton::clicked, this, [this] { chooseDrive(1); });
    connect(tape, &QPushButton::clicked, this, &MainWindow::chooseTape);
    connect(program, &QPushButton::clicked, this, &MainWindow::chooseProgram);
    connect(serial_in, &QPushButton::clicked, this, [this] { chooseSerial(true); });
    connect(serial_out, &QPushButton::clicked, this, [this] { chooseSerial(false); });
    connect(m_cartridge, &QCheckBox::clicked, this, &MainWindow::setCartridgePresent);
    connect(m_scale, &QCheckBox::clicked, this, [this](bool on) { setScale(on ? 2 : 1); });
}

void MainWindow::buildKeys(QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    // The boards' keys in their matrix rows (four keys a row, five on the
    // "Q.Lumen II"); the APF's in rows of sixteen.
    const int columns = m.kind == MachineKind::apf ? 16 : (m.kind == MachineKind::qlumen2 ? 5 : 4);
    int n = 0;
    auto add = [&](uint8_t key, const QString& legend) {
        auto* b = new QPushButton(legend, parent);
        // Button names are "Key" plus the key code, such as Key17.
        b->setObjectName(QString("Key%1").arg(key));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(30, 24);
        grid->addWidget(b, n / columns, n % columns);
        ++n;
        m_keys.emplace_back(key, b);
        connect(b, &QPushButton::pressed, this, [this, key] {
            // Codes below 240 are matrix keys. Codes from 240 up are cassette buttons, whose state
            // specialKey shows. Both go to key_press first.
            if (key < 240) {
                key_press(m, key);
                updateKeyColours();
                updateLabels();
            } else {
                key_press(m, key);
                specialKey(key);
            }
        });
        connect(b, &QPushButton::released, this, [this, key] {
            key_release(m, key);
            updateKeyColours();
        });
    };
    for (const KeyLegend& k : key_legends(m.kind))
        add(k.key, QString::fromUtf8(k.legend.data(), static_cast<int>(k.legend.size())));
    if (m.kind == MachineKind::apf) {
        // The cassette deck's buttons.
        n = (n + columns - 1) / columns * columns;
        for (int key = 240; key < 244; ++key) {
            const std::string_view legend = key_legend(m.kind, key);
            add(static_cast<uint8_t>(key), QString::fromUtf8(legend.data(), static_cast<int>(legend.size())));
        }
    }
    // Starts as all keys up, so the first updateKeyColours compares against a matrix with no key
    // down.
    m_shownMatrix.fill(0xFF);
}

void MainWindow::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName("PopupMenu1");
    auto action = [](QMenu* menu, const char* name, const QString& text) {
        auto* a = new QAction(text, menu);
        a->setObjectName(name);
        menu->addAction(a);
        return a;
    };
    m_soundMenu = m_menu->addMenu("Sonido");
    m_soundMenu->setObjectName("Sonido1Menu");
    m_soundMenu->menuAction()->setObjectName("Sonido1");
    auto* group = new QActionGroup(m_soundMenu);
    const char* names[3] = {"No1", "Altavoz1", "Windows1"};
    const char* texts[3] = {"No", "Altavoz", "Windows"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = action(m_soundMenu, names[i], texts[i]);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setSound(i); });
    }
    // The speaker choice is hidden, since that choice is hidden on the form too. Windows sound is
    // offered only with an output.
    menuAction("Altavoz1")->setVisible(false);
    menuAction("Windows1")->setVisible(m_output != nullptr);
    m_soundMenu->menuAction()->setEnabled(m_output != nullptr);

    QAction* x2 = action(m_menu, "x21", "x2");
    x2->setCheckable(true);
    // The action toggles from the setting, not from its own checked state, and setScale then sets
    // both the checkbox and the action.
    connect(x2, &QAction::triggered, this, [this] { setScale(m_settings.escala == 2 ? 1 : 2); });
    QAction* cart = action(m_menu, "CartPresente1", "Cart. Presente");
    cart->setCheckable(true);
    // The action toggles from the checkbox state, so the form and the menu cannot disagree.
    connect(cart, &QAction::triggered, this, [this] { setCartridgePresent(!m_cartridge->isChecked()); });
    QAction* r8k = action(m_menu, "R8K1", "R8-K");
    r8k->setCheckable(true);
    // Shown checked at start, before any setRam8k call.
    r8k->setChecked(true);
    // The boards keep their I/O and monitors at C000-DFFF: the switch is the
    // APF keyboard unit's alone.
    r8k->setEnabled(m.kind == MachineKind::apf);
    connect(r8k, &QAction::triggered, this, &MainWindow::setRam8k);
    QAction* colour = action(m_menu, "Color1", "Color");
    colour->setCheckable(true);
    colour->setChecked(m.display.colour);
    connect(colour, &QAction::triggered, this, &MainWindow::setColour);

    QMenu* hardware = m_menu->addMenu("Hardware");
    hardware->menuAction()->setObjectName("Hardware1");
    // The Hardware menu is hidden. Its semigraphics actions still exist and stay connected.
    hardware->menuAction()->setVisible(false);
    QMenu* semi = hardware->addMenu(QStringLiteral("Semigráficos (4)"));
    semi->menuAction()->setObjectName("Semigrficos41");
    auto* semi_group = new QActionGroup(semi);
    QAction* semi4 = action(semi, "Semi41", "Semi 4");
    QAction* semi6 = action(semi, "Semi61", "Semi 6");
    for (QAction* a : {semi4, semi6}) {
        a->setCheckable(true);
        semi_group->addAction(a);
    }
    semi4->setChecked(true);
    connect(semi4, &QAction::triggered, this, [this] { display_set_semigraphics(m, Semigraphics::semi4); });
    connect(semi6, &QAction::triggered, this, [this] { display_set_semigraphics(m, Semigraphics::semi6); });

    connect(action(m_menu, "Cont1", "Cont"), &QAction::triggered, this, &MainWindow::startRunLoop);
    connect(action(m_menu, "Reset1", "Reset"), &QAction::triggered, this, &MainWindow::resetMachine);
    connect(action(m_menu, "DiscoA1", "Disco A"), &QAction::triggered, this, [this] { chooseDrive(0); });
    connect(action(m_menu, "DiscoB1", "Disco B"), &QAction::triggered, this, [this] { chooseDrive(1); });
    connect(action(m_menu, "Cassette1", "Cassette"), &QAction::triggered, this, &MainWindow::chooseTape);
    connect(action(m_menu, "Cartucho1", "Cartucho"), &QAction::triggered, this, &MainWindow::chooseProgram);
    connect(action(m_menu, "SerieI1", "Serie I"), &QAction::triggered, this, [this] { chooseSerial(true); });
    connect(action(m_menu, "SerieO1", "Serie O"), &QAction::triggered, this, [this] { chooseSerial(false); });
    QMenu* tools = m_menu->addMenu("Utilidades");
    tools->menuAction()->setObjectName("Utilidades1");
    connect(action(tools, "ExportarROMBasic1", "Exportar ROM Basic"), &QAction::triggered, this,
            &MainWindow::exportBasic);
    connect(action(tools, "Exportarteclas1", "Exportar teclas"), &QAction::triggered, this,
            &MainWindow::exportKeys);
    QAction* clear = action(tools, "Ilegala01", "Ilegal a 0");
    QAction* list = action(tools, "ListaIlegales1", "Lista Ilegales");
    // These actions show only while the undefined-opcode label does. updateLabels switches them.
    clear->setVisible(false);
    list->setVisible(false);
    connect(clear, &QAction::triggered, this, &MainWindow::clearUndefined);
    connect(list, &QAction::triggered, this, &MainWindow::listUndefined);
    connect(action(m_menu, "Info1", "Info"), &QAction::triggered, this, &MainWindow::showInfo);
    connect(action(m_menu, "Salir1", "Terminar"), &QAction::triggered, this, &MainWindow::powerOff);
}

QAction* MainWindow::menuAction(const QString& name) const {
    // If the direct lookup fails, every action is scanned, then each sub-menu's own action, so
    // names set on a sub-menu's action are found too. The result is null when no action has the
    // name.
    if (auto* a = m_menu->findChild<QAction*>(name)) return a;
    // Sub-menus' own actions belong to the menu that holds them.
    for (QAction* a : m_menu->findChildren<QAction*>())
        if (a->objectName() == name) return a;
    for (QMenu* sub : m_menu->findChildren<QMenu*>())
        if (sub->menuAction()->objectName() == name) return sub->menuAction();
    return nullptr;
}

QImage MainWindow::shownImage() const { return m_view->shown(); }

QWidget* MainWindow::control(const QString& name) const { return findChild<QWidget*>(name); }

// ---- start-up ----

void MainWindow::loadProgram() {
    const auto loaded = machine_load_program(m, m_ctx.program_folders);
    if (m.kind == MachineKind::apf) {
        m_cartridgeName->setText("Basic");
    } else if (!loaded) {
        // Only the missing file's name is kept here. showEvent reports it once the window is up.
        m_programError = std::string(board_program_name(m.kind));
    } else {
        m_cartridgeName->setText(stem(loaded->file.string()));
    }
    // The cartridge box follows memory: 0xBB at 8000 counts as a cartridge present, which is the
    // byte setCartridgePresent writes.
    m_cartridge->setChecked(m.memory_image[0x8000] == 0xBB);
    m_cartridgeName->setStyleSheet(m_cartridge->isChecked() ? green_style : grey_style);
    menuAction("CartPresente1")->setChecked(m_cartridge->isChecked());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show starts the machine. Later shows, such as after a minimise, do nothing
    // here.
    if (m_startedOnce) return;
    m_startedOnce = true;
    // The form's start-up timer: the display shows, then the run loop starts.
    QTimer::singleShot(0, this, [this] {
        if (!m_programError.empty()) {
            message(app_caption, QStringLiteral("Error de E/S: no se encuentra el fichero %1 (buscado en %2)")
                                     .arg(QString::fromStdString(m_programError),
                                          QString::fromStdString(m_ctx.data_folder.string())));
        }
        startRunLoop();
    });
}

// ---- run loop ----

void MainWindow::startRunLoop() {
    // Calling it while running does nothing, so Cont, Reset and the start-up shot can all call it.
    if (m_running) return;
    m_running = true;
    run_start(m, nowMs());
    updateEnabled();
    setFocus();
    // Under a Hold the timer is left stopped, and resumeAfterHold starts it when the last hold
    // ends.
    if (m_holds == 0) m_timer.start(0);
}

void MainWindow::stopRunLoop() {
    if (!m_running) return;
    m_running = false;
    m_timer.stop();
    // Keys held when the loop stops would stay down in the matrix: they go,
    // as the key messages still pending would.
    releaseAllKeys();
    // Flushing on stop puts what the devices have written into their files while the machine
    // waits.
    flushDevices();
    updateEnabled();
    updateLabels();
}

void MainWindow::flushDevices() {
    devices_flush(m);
    showWriteErrors();
}

void MainWindow::showWriteErrors() {
    // No boxes once closing has begun. sessionEnd sets the flag before stopRunLoop flushes.
    if (m_closing) return;
    if (const auto error = devices_take_write_error(m)) {
        message(QString::fromUtf8(device_write_error_caption.data(), static_cast<int>(device_write_error_caption.size())),
                QString::fromStdString(*error));
    }
}

void MainWindow::runDue() {
    if (!m_running || m_holds > 0) return;
    double wait = 0;
    bool show = false;
    for (;;) {
        const double now = nowMs();
        // run_pace returns the milliseconds until the next slice is owed. Zero or less means one
        // is owed now, so the loop runs slices until it has caught up.
        wait = run_pace(m, now);
        if (wait > 0) break;
        // A changed image from any slice in the batch is shown once, after the batch.
        show |= run_slice(m, now);
    }
    if (show) showImage();
    // write_failures ahead of reported means a failure not yet shown. The loop may have stopped
    // while that box was open, and then the timer is not re-armed.
    if (m.devices.errors.write_failures != m.devices.errors.reported) {
        showWriteErrors();
        if (!m_running) return;
    }
    // Sleep until the next slice is owed: a whole number of milliseconds
    // rounded up, so it is due when the timer fires, and at least
    // min_sleep_ms. Slices of 0.76 ms would otherwise wake the program a
    // thousand times a second; waking every 2 ms runs two or three owed
    // slices at once, which the pacing accounts for, at a jitter below
    // anything the 60 Hz picture or the buffered sound can show.
    m_timer.start(std::max(min_sleep_ms, static_cast<int>(std::ceil(wait))));
}

void MainWindow::resumeAfterHold() {
    const double now = nowMs();
    speed_restart(m, now);
    // Moving pace_last_ms to now and emptying the accumulator makes the next run_pace see no time
    // elapsed since the hold began.
    m.run.pace_last_ms = now;
    m.run.pace_accumulator_ms = 0;
    if (m_running) m_timer.start(0);
}

void MainWindow::showImage() {
    // Clears the display's changed flag, then presents. present skips the repaint when no pixel or
    // palette changed.
    m.display.image_changed = false;
    m_view->present();
    updateLabels();
    updateKeyColours();
}

void MainWindow::updateLabels() {
    // Every label is written only when its text or style differs, since this runs after every
    // shown frame and many key events.
    const QString speed = QString::number(m.run.speed_fps);
    if (m_speed->text() != speed) m_speed->setText(speed);
    const QString last = QString::asprintf("%02d", m.last_key);
    if (m_lastKey->text() != last) m_lastKey->setText(last);
    const bool undefined = m.undefined.label_visible;
    if (undefined) {
        const QString text = QString::fromStdString(undefined_label_text(m));
        if (m_undefined->text() != text) m_undefined->setText(text);
    }
    if (m_undefined->isVisibleTo(this) != undefined) m_undefined->setVisible(undefined);
    const QString counter = QString::fromStdString(cassette_counter_text(m));
    if (m_counter->text() != counter) m_counter->setText(counter);
    for (int drive = 0; drive < 2; ++drive) {
        const QString& style = disk_drive_busy(m, drive) ? red_style : grey_style;
        if (m_driveBusy[drive]->styleSheet() != style) m_driveBusy[drive]->setStyleSheet(style);
    }
    const QString& in_style = serial_input_available(m) ? green_style : grey_style;
    if (m_serialIn->styleSheet() != in_style) m_serialIn->setStyleSheet(in_style);
    const QString& out_style = serial_output_available(m) ? green_style : grey_style;
    if (m_serialOut->styleSheet() != out_style) m_serialOut->setStyleSheet(out_style);
    // The two undefined-opcode menu actions follow the label's visibility, checked through the
    // first one.
    QAction* clear = menuAction("Ilegala01");
    if (clear->isVisible() != undefined) {
        clear->setVisible(undefined);
        menuAction("ListaIlegales1")->setVisible(undefined);
    }
}

void MainWindow::updateEnabled() {
    const bool stopped = !m_running;
    m_cont->setVisible(stopped);
    // While running, Cont is hidden, and the buttons, file choosers, sound choices, cartridge and
    // scale boxes are disabled. The menu stays the way to act.
    for (QPushButton* b : {m_cont, m_power, m_reset}) b->setEnabled(stopped);
    for (QPushButton* b : m_fileButtons) b->setEnabled(stopped);
    m_soundGroup->setEnabled(stopped);
    // Even when stopped, the sound card choice is usable only with an output.
    m_soundChoice[sound_card]->setEnabled(m_output != nullptr);
    m_cartridge->setEnabled(stopped);
    m_scale->setEnabled(stopped);
    m_menuHint->setVisible(m_running);
}

void MainWindow::updateKeyColours() {
    // Nothing is restyled when the matrix equals the one last shown. A clear bit is a key down,
    // and only buttons whose bit changed get a new style.
    if (m.key_matrix == m_shownMatrix) return;
    for (auto& [key, button] : m_keys) {
        // Cassette buttons are not in the matrix. specialKey styles them.
        if (key >= 240) continue;
        const int index = key_matrix_index(key);
        const uint8_t bit = static_cast<uint8_t>(1u << key_matrix_bit(key));
        const bool down = !(m.key_matrix[index] & bit);
        if (down != !(m_shownMatrix[index] & bit)) button->setStyleSheet(down ? key_down_style : key_up_style);
    }
    m_shownMatrix = m.key_matrix;
}

void MainWindow::releaseAllKeys() {
    m.key_matrix.fill(0xFF);
    // Clearing m_hostDown keeps focusOutEvent from sending releases for keys already let go here.
    m_hostDown.fill(false);
    updateKeyColours();
}

// ---- keys ----

void MainWindow::hostKeyDown(int vk) {
    // Codes outside 1 to 255 are ignored, which keeps the index into m_keyMap and m_hostDown in
    // range.
    if (vk <= 0 || vk > 255) return;
    m_hostKey->setText(QString::asprintf("%02d", vk));
    if (vk == vk_f12) {
        stopRunLoop();
        return;
    }
    const uint8_t key = m_keyMap[static_cast<size_t>(vk)];
    // A host key with no machine key does nothing beyond showing its code.
    if (key == no_key) return;
    key_press(m, key);
    if (key < 240) {
        // Only matrix keys are recorded as held, so focus loss releases only those.
        m_hostDown[static_cast<size_t>(vk)] = true;
        updateKeyColours();
    } else {
        specialKey(key);
    }
    updateLabels();
}

void MainWindow::hostKeyUp(int vk) {
    if (vk <= 0 || vk > 255) return;
    const uint8_t key = m_keyMap[static_cast<size_t>(vk)];
    // The held mark is cleared whatever the key maps to. A cassette button gets no release from
    // the host key.
    m_hostDown[static_cast<size_t>(vk)] = false;
    if (key < 240) {
        key_release(m, key);
        updateKeyColours();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // Auto-repeat is dropped, so a held host key gives one press and one release, and the
    // machine's own program sees it held.
    if (event->isAutoRepeat()) return;
    hostKeyDown(virtual_key(*event));
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (event->isAutoRepeat()) return;
    hostKeyUp(virtual_key(*event));
}

bool MainWindow::event(QEvent* event) {
    // Tab is a key of the machines' maps, not a move between controls.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (event->type() == QEvent::KeyPress) {
                keyPressEvent(key);
            } else {
                keyReleaseEvent(key);
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void MainWindow::focusOutEvent(QFocusEvent* event) {
    // A key let go while another window has the focus sends us no release.
    QWidget::focusOutEvent(event);
    // hostKeyUp clears each mark as it goes, so each held key is released once.
    for (size_t vk = 0; vk < m_hostDown.size(); ++vk)
        if (m_hostDown[vk]) hostKeyUp(static_cast<int>(vk));
}

void MainWindow::specialKey(uint8_t key) {
    // key_press has worked the cassette button already; its state shows.
    for (auto& [k, button] : m_keys) {
        if (k < 240) continue;
        const bool down = cassette_button_down(m, k);
        const QString& style = down ? key_down_style : key_up_style;
        if (button->styleSheet() != style) button->setStyleSheet(style);
    }
    (void)key;
    updateLabels();
}

// ---- menu ----

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The hold lasts while exec() blocks on the menu, so time spent in the menu is not caught up.
    Hold hold(*this);
    m_menu->exec(event->globalPos());
}

void MainWindow::setSound(int mode) {
    // The controls show the mode that sound_set_mode returns, which must be 0 to 2 to index them.
    mode = sound_set_mode(m, mode);
    m_settings.sonido = mode;
    m_soundChoice[mode]->setChecked(true);
    const char* names[3] = {"No1", "Altavoz1", "Windows1"};
    menuAction(names[mode])->setChecked(true);
    m_soundMenu->setTitle(sound_captions[mode]);
}

void MainWindow::setScale(int scale) {
    // Any value but 1 means 2. Every row is marked dirty, so the display redraws them all.
    m_settings.escala = scale == 1 ? 1 : 2;
    m_scale->setChecked(m_settings.escala == 2);
    menuAction("x21")->setChecked(m_settings.escala == 2);
    m.display.row_dirty.fill(true);
    m_view->setScale(m_settings.escala);
}

void MainWindow::setCartridgePresent(bool present) {
    // 0xBB at 8000 marks a cartridge and 00 marks none. loadProgram and chooseProgram read the
    // same byte.
    m.memory_image[0x8000] = present ? 0xBB : 0x00;
    m_cartridge->setChecked(present);
    menuAction("CartPresente1")->setChecked(present);
    m_cartridgeName->setStyleSheet(present ? green_style : grey_style);
}

void MainWindow::setRam8k(bool ram) {
    if (m.kind != MachineKind::apf) return;
    // Pages C0-DF are the 32 pages of 256 bytes at C000-DFFF. Switching to ROM fills them with FF.
    // Switching back to RAM keeps those FF bytes.
    for (int page = 0xC0; page <= 0xDF; ++page) m.page_map[static_cast<size_t>(page)] = ram ? page_ram : page_rom;
    if (!ram) std::fill(m.memory_image.begin() + 0xC000, m.memory_image.begin() + 0xE000, 0xFF);
    menuAction("R8K1")->setChecked(ram);
}

void MainWindow::setColour(bool colour) {
    display_set_colour(m, colour);
    menuAction("Color1")->setChecked(colour);
    paletteChanged();
    // present sees the new colour table and redraws even though no pixel index changed.
    m_view->present();
}

void MainWindow::paletteChanged() {
    QVector<QRgb> table;
    for (const common::Rgb& c : display_palette(m.display.colour)) table.push_back(qRgb(c.red, c.green, c.blue));
    m_image.setColorTable(table);
}

void MainWindow::resetMachine() { cpu_reset(m); }

// ---- files ----

std::optional<QString> MainWindow::askFile(const FileRequest& request) {
    // The hold covers the whole choice. When chooseFile is set, it answers in place of the dialog.
    Hold hold(*this);
    if (chooseFile) return chooseFile(request);
    QFileDialog dialog(this, request.title, request.start);
    const QStringList filters = qt_name_filters(request.filter);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // filter_index is one-based. Out of range, the dialog keeps its default filter.
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters[request.filter_index - 1]);
    // The tape and the serial output may name a file that does not exist yet. Every other purpose
    // needs an existing file.
    const bool new_file_allowed =
        request.purpose == FilePurpose::tape || request.purpose == FilePurpose::serial_output;
    dialog.setFileMode(new_file_allowed ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

void MainWindow::chooseDrive(int drive) {
    std::string& setting = drive == 0 ? m_settings.fdisco0 : m_settings.fdisco1;
    const auto file = askFile({drive == 0 ? FilePurpose::drive_a : FilePurpose::drive_b,
                               drive == 0 ? "Disco A" : "Disco B", filter_disk, 1,
                               QString::fromStdString(setting)});
    // A cancelled choice leaves the setting, the drive and the label as they were.
    if (!file) return;
    setting = file->toStdString();
    disk_set_file(m, drive, setting);
    m_driveName[drive]->setText(stem(setting));
}

void MainWindow::chooseTape() {
    const auto file = askFile({FilePurpose::tape, "Cassette", filter_tape, tape_filter_index(m_settings.fcinta),
                               QString::fromStdString(m_settings.fcinta)});
    if (!file) return;
    m_settings.fcinta = file->toStdString();
    cassette_set_file(m, m_settings.fcinta, true);
    // Any write failure raised while switching tapes is shown at once.
    showWriteErrors();
    m_tapeName->setText(stem(m_settings.fcinta));
    specialKey(no_key);
}

void MainWindow::chooseSerial(bool input) {
    const auto file = askFile({input ? FilePurpose::serial_input : FilePurpose::serial_output,
                               input ? "Serie I" : "Serie O", input ? filter_serial_in : filter_serial_out, 1,
                               QString::fromStdString(input ? serial_input_file(m) : serial_output_file(m))});
    if (!file) return;
    if (input) {
        serial_set_input_file(m, file->toStdString());
    } else {
        serial_set_output_file(m, file->toStdString());
    }
    (input ? m_serialIn : m_serialOut)->setText(stem(file->toStdString()));
    updateLabels();
}

void MainWindow::chooseProgram() {
    // The search starts in the data folder, not at the last program chosen.
    const auto file = askFile({FilePurpose::program, "Cartucho", filter_program, 1,
                               QString::fromStdString(m_ctx.data_folder.string())});
    if (!file) return;
    const std::string path = file->toStdString();
    const auto loaded = s19_load_file(m, path);
    if (!loaded) {
        message(app_caption, QStringLiteral("Error de E/S: no se puede leer %1").arg(*file));
        return;
    }
    // Checksum lines come first, then malformed ones, one box each, up to ten. With 25 bad lines
    // there are 10 boxes, and the tenth adds " (y 15 líneas más)".
    std::vector<int> bad = loaded->checksum_lines;
    bad.insert(bad.end(), loaded->malformed_lines.begin(), loaded->malformed_lines.end());
    for (size_t i = 0; i < bad.size() && i < checksum_boxes_max; ++i) {
        QString text = QString::fromUtf8(s19_checksum_message.data(), static_cast<int>(s19_checksum_message.size()));
        if (i + 1 == checksum_boxes_max && bad.size() > checksum_boxes_max)
            text += QStringLiteral(" (y %1 líneas más)").arg(bad.size() - checksum_boxes_max);
        message(app_caption, text);
    }
    // The cartridge name changes only when the file put data at 8000.
    if (loaded->loaded_8000) m_cartridgeName->setText(stem(path));
    // A loaded marker switches the cartridge on. A program without it leaves the box as it was.
    if (m.memory_image[0x8000] == 0xBB) setCartridgePresent(true);
    m.display.row_dirty.fill(true);
}

// ---- exports ----

bool MainWindow::writeExport(const std::filesystem::path& file, const std::string& text) {
    if (common::write_file_atomic(file.string(), text)) return true;
    message(app_caption, QStringLiteral("Error de E/S: no se puede escribir %1").arg(QString::fromStdString(file.string())));
    return false;
}

void MainWindow::exportBasic() { writeExport(m_ctx.data_folder / basic_export_name, basic_s19_text(m)); }

void MainWindow::exportKeys() {
    writeExport(m_ctx.data_folder / key_map_file_name(m.kind), key_map_export_text(m.kind, m_keyMap));
}

void MainWindow::listUndefined() {
    const auto file = m_ctx.data_folder / undefined_list_name;
    if (!undefined_write_list(m, file.string())) {
        message(app_caption,
                QStringLiteral("Error de E/S: no se puede escribir %1").arg(QString::fromStdString(file.string())));
    }
    updateLabels();
}

void MainWindow::clearUndefined() {
    undefined_clear(m);
    updateLabels();
}

// ---- boxes ----

void MainWindow::message(const QString& caption, const QString& text) {
    Hold hold(*this);
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::showInfo() {
    Hold hold(*this);
    static constexpr const char* texts[4][2] = {
        {"AFP Imagination Machine", "Emulador de APF Imagination Machine"},
        {"Vendel - I", "Emulador de Vendel - I"},
        {"Q.Lumen I", "Emulador de Q. Lumen I"},
        {"Q.Lumen II", "Emulador de Q. Lumen II"},
    };
    // The kind's value picks the row: a caption and a title line.
    const auto& text = texts[static_cast<int>(m.kind)];
    QDialog info(this);
    info.setObjectName("Form2");
    info.setWindowTitle(text[0]);
    auto* layout = new QVBoxLayout(&info);
    auto* title = new QLabel(text[1], &info);
    title->setObjectName("InfoText");
    layout->addWidget(title);
    // The machine's picture: its display as it stands.
    auto* picture = new QLabel(&info);
    picture->setObjectName("InfoPicture");
    // The picture is taken from the display image as it stands, at its own size.
    picture->setPixmap(QPixmap::fromImage(m_image.scaled(m_image.width(), m_image.height())));
    layout->addWidget(picture);
    // The date shown is the build's compile date.
    auto* date = new QLabel(QStringLiteral(__DATE__), &info);
    date->setObjectName("InfoDate");
    layout->addWidget(date);
    auto* folder = new QLabel(QStringLiteral("Carpeta de ficheros: %1").arg(QString::fromStdString(m_ctx.data_folder.string())), &info);
    folder->setObjectName("InfoFolder");
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder);
    auto* close = new QPushButton("Cont.", &info);
    close->setObjectName("InfoClose");
    layout->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, &info, &QDialog::accept);
    info.adjustSize();
    // The box is centred on the main window.
    info.move(geometry().center() - info.rect().center());
    info.exec();
}

// ---- switching off ----

void MainWindow::powerOff() {
    {
        // The hold ends with this block, before stopRunLoop. Cancel returns with the loop as it
        // was.
        Hold hold(*this);
        QMessageBox box(QMessageBox::Question, "Power", QStringLiteral("¿Abandonar Emulador?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        if (box.exec() != QMessageBox::Ok) return;
    }
    stopRunLoop();
    // stopRunLoop flushes only if the loop was running. This flush covers a machine that was
    // already stopped.
    flushDevices();
    // The window position is saved so the next start places the window where it was.
    m_settings.xpos = pos().x();
    m_settings.ypos = pos().y();
    if (!m_ctx.settings_file.empty() && !settings_save(m_ctx.settings_file, m_settings)) {
        message(app_caption, QStringLiteral("Error de E/S: no se puede escribir %1")
                                 .arg(QString::fromStdString(m_ctx.settings_file.string())));
    }
    // m_closing is set after the flushes, so their write errors still show. It is set before
    // close(), so closeEvent accepts.
    m_closing = true;
    close();
    emit poweredOff();
}

void MainWindow::sessionEnd() {
    // The flag goes first, so the flushes in stopRunLoop and here open no boxes. Settings are not
    // saved on this path.
    m_closing = true;
    stopRunLoop();
    devices_flush(m);
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Only "Power" and "Terminar" switch the machine off.
    if (m_closing) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace mirla::ui
