/*
 * MediaController routes the recording, Recent Files and drop commands the main window hands it,
 * and opens files by their kind. Recordings start after a save dialog from the host, take each
 * finished frame through frameDone and are ended by shutdown when the window closes. A dropped or
 * recent file goes through openFile, which reads its first bytes, classifies it and passes it to
 * the tape deck, the cartridge settings, the Load Binary dialog or the script runner. A file that
 * is taken is passed to noteOpened, which updates m_recent and then refreshes the fixed set of
 * menu items that addRecentMenu creates. Until addRecentMenu has run, rebuildRecentMenu does
 * nothing.
 */
#include "app/ui/media.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/dropped_file.h"
#include "app/ui/main_window.h"
#include "automation/automation.h"
#include "cassette/deck.h"
#include "common/file.h"
#include "machine/commands.h"
#include "machine/config.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/settings.h"

namespace trivo::ui {

namespace {

constexpr const char* caption = "trivo";

// The local files a drag carries, in order.
std::vector<std::string> local_files(const QMimeData* data) {
    std::vector<std::string> files;
    // A null drag or one without URLs gives an empty list, and URLs that are not local files are
    // skipped, so acceptsDrag refuses a drag that carries only web links.
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

// The first bytes of a regular file; no value when it cannot be read.
std::optional<std::vector<uint8_t>> file_head(const std::string& path) {
    common::File f = common::File::open_regular(path);
    if (!f) return std::nullopt;
    // Reads at most dropped_head_bytes and trims the vector to what was read, so a 10-byte file
    // gives 10 bytes. Only a read error gives no value; a short read does not.
    std::vector<uint8_t> head(dropped_head_bytes);
    const size_t got = std::fread(head.data(), 1, head.size(), f.get());
    if (std::ferror(f.get())) return std::nullopt;
    head.resize(got);
    return head;
}

}  // namespace

MediaController::MediaController(MainWindow& window, Machine& machine)
    : QObject(&window), m_window(window), m_machine(machine) {
    // The list is read only when there is a configuration path; otherwise it starts empty and
    // saveRecent writes nothing.
    if (!m_machine.config_path.empty()) m_recent = recent_files_read(m_machine.config_path);
}

MediaController::~MediaController() = default;

// The Recent Files range is inclusive at both ends, one id for each slot that addRecentMenu
// creates.
bool MediaController::handles(int command) {
    return command == command_record_video || command == command_record_sound ||
           command == command_clear_recent ||
           (command >= command_recent_first && command <= command_recent_last);
}

void MediaController::addRecentMenu(QMenu* file, QAction* before) {
    m_recentMenu = new QMenu(QStringLiteral("Recent Files"), file);
    file->insertMenu(before, m_recentMenu);
    // The separator is also inserted before `before`, so it sits between the submenu and Exit.
    file->insertSeparator(before);
    // All recent_files_max items are created once here; rebuildRecentMenu later only hides, shows
    // and relabels them.
    for (int i = 0; i < recent_files_max; ++i) {
        auto* item = new QAction(m_recentMenu);
        const int command = command_recent_first + i;
        item->setData(command);
        // The item calls back through the window's runCommand rather than through this controller
        // directly.
        connect(item, &QAction::triggered, this, [this, command] { m_window.runCommand(command); });
        m_recentMenu->addAction(item);
        m_recentItems[static_cast<size_t>(i)] = item;
    }
    m_recentMenu->addSeparator();
    m_clearRecent = m_recentMenu->addAction(QStringLiteral("Clear Recent Files"));
    m_clearRecent->setData(command_clear_recent);
    connect(m_clearRecent, &QAction::triggered, this,
            [this] { m_window.runCommand(command_clear_recent); });
    // Items beyond the stored list are hidden at once, and the record items take their checked
    // state and text.
    rebuildRecentMenu();
    updateRecordItems();
}

void MediaController::runCommand(int command) {
    if (command == command_record_video) {
        toggleVideo();
    } else if (command == command_record_sound) {
        toggleSound();
    } else if (command == command_clear_recent) {
        m_recent.paths.clear();
        rebuildRecentMenu();
        saveRecent();
    } else if (command >= command_recent_first && command <= command_recent_last) {
        const size_t index = static_cast<size_t>(command - command_recent_first);
        // An index past the current list does nothing. The path is copied, so the string openFile
        // holds does not refer into the list that noteOpened then updates.
        if (index < m_recent.paths.size()) openFile(std::string(m_recent.paths[index]));
    }
}

// ---------------------------------------------------------------- recordings

// Asks where a recording goes: the save dialog, starting at `name` in the
// start-up folder. No value when the user cancels.
std::optional<std::string> MediaController::chooseRecordingFile(FilePurpose purpose, const char* title,
                                                                FileFilter filter, const char* name) {
    FileRequest request;
    request.purpose = purpose;
    request.title = title;
    request.filters = {std::move(filter), {"All Files (*.*)", "*.*"}};
    // The extension without its dot, so "recording.png" gives "png".
    request.default_extension = std::filesystem::path(name).extension().string().substr(1);
    // For example, the start-up folder joined with "recording.wav".
    request.start_path = (std::filesystem::path(m_window.startupDirectory()) / name).string();
    request.overwrite_prompt = true;
    return m_machine.host->choose_save_file(request);
}

void MediaController::toggleVideo() {
    // Choosing the item while recording stops the recording instead of asking for a new file.
    if (m_video.recording()) {
        stopVideo();
        return;
    }
    const auto path = chooseRecordingFile(FilePurpose::video_recording, "Record Video",
                                          {"Animated PNG (*.png)", "*.png"}, "recording.png");
    if (!path) return;
    // updateRecordItems runs whether or not the start worked, so the item shows the recorder's
    // real state.
    if (!m_video.start(m_machine, *path)) warn("Cannot create the recording\n " + *path);
    updateRecordItems();
}

void MediaController::toggleSound() {
    if (m_sound.recording()) {
        stopSound();
        return;
    }
    const auto path = chooseRecordingFile(FilePurpose::sound_recording, "Record Sound",
                                          {"WAV Files (*.wav)", "*.wav"}, "recording.wav");
    if (!path) return;
    if (!m_sound.start(m_machine, *path)) warn("Cannot create the recording\n " + *path);
    updateRecordItems();
}

void MediaController::stopVideo() {
    // The path is read before stop, so the message names the file whatever stop leaves in the
    // recorder.
    const std::string path = m_video.path();
    if (!m_video.stop(m_machine)) warn("The recording could not be finished:\n " + path);
    updateRecordItems();
}

void MediaController::stopSound() {
    const std::string path = m_sound.path();
    if (!m_sound.stop(m_machine)) warn("The recording could not be finished:\n " + path);
    updateRecordItems();
}

void MediaController::frameDone() {
    // A failed write has already ended that recording; the machine goes on,
    // and the message waits until the frames of this turn have run.
    auto tell = [this](const std::string& path) {
        const std::string text =
            "Recording stopped: cannot write\n " + path + "\nThe file was removed; everything else goes on.";
        // The text is captured by value because the local string is gone when the queued call
        // runs.
        QMetaObject::invokeMethod(this, [this, text] { warn(text); }, Qt::QueuedConnection);
    };
    if (!m_video.frame(m_machine)) {
        updateRecordItems();
        tell(m_video.path());
    }
    if (!m_sound.frame(m_machine)) {
        // The sound recorder is also stopped here before its item is updated.
        m_sound.stop(m_machine);
        updateRecordItems();
        tell(m_sound.path());
    }
}

void MediaController::shutdown() {
    // Only recordings still running are stopped. A failure goes to the host's debug output, not to
    // a message box.
    if (m_video.recording() && !m_video.stop(m_machine)) {
        m_machine.host->debug_output("The recording " + m_video.path() + " could not be finished\n");
    }
    if (m_sound.recording() && !m_sound.stop(m_machine)) {
        m_machine.host->debug_output("The recording " + m_sound.path() + " could not be finished\n");
    }
}

void MediaController::updateRecordItems() {
    // Each item is updated only when the window has an action for its command.
    if (QAction* video = m_window.action(command_record_video)) {
        video->setCheckable(true);
        video->setChecked(m_video.recording());
        video->setText(m_video.recording() ? QStringLiteral("Stop Video Recording")
                                           : QStringLiteral("Record Video..."));
    }
    if (QAction* sound = m_window.action(command_record_sound)) {
        sound->setCheckable(true);
        sound->setChecked(m_sound.recording());
        sound->setText(m_sound.recording() ? QStringLiteral("Stop Sound Recording")
                                           : QStringLiteral("Record Sound..."));
    }
}

// ---------------------------------------------------------------- drops

bool MediaController::acceptsDrag(const QMimeData* data) { return !local_files(data).empty(); }

void MediaController::drop(const QMimeData* data) {
    const std::vector<std::string> files = local_files(data);
    // One file at a time: the machine has one tape, one cartridge slot.
    if (!files.empty()) openFile(files.front());
}

bool MediaController::openFile(const std::string& path) {
    Machine& m = m_machine;
    const auto head = file_head(path);
    // An unreadable file is refused before it is classified and never joins Recent Files.
    if (!head) {
        warn("Cannot read the file\n " + path);
        return false;
    }
    const DroppedKind kind = classify_dropped_file(path, *head);
    bool taken = false;
    switch (kind) {
        case DroppedKind::cassette:
            // The tape cannot be swapped while quick typing is feeding text in.
            if (m.quicktype.active) {
                warn("The cassette cannot play while text is being typed in.");
                return false;
            }
            m.deck.log_name.clear();
            // The tape playing before is stopped; a refusal shows its own message.
            taken = deck_open_cassette_file(m, path);
            if (taken) {
                m.settings.cassette = path;
                // The choice reaches the configuration file only when there is a configuration
                // path.
                if (!m.config_path.empty()) {
                    config_write_file_choice(m.config_path, m.settings, FilesKey::cassette);
                }
            }
            break;
        case DroppedKind::cassette_cpf:
            taken = deck_load_image(m, path);
            if (!taken) {
                warn("Cannot use the cassette image\n " + path);
            } else {
                m.settings.cassette = path;
                if (!m.config_path.empty()) {
                    config_write_file_choice(m.config_path, m.settings, FilesKey::cassette);
                }
            }
            break;
        case DroppedKind::s19_program: {
            // The change is made on a copy of the settings and goes through applySettings, as the
            // Cartridge dialog would apply it.
            Settings scratch = m.settings;
            set_cart_type(scratch, CartType::s19_file);
            scratch.S19filename = path;
            // A refused file speaks for itself when the images are loaded.
            m_window.applySettings(command_cartridge, scratch);
            // The file counts as taken even if loading refuses it later, so it still joins Recent
            // Files.
            taken = true;
            break;
        }
        case DroppedKind::binary:
            // Here taken means the dialog ended with OK. The preset fills the file name into the
            // dialog's scratch copy of the settings.
            taken = m_window.runSettingsDialog(command_load_binary, [&](Settings& s) {
                s.bloadfilename = path;
            });
            break;
        case DroppedKind::script:
            taken = script_start(m, path);
            if (!taken) {
                warn("The script cannot start while a script, a tape or typing runs:\n " + path);
            }
            break;
        case DroppedKind::unknown:
            warn("trivo does not know what to do with\n " + path +
                 "\n\nDrop a cassette (CPF, WAV, CAS, C10, K7), an S19 program, a binary "
                 "file (.bin, .obj) or a script (.txt).");
            // This returns before noteOpened, so unknown files never enter the list.
            return false;
    }
    if (taken) noteOpened(path);
    return taken;
}

// ---------------------------------------------------------------- recent files

void MediaController::noteOpened(const std::string& path) {
    // The list holds absolute names, so an entry opens the same file
    // whatever the current folder.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // If absolute() fails, the path is kept as given. Otherwise "/work/tapes/../game.cpf" becomes
    // "/work/game.cpf". When recent_files_add reports no change, the menu and the file are left
    // alone.
    if (!recent_files_add(m_recent, ec ? path : absolute.lexically_normal().string())) return;
    rebuildRecentMenu();
    saveRecent();
}

void MediaController::rebuildRecentMenu() {
    if (m_recentMenu == nullptr) return;
    for (size_t i = 0; i < m_recentItems.size(); ++i) {
        QAction* item = m_recentItems[i];
        // With 3 paths, items 0 to 2 show "&1 name" to "&3 name" and the rest are hidden.
        const bool used = i < m_recent.paths.size();
        item->setVisible(used);
        if (used) {
            const QString path = QString::fromStdString(m_recent.paths[i]);
            // "&1 name" gives each entry its number as the mnemonic.
            item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
            item->setToolTip(path);
            item->setStatusTip(path);
        }
    }
    // Clear Recent Files is enabled only while the list has entries.
    m_clearRecent->setEnabled(!m_recent.paths.empty());
}

void MediaController::saveRecent() {
    // Without a configuration path nothing is written. A failed write is only reported to the
    // debug output.
    if (m_machine.config_path.empty()) return;
    if (!recent_files_write(m_machine.config_path, m_recent)) {
        m_machine.host->debug_output("Recent files not saved: cannot write " +
                                     m_machine.config_path + "\n");
    }
}

void MediaController::warn(const std::string& text) {
    // Every warning is a modal host message box with the "trivo" caption.
    m_machine.host->message_box(caption, text, MessageIcon::warning);
}

}  // namespace trivo::ui
