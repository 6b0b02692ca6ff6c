/*
 * Starts the windowed program. It checks that a display exists, builds the Qt application, opens
 * the SDL sound devices, prepares the data folder and the settings path, and builds the machine
 * and the main window. Qt's event loop then runs until power-off, a session end or a signal ends
 * it. Signals reach the GUI thread through a socket pair, so the window's sessionEnd runs from the
 * event loop and not inside the handler.
 */
#include "ui/window_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <SDL.h>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

#include "app/settings.h"
#include "machine/startup.h"
#include "ui/main_window.h"
#include "ui/sdl_sound.h"

namespace mirla::ui {

namespace {

// SIGTERM, SIGHUP and SIGINT end the program as a logout does: the signal
// handler only writes a byte, and the event loop ends the session.
int signal_pipe[2] = {-1, -1};

// Only write is called here. The byte's value does not matter, since the notifier only needs to
// wake, and the result is ignored.
void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_pipe[0], &byte, 1);
}

// Returns the folder of the running executable, read from the Linux /proc/self/exe link, or an
// empty path if the link cannot be read.
std::filesystem::path program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

int run_window(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Any one of an X display, a Wayland display or an explicit Qt platform is enough. The check
    // comes before QApplication is built, because Qt would otherwise stop the program with a fatal
    // error when no display can be reached.
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0') &&
        (platform == nullptr || *platform == '\0')) {
        std::cerr << "mirla: no display to open a window on; run mirla --headless MACHINE (see --help)\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("mirla");
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Emulador de APF"));
    QApplication::setWindowIcon(QIcon(":/mirla/mirla.png"));
    // Set before the audio subsystem starts, so SDL installs no SIGINT or SIGTERM handlers of its
    // own over the sigaction ones below.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_AUDIO);

    // With no argument an empty string is passed, and machine_from_argument decides what that
    // means.
    const MachineKind kind = machine_from_argument(argc > 1 ? argv[1] : "");
    WindowContext context;
    context.data_folder = user_data_folder();
    // Without a user data folder, the working directory is used. If that fails too, the path stays
    // empty.
    if (context.data_folder.empty()) {
        std::error_code ec;
        context.data_folder = std::filesystem::current_path(ec);
    }
    const auto program = program_folder();
    const std::string prepared = prepare_data_folder(context.data_folder, {program});
    // A non-empty result is a message that is printed; start-up goes on.
    if (!prepared.empty()) std::cerr << "mirla: " << prepared << '\n';
    context.settings_file = settings_file_path();
    context.program_folders = {context.data_folder, program};

    // "Windows" sound is offered when an output device opens; the tape's
    // sound-card input when a capture device does.
    // A device that will not open is said once, in the devices' own words,
    // and then not used.
    SdlSoundOutput output;
    SdlSoundInput input;
    const bool has_output = output.open();
    const bool has_input = input.open();
    auto say = [](const SoundDeviceMessage& message, const std::string& reason) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(message.caption.data(), static_cast<int>(message.caption.size())),
                        QString::fromUtf8(message.text.data(), static_cast<int>(message.text.size())), QMessageBox::Ok);
        box.setDetailedText(QString::fromStdString(reason));
        box.exec();
    };
    if (!has_output) say(sound_play_open_message, output.error());
    if (!has_input) say(sound_record_open_message, input.error());

    auto machine = make_machine();
    machine_prepare(*machine, kind);
    // Only an opened output is handed over, so the window offers no "Windows" sound without one.
    // The input is always passed, and its available() tells whether it opened.
    MainWindow window(*machine, context, has_output ? &output : nullptr, &input);

    // The handler writes to end 0 and the notifier reads end 1. If the pair cannot be made, no
    // handlers are installed and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window, notifier] {
            char byte;
            [[maybe_unused]] const auto got = ::read(signal_pipe[1], &byte, 1);
            // Disabling the notifier after the first byte keeps a second signal from running
            // sessionEnd again while the application quits.
            notifier->setEnabled(false);
            window.sessionEnd();
            QApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        // With SA_RESTART, system calls interrupted by one of these signals resume instead of
        // failing with EINTR.
        action.sa_flags = SA_RESTART;
        for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &action, nullptr);
    }
    // A desktop session that ends quits the application without closing
    // the window through us.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        window.sessionEnd();
    });
    QObject::connect(&window, &MainWindow::poweredOff, &app, [&output] {
        // Queued sound is dropped, so the speaker falls silent as soon as the machine is switched
        // off.
        output.reset();
        QApplication::quit();
    });

    window.show();
    window.activateWindow();
    const int status = app.exec();
    SDL_Quit();
    return status;
}

}  // namespace mirla::ui
