/*
 * Two keyboard settings dialogs share a base that watches every key press and release anywhere in
 * the dialog's window. Through an application-wide event filter it keeps the set of held PC keys
 * in m_keys, and it clears that set when the window is deactivated. The emulated dialog edits
 * m_scratch.emu_key_map: a key is clicked in the picture, then PC keys or joystick switches are
 * pressed while the picture has the focus. The sensible dialog edits the sensible tables: an APF
 * key is picked from the normal, SHIFT or CTRL set, and the capture field is clicked while PC keys
 * are held. Both dialogs change only the scratch Settings, and accept copies their radio and
 * checkbox choices into it as well.
 */
#include "app/ui/keyboard_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "host/ui/keyboard_picture.h"
#include "host/ui/sdl_joysticks.h"
#include "machine/machine.h"

namespace trivo::ui {

// Uses CRLF line breaks; help_box turns them into plain newlines before showing the text.
const char* const emulated_keyboard_help =
    "The emulated keyboard works by position: each key of the APF keyboard and of the "
    "hand controllers is held down while any of the PC keys or joystick switches listed "
    "for it is held.\r\n\r\n"
    "Click a key in the picture to select it. Its PC keys are listed under \"maps to PC "
    "keys:\". While the picture has the focus, press PC keys (several at once if you like) "
    "or move a joystick or press its buttons: each one is added to the selected key. The "
    "last one is shown under \"PC key\", with the APF keys it presses under \"maps to emu "
    "keys:\".\r\n\r\n"
    "Double click an entry of either list to remove it. An APF key takes at most 15 PC "
    "keys, and a PC key stands for at most 15 APF keys.\r\n\r\n"
    "Joystick switches press their keys only while \"Enable joystick\" is checked. Tab "
    "leaves the picture.";

namespace {

// The id is the value the group reports for the button: 1 or 0 for the mode radios, and the
// modifier offset for the sensible set radios.
QRadioButton* radio(const char* text, QButtonGroup* group, int id) {
    auto* button = new QRadioButton(QString::fromLatin1(text));
    group->addButton(button, id);
    return button;
}

// An APF key as the lists show it: a keyboard key by its main label ("Q",
// "RETURN"), so it does not read like a PC key's name, a controller key by
// its list name ("LJoy Fire").
QString key_label(int number) {
    // Linear search of apf_key_table. A number not in the table shows in two-digit hex: 10 gives
    // "key $0a".
    for (const ApfKey& k : apf_key_table) {
        if (k.number != number) continue;
        return QString::fromLatin1(k.kind == KeyKind::controller ? k.normal_name : k.main);
    }
    return QStringLiteral("key $%1").arg(number, 2, 16, QLatin1Char('0'));
}

// The picture's area in the dialog: it keeps the picture at its shape,
// inset and centred.
class PictureArea : public QWidget {
public:
    // Takes ownership of the picture by reparenting it; the picture's geometry is then set only in
    // resizeEvent.
    explicit PictureArea(KeyboardPicture* picture) : m_picture(picture) {
        picture->setParent(this);
        setMinimumSize(640, 290);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setObjectName(QStringLiteral("Keyboard picture"));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QRect fit = keyboard_picture_fit(size());
        // An empty fit, such as from an area too small, leaves the picture where it was.
        if (!fit.isEmpty()) m_picture->setGeometry(fit);
    }
    // The area outside the fitted picture is painted black.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

private:
    KeyboardPicture* m_picture;
};

QPlainTextEdit* help_box(const char* text) {
    // Tab moves the focus on instead of being typed, so the help box does not trap keyboard
    // navigation.
    auto* box = new QPlainTextEdit(QString::fromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box->setReadOnly(true);
    box->setTabChangesFocus(true);
    box->setFixedHeight(96);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- common

KeyboardDialog::KeyboardDialog(Machine& machine, Settings& scratch, const QString& title,
                               QWidget* parent)
    : SettingsDialog(machine, scratch, title, parent), m_names(pcKeyNameTable()) {
    // Key events go to the control that has the focus; the dialog needs
    // them all, whatever control takes them (or passes them on).
    qApp->installEventFilter(this);
}

// The filter sees events for every widget in the application. Only those whose widget sits in this
// dialog's window count. The base class result is returned, so the event still reaches its control
// after m_keys has recorded it.
bool KeyboardDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (type == QEvent::KeyPress) {
                m_keys.press(key);
            } else {
                m_keys.release(key);
            }
        }
    }
    return SettingsDialog::eventFilter(watched, event);
}

// Without this, a key pressed here and released in another window would stay in m_keys.held() and
// be assigned again on the next press.
bool KeyboardDialog::event(QEvent* event) {
    // Releases go elsewhere while another window has the focus.
    if (event->type() == QEvent::WindowDeactivate) m_keys.releaseAll();
    return SettingsDialog::event(event);
}

// ---------------------------------------------------------------- emulated

EmulatedKeyboardDialog::EmulatedKeyboardDialog(Machine& machine, Settings& scratch,
                                               JoystickSlots* joysticks, QWidget* parent)
    : KeyboardDialog(machine, scratch, QStringLiteral("Configure Emulated Keyboard"), parent),
      m_joysticks(joysticks) {
    auto* top = new QVBoxLayout(this);

    auto* mode = new QButtonGroup(this);
    m_emulated = radio("Use Emulated Keys", mode, 1);
    m_sensible = radio("Use Sensible Keys", mode, 0);
    (scratch.emulatedflag ? m_emulated : m_sensible)->setChecked(true);
    m_joystick = new QCheckBox(QStringLiteral("Enable joystick"));
    m_joystick->setChecked(scratch.joykeyenable != 0);
    auto* options = new QHBoxLayout;
    options->addWidget(m_emulated);
    options->addWidget(m_sensible);
    options->addSpacing(24);
    options->addWidget(m_joystick);
    options->addStretch();
    top->addLayout(options);

    m_help = help_box(emulated_keyboard_help);
    top->addWidget(m_help);

    m_picture = new KeyboardPicture;
    top->addWidget(new PictureArea(m_picture), 1);

    auto* grid = new QGridLayout;
    m_keyName = new QLineEdit;
    m_keyName->setReadOnly(true);
    m_keyName->setFocusPolicy(Qt::NoFocus);
    m_pcKeys = new QListWidget;
    m_codeName = new QLineEdit;
    m_codeName->setReadOnly(true);
    m_codeName->setFocusPolicy(Qt::NoFocus);
    m_emuKeys = new QListWidget;
    m_pcKeys->setObjectName(QStringLiteral("pcKeys"));
    m_emuKeys->setObjectName(QStringLiteral("emuKeys"));
    for (QListWidget* list : {m_pcKeys, m_emuKeys}) list->setMinimumHeight(110);
    auto* keyLabel = new QLabel(QStringLiteral("Emulated key"));
    auto* codeLabel = new QLabel(QStringLiteral("PC key"));
    auto* pcLabel = new QLabel(QStringLiteral("maps to PC keys:"));
    auto* emuLabel = new QLabel(QStringLiteral("maps to emu keys:"));
    pcLabel->setBuddy(m_pcKeys);
    emuLabel->setBuddy(m_emuKeys);
    grid->addWidget(keyLabel, 0, 0);
    grid->addWidget(m_keyName, 0, 1);
    grid->addWidget(pcLabel, 1, 0, 1, 2);
    grid->addWidget(m_pcKeys, 2, 0, 1, 2);
    grid->addWidget(codeLabel, 0, 3);
    grid->addWidget(m_codeName, 0, 4);
    grid->addWidget(emuLabel, 1, 3, 1, 2);
    grid->addWidget(m_emuKeys, 2, 3, 1, 2);
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    top->addLayout(grid);
    addButtons(top);

    setTabOrder(m_emulated, m_sensible);
    setTabOrder(m_sensible, m_joystick);
    setTabOrder(m_joystick, m_help);
    setTabOrder(m_help, m_picture);
    setTabOrder(m_picture, m_pcKeys);
    setTabOrder(m_pcKeys, m_emuKeys);

    connect(m_picture, &KeyboardPicture::clicked, this, &EmulatedKeyboardDialog::pictureClicked);
    // Application event filters run before the target widget handles the key, so m_keys already
    // holds the new key when the picture signals the press.
    connect(m_picture, &KeyboardPicture::keyPressed, this, [this] { pictureKeyPressed(); });
    connect(m_pcKeys, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The item's UserRole holds the PC key code; it is removed from the selected APF key only.
        if (m_selectedKey < 0) return;
        emu_key_remove(m_scratch.emu_key_map, m_selectedKey, item->data(Qt::UserRole).toInt());
        refreshLists();
    });
    connect(m_emuKeys, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Here the item holds an APF key number, and the shown PC key code is removed from that
        // key.
        if (m_shownCode == 0) return;
        emu_key_remove(m_scratch.emu_key_map, item->data(Qt::UserRole).toInt(), m_shownCode);
        refreshLists();
    });
    // Focus moving into or out of the picture decides who reads the controllers.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == m_picture) pictureFocus(true);
        else if (old == m_picture) pictureFocus(false);
    });

    // The controllers are watched every 50 ms while the picture has the focus.
    m_poll.setInterval(50);
    // The timer runs for the dialog's whole life, but the controllers are read only while the
    // picture has the focus.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_picture->hasFocus()) pollJoysticks();
    });
    m_poll.start();
    refreshLists();
    // The picture takes every key once it has the focus (Escape and Return
    // are keys to assign there), so the dialog opens with the focus on the
    // chosen mode: Escape and Return work as in any dialog until a key is
    // clicked.
    (m_emulated->isChecked() ? m_emulated : m_sensible)->setFocus();
}

