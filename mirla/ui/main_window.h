// mirla's main form: the display, the buttons, check boxes and sound choice,
// the status labels, the on-screen keys and the pop-up menu, and the run
// loop that drives the machine from the Qt event loop.
//
// The run loop runs one time slice after another as real time makes them
// due: a precise single-shot timer sleeps until the next slice is owed
// (run_pace; at least 2 ms), runs every slice owed by then and goes back to
// sleep, so the program never spins while it waits. Window events are handled between
// these batches, so key presses and menu commands change the machine only
// between slices. The pop-up menu and modal dialogs hold the run loop while
// they are open, and the speed measurement restarts after them.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/key_map_file.h"
#include "app/settings.h"
#include "devices/devices.h"
#include "machine/machine.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

namespace mirla::ui {

class ScreenView;

// Why a file is asked for; tests answer by purpose, never by caption.
enum class FilePurpose { drive_a, drive_b, program, tape, serial_input, serial_output };

struct FileRequest {
    FilePurpose purpose;
    QString title;
    QString filter;      // the Windows-style "description|pattern|..." list
    int filter_index;    // 1-based, as the list counts
    QString start;       // the current file, or the program folder
};

// What the window needs from the world around it.
struct WindowContext {
    std::filesystem::path data_folder;    // the program folder of the documents
    std::filesystem::path settings_file;  // empty: settings are neither read nor written
    std::vector<std::filesystem::path> program_folders;  // where the boards' monitors are looked for
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up: the machine (already prepared for its kind), the
    // settings, the devices on their files, the key map, the program and
    // the first reset. The run loop starts when the window is first shown.
    // Without an output the "Windows" sound is not offered; without an
    // input (or one not available) the tape has no sound-card input.
    MainWindow(Machine& machine, WindowContext context, SoundOutput* output = nullptr,
               TapeSoundInput* input = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces the file dialogs (tests): returns the chosen file, or nothing.
    std::function<std::optional<QString>(const FileRequest&)> chooseFile;

    bool running() const { return m_running; }
    void startRunLoop();
    void stopRunLoop();

    // The pop-up menu (opened by a right click) and its actions by their
    // names in the form ("Sonido1", "x21", "Salir1", ...).
    QMenu* popupMenu() const { return m_menu; }
    QAction* menuAction(const QString& name) const;
    QWidget* control(const QString& name) const;  // "Button1", "Label8", "CheckBox3"...

    const Settings& settings() const { return m_settings; }
    const KeyMap& keyMap() const { return m_keyMap; }
    const QImage& displayImage() const { return m_image; }  // palette indices, scale 1
    QImage shownImage() const;  // what the display shows: colours, scaled
    std::string programError() const { return m_programError; }

    // Host key down and up by virtual-key code, as the key events give them.
    void hostKeyDown(int vk);
    void hostKeyUp(int vk);

    // Switching off: asks "¿Abandonar Emulador?"; on OK stops, writes the
    // settings and the devices' files and closes the window for good.
    void powerOff();
    // The session ends (logout, SIGTERM): the devices' files are flushed,
    // nothing is asked and the settings stay as they were.
    void sessionEnd();

signals:
    void poweredOff();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Hold;
    void buildControls();
    void buildMenu();
    void buildKeys(QWidget* parent);
    void loadProgram();
    void runDue();
    void showImage();
    void updateLabels();
    void updateEnabled();
    void updateKeyColours();
    void resumeAfterHold();
    double nowMs() const;

    void setSound(int mode);
    void setScale(int scale);
    void setCartridgePresent(bool present);
    void setRam8k(bool ram);
    void setColour(bool colour);
    void chooseDrive(int drive);
    void chooseTape();
    void chooseProgram();
    void chooseSerial(bool input);
    void exportBasic();
    void exportKeys();
    void listUndefined();
    void clearUndefined();
    void showInfo();
    void resetMachine();
    void specialKey(uint8_t key);
    std::optional<QString> askFile(const FileRequest& request);
    bool writeExport(const std::filesystem::path& file, const std::string& text);
    void message(const QString& caption, const QString& text);
    void releaseAllKeys();
    void paletteChanged();
    void flushDevices();
    void showWriteErrors();

    Machine& m;
    WindowContext m_ctx;
    SoundOutput* m_output;
    TapeSoundInput* m_input;
    Settings m_settings;
    KeyMap m_keyMap{};
    std::string m_programError;
    bool m_running = false;
    bool m_startedOnce = false;
    bool m_closing = false;
    int m_holds = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QImage m_image;
    std::array<bool, 256> m_hostDown{};
    std::array<uint8_t, key_matrix_bytes> m_shownMatrix{};

    ScreenView* m_view = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_soundMenu = nullptr;
    QPushButton* m_cont = nullptr;
    QPushButton* m_power = nullptr;
    QPushButton* m_reset = nullptr;
    std::vector<QPushButton*> m_fileButtons;
    QCheckBox* m_cartridge = nullptr;
    QCheckBox* m_scale = nullptr;
    QGroupBox* m_soundGroup = nullptr;
    std::array<QRadioButton*, 3> m_soundChoice{};
    QLabel* m_counter = nullptr;
    QLabel* m_driveBusy[2] = {};
    QLabel* m_driveName[2] = {};
    QLabel* m_cartridgeName = nullptr;
    QLabel* m_tapeName = nullptr;
    QLabel* m_serialOut = nullptr;
    QLabel* m_serialIn = nullptr;
    QLabel* m_lastKey = nullptr;
    QLabel* m_hostKey = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_undefined = nullptr;
    QLabel* m_menuHint = nullptr;
    std::vector<std::pair<uint8_t, QPushButton*>> m_keys;
};

}  // namespace mirla::ui
