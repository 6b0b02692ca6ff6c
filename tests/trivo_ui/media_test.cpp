// Files dropped on the window, Recent Files, and the Util menu recordings,
// offscreen: drops are QDropEvents carrying file URLs, dialogs are answered
// as a user would.
#include <QAction>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/media.h"
#include "cassette/deck.h"
#include "trivo/cas_bytes.h"
#include "common/wav_reader.h"
#include "common/file_util.h"
#include "common/riff.h"
#include "machine/commands.h"
#include "machine/settings.h"
#include "png_decode.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

// The file is written in binary mode, so the bytes land exactly as given.
void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
// Text goes through binary mode as well, so "\n" stays a single byte on every platform.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> block_image() { return test::one_program_image(); }

// A mono header at 22050 Hz with 8 bits for 400 samples, followed by a square wave of 10 samples
// at 200 and 10 at 50. That is one period every 20 samples, or 1102.5 Hz.
std::vector<uint8_t> wav_8bit() {
    const auto header = common::wav_header({1, 22050, 8}, 400);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int i = 0; i < 400; ++i) bytes.push_back(i % 20 < 10 ? 200 : 50);
    return bytes;
}

class MediaTest : public WindowTest {
protected:
    // Drags a file over the window and drops it, as a file manager does;
    // true when the window took the drag.
    bool drop(const std::filesystem::path& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        // A refused drag returns before any drop is sent; the test with a text-only drag relies on
        // this.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        // The drop is taken up once the event loop turns.
        QApplication::processEvents();
        QApplication::processEvents();
        return true;
    }
    // Reads the whole config file back, so tests can look for the keys the window has saved.
    std::string config_text() const {
        std::stringstream text;
        text << std::ifstream(machine->config_path).rdbuf();
        return text.str();
    }
    std::vector<std::string> recent() { return window->media().recent().paths; }
    // Hidden actions (slots not in use) and separators are skipped, leaving the file entries and
    // the Clear item.
    std::vector<QString> recent_menu_texts() {
        std::vector<QString> texts;
        for (QAction* a : window->media().recentMenu()->actions()) {
            if (a->isVisible() && !a->isSeparator()) texts.push_back(a->text());
        }
        return texts;
    }
};