void EmulatedKeyboardDialog::pictureFocus(bool in) {
    // The controllers are read while the picture has the keyboard focus, as
    // they are while the main window has it.
    if (m_joysticks != nullptr) m_joysticks->acquire(in);
}

void EmulatedKeyboardDialog::pictureClicked(int index) {
    m_selectedIndex = index;
    // An index below 0 means no key is selected; otherwise the table's key number is used, not the
    // index.
    m_selectedKey = index < 0 ? -1 : apf_key_table[index].number;
    m_picture->setSelectedKey(index);
    refreshLists();
}

void EmulatedKeyboardDialog::pictureKeyPressed() {
    // Every PC key held goes to the selected key; the highest is shown.
    const HeldKeys& held = m_keys.held();
    int highest = 0;
    // Example: with codes 0x10 and 0x41 held, both are added to the selected key and 0x41 is
    // shown. With no key selected, nothing is added, but the code is still shown.
    for (int vk = 1; vk < 256; ++vk) {
        if (!held[vk]) continue;
        if (m_selectedKey >= 0) emu_key_add(m_scratch.emu_key_map, m_selectedKey, vk);
        highest = vk;
    }
    // When nothing is held, the last shown code stays.
    if (highest != 0) m_shownCode = highest;
    refreshLists();
}

