// The two dialogs that edit the keyboard maps: "Configure Emulated Keyboard"
// (which PC keys and controller switches press each APF key) and "Configure
// Keyboard" (which PC key combination types each APF key combination).
//
// Like the other settings dialogs they edit a scratch copy of the settings;
// the main window copies it back, writes the dialog's keys and rebuilds the
// key tables on OK. Both read which PC keys are held through the window's
// own key translation (KeyTracker), fed from every key event that reaches a
// control of the dialog; keys held when the dialog loses the focus count as
// released.
#pragma once

#include <QLabel>
#include <QTimer>
#include <vector>

#include "app/ui/config_dialogs.h"
#include "host/keyboard_edit.h"
#include "host/ui/qt_keys.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace trivo::ui {

class JoystickSlots;
class KeyboardPicture;

// Keeps the keys held while the dialog is in front.
class KeyboardDialog : public SettingsDialog {
    Q_OBJECT

public:
    KeyboardDialog(Machine& machine, Settings& scratch, const QString& title, QWidget* parent);
    const KeyTracker& keys() const { return m_keys; }
    const PcKeyNameTable& names() const { return m_names; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    KeyTracker m_keys;
    PcKeyNameTable m_names;
};

// The text shown in the emulated keyboard dialog's help box.
extern const char* const emulated_keyboard_help;

// "Configure Emulated Keyboard".
class EmulatedKeyboardDialog : public KeyboardDialog {
    Q_OBJECT

public:
    // joysticks: the program's controllers, or null to read the machine's
    // snapshot of them as it stands (tests).
    EmulatedKeyboardDialog(Machine& machine, Settings& scratch, JoystickSlots* joysticks,
                           QWidget* parent = nullptr);
    void accept() override;
    void done(int result) override;

    KeyboardPicture* picture() const { return m_picture; }
    // The APF key selected (its number), -1 for none.
    int selectedKey() const { return m_selectedKey; }
    // The code shown in the "PC key" field, 0 for none.
    int shownCode() const { return m_shownCode; }
    // One poll of the controllers, as the 50 ms timer does while the picture
    // has the focus.
    void pollJoysticks();

private:
    void pictureClicked(int index);
    void pictureKeyPressed();
    void showCode(int code);
    void addCode(int code);
    void refreshLists();
    void pictureFocus(bool in);

    JoystickSlots* m_joysticks;
    QRadioButton* m_emulated;
    QRadioButton* m_sensible;
    QCheckBox* m_joystick;
    QPlainTextEdit* m_help;
    KeyboardPicture* m_picture;
    QLineEdit* m_keyName;
    QListWidget* m_pcKeys;
    QLineEdit* m_codeName;
    QListWidget* m_emuKeys;
    QTimer m_poll;
    int m_selectedIndex = -1;
    int m_selectedKey = -1;
    int m_shownCode = 0;
};

// The field of the Configure Keyboard dialog that takes a key combination:
// the user holds the keys and clicks it. While it waits for that click it
// keeps every key to itself, so Return or Escape held for the capture do
// not close the dialog.
class CaptureField : public QLabel {
    Q_OBJECT

public:
    explicit CaptureField(QWidget* parent = nullptr);
    void setArmed(bool armed) { m_armed = armed; }
    bool armed() const { return m_armed; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_armed = false;
};

inline constexpr const char* capture_idle_text = "Double click APF key in listbox to edit";
inline constexpr const char* capture_armed_text = "Hold down key combination and click HERE";

// "Configure Keyboard": the sensible assignments.
class SensibleKeyboardDialog : public KeyboardDialog {
    Q_OBJECT

public:
    SensibleKeyboardDialog(Machine& machine, Settings& scratch, QWidget* parent = nullptr);
    void accept() override;

    QListWidget* apfKeys() const { return m_apfKeys; }
    QListWidget* pcKeys() const { return m_pcKeys; }
    CaptureField* captureField() const { return m_capture; }

private:
    void fillApfKeys(int modifier);
    void apfKeySelected();
    void apfKeyDoubleClicked();
    void captureClicked();
    void pcKeyDoubleClicked(QListWidgetItem* item);
    void refreshPcKeys();
    int selectedValue() const;

    QRadioButton* m_emulated;
    QRadioButton* m_sensible;
    QCheckBox* m_lower;
    std::array<QRadioButton*, 3> m_sets{};
    QListWidget* m_apfKeys;
    QListWidget* m_pcKeys;
    CaptureField* m_capture;
    std::vector<SensibleAssignment> m_listed;
};

}  // namespace trivo::ui
