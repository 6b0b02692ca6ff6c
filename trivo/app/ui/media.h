// The main window's recordings, drag and drop, and Recent Files.
//
// - Util "Record Video..." and "Record Sound..." ask for a file and start a
//   recording (host/recording.h); while it runs the item is checked and
//   reads "Stop Video Recording" / "Stop Sound Recording", and choosing it
//   ends the recording. A recording that cannot be written stops and says
//   so in a message box; closing the window ends both recordings cleanly.
// - A file dropped on the window goes where its kind (app/dropped_file.h)
//   belongs: a cassette plays as "Play Cassette File..." plays it, a CPF
//   image becomes the tape the BASIC ROM's cassette routines read, an S19
//   program becomes the cartridge as the Cartridge dialog makes it, a
//   binary opens the Load Binary dialog with the file filled in (the
//   address is the user's to give), a script starts as the Script window's
//   "Go" starts it. Anything else gets a message saying what can be dropped.
// - File > Recent Files lists the last eight files dropped or opened by the
//   menu commands that open files; choosing one opens it again the way a
//   drop does. "Clear Recent Files" empties the list. The list is kept in
//   the configuration file (app/recent_files.h) and read at start.
#pragma once

#include <QObject>
#include <array>
#include <optional>
#include <string>

#include "app/recent_files.h"
#include "host/recording.h"
#include "machine/host.h"

class QAction;
class QMenu;
class QMimeData;

namespace trivo {
struct Machine;
}

namespace trivo::ui {

class MainWindow;

class MediaController : public QObject {
    Q_OBJECT

public:
    MediaController(MainWindow& window, Machine& machine);
    ~MediaController() override;

    // Adds the Recent Files submenu to the File menu, before the item
    // `before` (Exit).
    void addRecentMenu(QMenu* file, QAction* before);

    // True for the command ids this controller runs.
    static bool handles(int command);
    void runCommand(int command);

    // After every emulated frame: the recordings take it.
    void frameDone();
    // Ends the recordings (window closing).
    void shutdown();

    // Drag and drop: the local files a drag carries, and the drop itself.
    static bool acceptsDrag(const QMimeData* data);
    void drop(const QMimeData* data);

    // Opens a file the way a drop does. True when it was taken.
    bool openFile(const std::string& path);
    // A file opened by a menu command joins Recent Files.
    void noteOpened(const std::string& path);

    const RecentFiles& recent() const { return m_recent; }
    QMenu* recentMenu() const { return m_recentMenu; }
    const VideoRecorder& video() const { return m_video; }
    const SoundRecorder& sound() const { return m_sound; }

private:
    std::optional<std::string> chooseRecordingFile(FilePurpose purpose, const char* title, FileFilter filter,
                                                   const char* name);
    void toggleVideo();
    void toggleSound();
    void stopVideo();
    void stopSound();
    void updateRecordItems();
    void rebuildRecentMenu();
    void saveRecent();
    void warn(const std::string& text);

    MainWindow& m_window;
    Machine& m_machine;
    VideoRecorder m_video;
    SoundRecorder m_sound;
    RecentFiles m_recent;
    QMenu* m_recentMenu = nullptr;
    QAction* m_clearRecent = nullptr;
    std::array<QAction*, recent_files_max> m_recentItems{};
};

}  // namespace trivo::ui