void EmulatedKeyboardDialog::pollJoysticks() {
    // The poll writes into the machine's joystick state, which joystick_active_switch then reads.
    // A result of 0 means no switch is active.
    if (m_joysticks != nullptr) m_joysticks->poll(m_machine.input.host.joysticks);
    const int code = joystick_active_switch(m_machine);
    if (code == 0) return;
    const bool added = m_selectedKey >= 0 && emu_key_add(m_scratch.emu_key_map, m_selectedKey, code);
    // The lists are rebuilt only when the shown code changes or a mapping was added, not every 50
    // ms while a switch stays held.
    if (code != m_shownCode || added) {
        m_shownCode = code;
        refreshLists();
    }
}

// Rebuilds both lists from the scratch map. Each item's UserRole holds the code or key number that
// the double-click handlers remove.
void EmulatedKeyboardDialog::refreshLists() {
    m_keyName->setText(m_selectedKey < 0 ? QString() : key_label(m_selectedKey));
    m_pcKeys->clear();
    if (m_selectedKey >= 0) {
        for (const int code : emu_key_codes(m_scratch.emu_key_map, m_selectedKey)) {
            auto* item = new QListWidgetItem(QString::fromStdString(emu_code_name(m_names, code)), m_pcKeys);
            item->setData(Qt::UserRole, code);
        }
    }
    m_codeName->setText(m_shownCode == 0 ? QString()
                                         : QString::fromStdString(emu_code_name(m_names, m_shownCode)));
    m_emuKeys->clear();
    if (m_shownCode != 0) {
        for (const int key : emu_keys_listing(m_scratch.emu_key_map, m_shownCode)) {
            auto* item = new QListWidgetItem(key_label(key), m_emuKeys);
            item->setData(Qt::UserRole, key);
        }
    }
}

void EmulatedKeyboardDialog::done(int result) {
    // The controllers go back to the main window, which takes them when it
    // is active again.
    m_poll.stop();
    // Disconnects before the base class closes the dialog, so the focus leaving the picture while
    // closing does not call pictureFocus a second time.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (m_picture->hasFocus()) pictureFocus(false);
    KeyboardDialog::done(result);
}