TEST_F(MediaTest, EachKindOfFileTakesItsMenuCommandsRoad) {
    start_window();
    const auto dir = scratch.path;
    write(dir / "game.c10", block_image());
    write(dir / "tape.wav", wav_8bit());
    write(dir / "prog.cpf", std::vector<uint8_t>{0x10, 0x20, 0x30});
    // The S1 record puts 0x01 at $A000 and 0x03 at $A002; the checks below look for both.
    write(dir / "prog.s19", std::string("S00600004844521B\nS106A00001020353\nS9030000FC\n"));
    write(dir / "code.bin", std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF});
    write(dir / "run.txt", std::string("WAIT 600\n"));

    // A block image: played on the cassette input, remembered as the tape.
    ASSERT_TRUE(drop(dir / "game.c10"));
    EXPECT_TRUE(machine->deck.playing);
    EXPECT_FALSE(machine->deck.signal_mode);
    EXPECT_EQ(machine->settings.cassette, (dir / "game.c10").string());

    // A WAV recording replaces it, in signal mode.
    ASSERT_TRUE(drop(dir / "tape.wav"));
    EXPECT_TRUE(machine->deck.playing);
    EXPECT_TRUE(machine->deck.signal_mode);

    // A CPF image becomes the byte path's tape as it is.
    ASSERT_TRUE(drop(dir / "prog.cpf"));
    EXPECT_TRUE(machine->deck.playing);
    EXPECT_FALSE(machine->deck.signal_mode);
    EXPECT_EQ(machine->deck.image, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    // The tape is stopped so that the cartridge drop starts with no tape playing.
    deck_stop_tape(*machine);

    // An S19 program becomes the cartridge, its bytes where it says.
    ASSERT_TRUE(drop(dir / "prog.s19"));
    EXPECT_EQ(cart_type(machine->settings), CartType::s19_file);
    EXPECT_EQ(machine->settings.S19filename, (dir / "prog.s19").string());
    EXPECT_EQ(machine->memory_image[0xA000], 0x01);
    EXPECT_EQ(machine->memory_image[0xA002], 0x03);
    EXPECT_NE(config_text().find("S19filename=" + (dir / "prog.s19").string()), std::string::npos);

    // A binary asks for its address in the Load Binary dialog, its name filled in.
    answer_next_modal([&](QWidget* modal) {
        // The dialog's fields are found by their object names.
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("bloadfilename"));
        auto* address = modal->findChild<QLineEdit*>(QStringLiteral("address"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(name->text().toStdString(), (dir / "code.bin").string());
        // The address is given as hex with a leading "$".
        address->setText(QStringLiteral("$4000"));
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(drop(dir / "code.bin"));
    // The test waits for the last byte because the load happens after the dialog closes. Once the
    // last byte is there, the first is checked.
    EXPECT_TRUE(wait_for([&] { return machine->memory_image[0x4003] == 0xEF; }));
    EXPECT_EQ(machine->memory_image[0x4000], 0xDE);

    // A script starts.
    ASSERT_TRUE(drop(dir / "run.txt"));
    EXPECT_TRUE(machine->script.running);

    // Every file taken is in Recent Files, newest first.
    const std::vector<std::string> expected = {
        (dir / "run.txt").string(),  (dir / "code.bin").string(), (dir / "prog.s19").string(),
        (dir / "prog.cpf").string(), (dir / "tape.wav").string(), (dir / "game.c10").string()};
    EXPECT_EQ(recent(), expected);
}

TEST_F(MediaTest, UnknownAndUnreadableFilesAreRefusedWithAMessage) {
    start_window();
    // These are the bytes that open a JPEG file, a kind of file that none of the window's roads
    // takes.
    write(scratch.path / "photo.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    struct Case {
        std::filesystem::path file;
        const char* says;
    };
    const Case cases[] = {
        {scratch.path / "photo.jpg", "does not know what to do with"},
        {scratch.path / "missing.c10", "Cannot read the file"},
        {scratch.path, "Cannot read the file"},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        QString text;
        answer_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
        });
        ASSERT_TRUE(drop(c.file));
        // The box may only appear on a later turn of the event loop, so the test waits until the
        // text is filled in.
        EXPECT_TRUE(wait_for([&] { return !text.isEmpty(); }));
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << text.toStdString();
    }
    // Refused files neither start the tape nor enter Recent Files.
    EXPECT_FALSE(machine->deck.playing);
    EXPECT_TRUE(recent().empty());

    // A drag without local files is not taken.
    QMimeData data;
    data.setText(QStringLiteral("just text"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MediaTest, RecentFilesPersistReopenAndClear) {
    start_window();
    write(scratch.path / "game.c10", block_image());
    write(scratch.path / "tape.wav", wav_8bit());
    ASSERT_TRUE(drop(scratch.path / "game.c10"));
    ASSERT_TRUE(drop(scratch.path / "tape.wav"));
    // The list is saved under [EXTRAS], numbered from recent1 with the newest first.
    EXPECT_NE(config_text().find("[EXTRAS]"), std::string::npos);
    EXPECT_NE(config_text().find("recent1=" + (scratch.path / "tape.wav").string()), std::string::npos);
    EXPECT_NE(config_text().find("recent2=" + (scratch.path / "game.c10").string()), std::string::npos);

    // A new start reads the list back.
    window.reset();
    machine.reset();
    start_window();
    EXPECT_EQ(recent_menu_texts(), (std::vector<QString>{QStringLiteral("&1 tape.wav"),
                                                         QStringLiteral("&2 game.c10"),
                                                         QStringLiteral("Clear Recent Files")}));
    // Picking an entry opens it as a drop does, and moves it to the front.
    EXPECT_FALSE(machine->deck.playing);
    // Entries are counted from command_recent_first, so + 1 is the second entry, game.c10.
    window->runCommand(command_recent_first + 1);
    EXPECT_TRUE(machine->deck.playing);
    EXPECT_FALSE(machine->deck.signal_mode);
    EXPECT_EQ(recent().front(), (scratch.path / "game.c10").string());

    window->runCommand(command_clear_recent);
    EXPECT_TRUE(recent().empty());
    EXPECT_EQ(recent_menu_texts(), (std::vector<QString>{QStringLiteral("Clear Recent Files")}));
    // After clearing, no recent1 line holding a path is left in the config.
    EXPECT_EQ(config_text().find("recent1=/"), std::string::npos);
    window.reset();
    machine.reset();
    start_window();
    EXPECT_TRUE(recent().empty());
}

TEST_F(MediaTest, MenuRecordingsShowTheirStateAndEndWithWholeFiles) {
    start_window();
    const std::string video = scratch.file("clip.png");
    const std::string sound = scratch.file("clip.wav");
    // Each call queues the answer for the next file dialog: it selects the path and accepts
    // through invokeMethod, as the Save button would.
    auto choose = [](const std::string& path) {
        answer_next_modal([path](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(files, "accept");
        });
    };
    QAction* video_item = window->action(command_record_video);
    QAction* sound_item = window->action(command_record_sound);
    choose(video);
    video_item->trigger();
    choose(sound);
    sound_item->trigger();
    EXPECT_TRUE(video_item->isChecked());
    EXPECT_EQ(video_item->text(), QStringLiteral("Stop Video Recording"));
    EXPECT_EQ(sound_item->text(), QStringLiteral("Stop Sound Recording"));
    // The test waits for at least 10 video frames before stopping, so the APNG has frames to
    // count.
    ASSERT_TRUE(wait_for([&] { return window->media().video().frames() >= 10; }));

    video_item->trigger();
    EXPECT_FALSE(video_item->isChecked());
    EXPECT_EQ(video_item->text(), QStringLiteral("Record Video..."));
    // The file is read up to 64 MiB. A failed read gives an empty vector, and then the frame check
    // fails.
    const auto bytes = common::read_file(video, size_t{1} << 26).value_or(std::vector<uint8_t>{});
    const png_test::Animation a = png_test::read_apng(bytes);
    EXPECT_GE(a.frames.size(), 10u);

    // Closing the window ends the sound recording with its file whole.
    const uint32_t samples_at_least = window->media().sound().samples();
    window->close();
    common::WavReader wav;
    ASSERT_EQ(wav.open(sound, common::WavAccept::pcm8_or_16), common::WavOpenResult::ok);
    EXPECT_EQ(wav.bits_per_sample(), 16);
    EXPECT_GE(wav.frame_count(), samples_at_least);
    EXPECT_GT(wav.frame_count(), 0u);
}

TEST_F(MediaTest, ARecordingThatCannotBeWrittenStopsWithAMessageAndTheMachineRunsOn) {
    // Every write to /dev/full fails for lack of space, while opening it succeeds.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    start_window();
    answer_next_modal([](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        // The device exists: no question about replacing it, and no ".wav"
        // added to its name.
        files->setOption(QFileDialog::DontConfirmOverwrite);
        files->setDefaultSuffix(QString());
        files->selectFile(QStringLiteral("/dev/full"));
        QMetaObject::invokeMethod(files, "accept");
    });
    window->runCommand(command_record_sound);
    // Opening succeeds, so the recording starts; the failure comes with the first write.
    ASSERT_TRUE(window->media().sound().recording());
    QString text;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
    });
    ASSERT_TRUE(wait_for([&] { return !text.isEmpty(); }));
    EXPECT_TRUE(text.contains(QStringLiteral("Recording stopped: cannot write"))) << text.toStdString();
    EXPECT_FALSE(window->media().sound().recording());
    EXPECT_EQ(window->action(command_record_sound)->text(), QStringLiteral("Record Sound..."));
    // The sound device is the machine's own again, and frames go on.
    EXPECT_NE(machine->sound.sink, static_cast<const AudioSink*>(&window->media().sound()));
    // One more frame runs, showing the machine carries on after the failure.
    next_frame();
}

}  // namespace
}  // namespace trivo::test