void EmulatedKeyboardDialog::accept() {
    // Key map edits went into m_scratch as they were made; only the mode and joystick checkbox
    // still need copying.
    m_scratch.emulatedflag = m_emulated->isChecked() ? 1 : 0;
    m_scratch.joykeyenable = m_joystick->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---------------------------------------------------------------- capture field

CaptureField::CaptureField(QWidget* parent) : QLabel(parent) {
    // Strong focus lets a click or Tab take the field, so the dotted frame and focusOutEvent's
    // disarming have something to act on.
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(28);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CaptureField::mousePressEvent(QMouseEvent* event) {
    // Focus comes first, then clicked is emitted. captureClicked then reads the PC keys held at
    // the moment of the click.
    setFocus();
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

void CaptureField::keyPressEvent(QKeyEvent* event) {
    // While armed, key events are accepted here. Otherwise QLabel ignores them and they pass on to
    // the dialog, where Escape or Return would close it. The dialog's event filter has already
    // recorded the key.
    if (m_armed) {
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CaptureField::keyReleaseEvent(QKeyEvent* event) {
    if (m_armed) {
        event->accept();
        return;
    }
    QLabel::keyReleaseEvent(event);
}

void CaptureField::focusOutEvent(QFocusEvent* event) {
    // Leaving the field disarms it, so the dialog's keys work normally again.
    m_armed = false;
    QLabel::focusOutEvent(event);
}

void CaptureField::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // QLabel draws no focus mark of its own, so a dotted frame inset by 2 pixels shows the focus.
    if (!hasFocus()) return;
    QPainter p(this);
    p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(2, 2, -3, -3));
}

// ---------------------------------------------------------------- sensible

SensibleKeyboardDialog::SensibleKeyboardDialog(Machine& machine, Settings& scratch, QWidget* parent)
    : KeyboardDialog(machine, scratch, QStringLiteral("Configure Keyboard"), parent) {
    auto* top = new QVBoxLayout(this);

    auto* mode = new QButtonGroup(this);
    m_emulated = radio("Use Emulated keyboard", mode, 1);
    m_sensible = radio("Use Sensible keyboard", mode, 0);
    (scratch.emulatedflag ? m_emulated : m_sensible)->setChecked(true);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_emulated);
    modes->addWidget(m_sensible);
    modes->addStretch();
    top->addLayout(modes);
    m_lower = new QCheckBox(QStringLiteral("Quicktype can input lower case as lower case"));
    m_lower->setChecked(scratch.qtuselowerflag != 0);
    top->addWidget(m_lower);

    auto* group = new QGroupBox(QStringLiteral("Assign Sensible Keys"));
    auto* inner = new QVBoxLayout(group);
    auto* sets = new QButtonGroup(this);
    // These ids are added to the key number as the item's value, so one int tells both the key and
    // its set.
    m_sets[0] = radio("Assign PC keys to normal APF keyboard", sets, 0);
    m_sets[1] = radio("Assign PC keys to SHIFT APF keyboard", sets, sensible_with_shift);
    m_sets[2] = radio("Assign PC keys to CTRL APF keyboard", sets, sensible_with_ctrl);
    for (QRadioButton* r : m_sets) inner->addWidget(r);
    m_sets[0]->setChecked(true);

    auto* lists = new QGridLayout;
    m_apfKeys = new QListWidget;
    m_pcKeys = new QListWidget;
    auto* apfLabel = new QLabel(QStringLiteral("APF keys:"));
    auto* pcLabel = new QLabel(QStringLiteral("PC keys:"));
    apfLabel->setBuddy(m_apfKeys);
    pcLabel->setBuddy(m_pcKeys);
    lists->addWidget(apfLabel, 0, 0);
    lists->addWidget(pcLabel, 0, 1);
    lists->addWidget(m_apfKeys, 1, 0);
    lists->addWidget(m_pcKeys, 1, 1);
    m_apfKeys->setMinimumSize(180, 220);
    m_pcKeys->setMinimumSize(180, 220);
    inner->addLayout(lists);
    m_capture = new CaptureField;
    m_capture->setText(QString::fromLatin1(capture_idle_text));
    // Wide enough for the armed text plus a margin, so the changing text does not resize the
    // field.
    m_capture->setMinimumWidth(m_capture->fontMetrics().horizontalAdvance(
                                   QString::fromLatin1(capture_armed_text)) + 24);
    inner->addWidget(m_capture);
    top->addWidget(group);
    addButtons(top);

    // The clicked button's id goes in as the modifier, which chooses the name column and the value
    // offset.
    connect(sets, &QButtonGroup::idClicked, this, &SensibleKeyboardDialog::fillApfKeys);
    connect(m_apfKeys, &QListWidget::currentRowChanged, this, [this] { apfKeySelected(); });
    connect(m_apfKeys, &QListWidget::itemDoubleClicked, this, [this] { apfKeyDoubleClicked(); });
    connect(m_pcKeys, &QListWidget::itemDoubleClicked, this, &SensibleKeyboardDialog::pcKeyDoubleClicked);
    connect(m_capture, &CaptureField::clicked, this, &SensibleKeyboardDialog::captureClicked);
    // Starts with the normal set, matching the radio checked above.
    fillApfKeys(0);
    m_apfKeys->setFocus();
}

void SensibleKeyboardDialog::fillApfKeys(int modifier) {
    // Signals are blocked so clearing and refilling do not call apfKeySelected for each row
    // change; refreshPcKeys runs once at the end instead.
    m_apfKeys->blockSignals(true);
    m_apfKeys->clear();
    for (const ApfKey& k : apf_key_table) {
        const char* name = modifier == sensible_with_shift ? k.shift_name
                           : modifier == sensible_with_ctrl ? k.ctrl_name
                                                            : k.normal_name;
        // A key with no name in this set (a null or empty name) is left out of the list.
        if (name == nullptr || name[0] == '\0') continue;
        auto* item = new QListWidgetItem(QString::fromLatin1(name), m_apfKeys);
        // Example: key number 5 in the SHIFT set is stored as 5 + sensible_with_shift.
        item->setData(Qt::UserRole, k.number + modifier);
    }
    m_apfKeys->blockSignals(false);
    refreshPcKeys();
}

int SensibleKeyboardDialog::selectedValue() const {
    const QListWidgetItem* item = m_apfKeys->currentItem();
    return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

void SensibleKeyboardDialog::apfKeySelected() {
    refreshPcKeys();
    // Picking another APF key disarms the capture, so a capture already under way does not carry
    // over to the new key.
    m_capture->setArmed(false);
    m_capture->setText(QString::fromLatin1(capture_idle_text));
}

void SensibleKeyboardDialog::apfKeyDoubleClicked() {
    if (selectedValue() < 0) return;
    m_capture->setFocus();
    m_capture->setArmed(true);
    m_capture->setText(QString::fromLatin1(capture_armed_text));
}

void SensibleKeyboardDialog::captureClicked() {
    const int value = selectedValue();
    if (value < 0) return;
    // sensible_capture assigns from the keys held right now. A negative vk means nothing was
    // assigned, and the field stays as it was.
    const SensibleAssignment made = sensible_capture(m_scratch, m_keys.held(), m_names, value);
    if (made.vk < 0) return;
    m_capture->setArmed(true);
    m_capture->setText(QString::fromStdString(sensible_entry_text(m_names, made)));
    refreshPcKeys();
}

void SensibleKeyboardDialog::pcKeyDoubleClicked(QListWidgetItem* item) {
    const int row = m_pcKeys->row(item);
    // Rows line up with m_listed, because refreshPcKeys fills both in the same order.
    if (row < 0 || row >= static_cast<int>(m_listed.size())) return;
    const SensibleAssignment entry = m_listed[row];
    // The entry is removed by setting its table slot to sensible_unassigned.
    sensible_table(m_scratch, entry.table)[entry.vk] = sensible_unassigned;
    refreshPcKeys();
}

void SensibleKeyboardDialog::refreshPcKeys() {
    m_pcKeys->clear();
    m_listed.clear();
    const int value = selectedValue();
    if (value < 0) return;
    // Kept beside the list so a double-clicked row can find the table and code it stands for.
    m_listed = sensible_listing(m_scratch, m_names, value);
    for (const SensibleAssignment& e : m_listed) {
        m_pcKeys->addItem(QString::fromStdString(sensible_entry_text(m_names, e)));
    }
}

void SensibleKeyboardDialog::accept() {
    // The sensible table edits are already in m_scratch; only the mode and lower-case flags are
    // copied here.
    m_scratch.emulatedflag = m_emulated->isChecked() ? 1 : 0;
    m_scratch.qtuselowerflag = m_lower->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace trivo::ui
