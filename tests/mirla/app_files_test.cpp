// mirla's own files: the key map file, the BASIC export and the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/exports.h"
#include "app/key_map_file.h"
#include "app/settings.h"
#include "common/file_util.h"
#include "firmware/basic_image.h"
#include "machine/keys.h"
#include "machine/s19.h"
#include "machine/startup.h"
#include "mirla_fixture.h"
#include "scratch_folder.h"

namespace {

using namespace mirla;

// Every entry starts as no_key, so any entry that differs afterwards was set by the line under
// test.
KeyMap empty_map() {
    KeyMap map;
    map.fill(no_key);
    return map;
}

// Each case reads one line into an empty map. If expected is 255, nothing may change; otherwise
// exactly the looked-at entry changes. The "-5,12" case looks at 251, where -5 would land if it
// were wrapped into a byte. "256,12" looks at 0, where 256 would land.
TEST(KeyMapFile, LinesMapHostKeysAndOthersAreIgnored) {
    struct Case {
        const char* text;
        int host;      // the entry looked at
        int expected;  // its key afterwards (255: unchanged)
    };
    const Case cases[] = {
        {"65,12", 65, 12},
        {"65 12", 65, 12},
        {"  65 , , 12 \"A legend, with a comma\"", 65, 12},
        {"65,12\r", 65, 12},
        {"\"65\",\"12\"", 65, 12},   // a quoted number is still the field
        {"65", 65, 0},               // a missing key number counts as 0
        {"0,12", 0, 255},            // host code 0: ignored
        {"A,12", 65, 255},           // a letter first: ignored
        {"65x,12", 65, 255},         // not a number as a whole
        {"-5,12", 251, 255},
        {"256,12", 0, 255},          // beyond the virtual-key codes
        {"65,256", 65, 255},         // beyond the key numbers
        {"65,abc", 65, 255},
        {"\"Cada línea\" 65 12", 65, 255},
        {"", 65, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyMap map = empty_map();
        key_map_read_text(c.text, map);
        EXPECT_EQ(map[static_cast<size_t>(c.host)], c.expected);
        int changed = 0;
        for (uint8_t k : map) changed += k != no_key;
        EXPECT_EQ(changed, c.expected == 255 ? 0 : 1);
    }
}

// For every machine kind, the built-in map survives export and re-reading unchanged, with two
// extra entries. One is the cassette button 240. The other is key 0 on the highest code 0xFE,
// which shows that a key number of 0 is written out and read back rather than skipped.
TEST(KeyMapFile, ExportReadsBackToTheSameMap) {
    for (MachineKind kind : {MachineKind::apf, MachineKind::vendel1, MachineKind::qlumen1, MachineKind::qlumen2}) {
        SCOPED_TRACE(static_cast<int>(kind));
        KeyMap map = builtin_key_map(kind, true);
        map[0x41] = 240;  // a cassette button too
        map[0xFE] = 0;    // key 0 from the highest code
        const std::string text = key_map_export_text(kind, map);
        KeyMap read = empty_map();
        key_map_read_text(text, read);
        EXPECT_EQ(read, map);
    }
}

// After the fixed header, there is one line per mapped code, in order of key number and then host
// code. Each line has the host code padded to three characters, the key number to five and a
// quoted legend. Codes 9 and 13 both give key 82 and appear in that order.
TEST(KeyMapFile, ExportHasTheHeaderAndAlignedLinesInKeyOrder) {
    KeyMap map = empty_map();
    map[0x58] = 0;    // X
    map[0x5A] = 1;    // Z
    map[0x20] = 80;   // sp
    map[0x0D] = 82;   // re: lines go by key number, then by code
    map[0x09] = 82;   // two codes for one key: ascending codes
    map[0x6A] = 240;  // the cassette's play button
    map[0x7A] = 241;  // its sound-card input
    const std::string text = key_map_export_text(MachineKind::apf, map);
    const std::string expected =
        "Cada línea debe tener al menos dos números.\n"
        "El primero representa el valor producido\n"
        "por Windows al apretar una tecla (Aparece\n"
        "entre las dos N mientras se ejecuta el\n"
        "programa) y el segundo la tecla correspondiente\n"
        "del APF (ver tabla).\n"
        "Cualquier línea que empiece por algo que no\n"
        "sea un número es ignorada.\n"
        " 88    0 \"X\"\n"
        " 90    1 \"Z\"\n"
        " 32   80 \"sp\"\n"
        "  9   82 \"re\"\n"
        " 13   82 \"re\"\n"
        "106  240 \"Play\"\n"
        "122  241 \"Aud\"\n";
    EXPECT_EQ(text, expected);
}

// Reading a missing file returns false and leaves the map as it was. Once the file exists, its
// non-numeric first line is skipped and "65,12" sets entry 65.
TEST(KeyMapFile, MissingFileLeavesTheMapAlone) {
    test_support::ScratchFolder scratch;
    KeyMap map = builtin_key_map(MachineKind::apf, true);
    const KeyMap before = map;
    EXPECT_FALSE(key_map_read_file(scratch.path / "Mirla.kys", map));
    EXPECT_EQ(map, before);
    ASSERT_TRUE(common::write_file_atomic(scratch.file("Mirla.kys"), "texto\n65,12\n"));
    EXPECT_TRUE(key_map_read_file(scratch.path / "Mirla.kys", map));
    EXPECT_EQ(map[65], 12);
    EXPECT_EQ(key_map_file_name(MachineKind::qlumen2), "QLumen2.kys");
}

// The export holds 32-byte records: 128 of them cover 6800-77FF and 256 cover 8000-9FFF, and the
// S9 end record brings the total to 385 lines. All hex digits are uppercase. Loading the text into
// a fresh machine gives 384 records with no bad lines. Both windows then match basic_image counted
// from 6800, while the gap 7800-7FFF stays 0xFF.
TEST(BasicExport, RecordsCoverBothWindowsAndLoadBackWithoutChecksumErrors) {
    auto source = mirla_test::make_test_machine(MachineKind::apf, false);
    machine_load_builtin_roms(*source);
    const std::string text = basic_s19_text(*source);

    // 4096 / 32 + 8192 / 32 records and the end record.
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 128u + 256u + 1u);
    EXPECT_EQ(text.substr(0, 8), "S1236800");
    EXPECT_NE(text.find("\nS1238000"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "S9030000FC\n");
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);

    auto target = mirla_test::make_test_machine(MachineKind::apf, false);
    const S19Load load = s19_load_text(*target, text);
    EXPECT_TRUE(load.checksum_lines.empty());
    EXPECT_TRUE(load.malformed_lines.empty());
    EXPECT_EQ(load.records, 384);
    const auto& basic = trivo::firmware::basic_image;
    for (unsigned a = 0x6800; a < 0xA000; ++a) {
        const bool in_rom = a < 0x7800 || a >= 0x8000;
        ASSERT_EQ(target->memory_image[a], in_rom ? basic[a - 0x6800] : 0xFF) << std::hex << a;
    }
}

TEST(BasicExport, ChecksumOfAKnownRecord) {
    auto m = mirla_test::make_test_machine(MachineKind::apf, false);
    for (unsigned a = 0x6800; a < 0x6820; ++a) m->memory_image[a] = 0;
    m->memory_image[0x6800] = 0x01;
    // 23 + 68 + 00 + 01 = 8C; FF - 8C = 73.
    const std::string first = basic_s19_text(*m).substr(0, 75);
    EXPECT_EQ(first, "S1236800" + std::string("01") + std::string(62, '0') + "73\n");
}

// Each test gets its own scratch folder. The settings file lies one folder down, in cfg.
class SettingsTest : public ::testing::Test {
protected:
    test_support::ScratchFolder scratch;
    std::filesystem::path ini() const { return scratch.path / "cfg" / "mirla.ini"; }
};

// An empty profile gives position 0,0, scale 2, no keypad and no sound. The two disk files and the
// tape file are named inside the program folder that is passed in.
TEST_F(SettingsTest, DefaultsNameTheProgramFolder) {
    const common::Profile empty;
    const Settings s = settings_from_profile(empty, scratch.path, true);
    EXPECT_EQ(s.xpos, 0);
    EXPECT_EQ(s.ypos, 0);
    EXPECT_EQ(s.fdisco0, (scratch.path / "DISCO0.APD").string());
    EXPECT_EQ(s.fdisco1, (scratch.path / "DISCO1.APD").string());
    EXPECT_EQ(s.fcinta, (scratch.path / "CASSETTE.APT").string());
    EXPECT_EQ(s.escala, 2);
    EXPECT_EQ(s.numkp, 0);
    EXPECT_EQ(s.sonido, 0);
}

// The sound_device flag tells whether a sound card is present. sonido=2 drops to 0 without one,
// and sonido=1 drops to 0 even with one. Out-of-range values fall back to their defaults: escala=3
// becomes 2, sonido=7 becomes 0 and xpos=99999999 becomes 0. Section and key names match
// regardless of case.
TEST_F(SettingsTest, ValuesAreReadAndAbsurdOnesFallBack) {
    struct Case {
        const char* text;
        bool sound_device;
        int escala, numkp, sonido, xpos;
    };
    const Case cases[] = {
        {"[Aspecto]\nescala=1\nnumkp=2\nsonido=2\n[Forma]\nxpos=40\n", true, 1, 0, 2, 40},
        {"[Aspecto]\nsonido=2\n", false, 2, 0, 0, 0},  // no sound device
        {"[Aspecto]\nsonido=1\n", true, 2, 0, 0, 0},   // no PC speaker here
        {"[Aspecto]\nescala=3\nsonido=7\n[Forma]\nxpos=99999999\n", true, 2, 0, 0, 0},
        {"[aspecto]\nESCALA=1\n", true, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = settings_from_profile(common::profile_parse(c.text), scratch.path, c.sound_device);
        EXPECT_EQ(s.escala, c.escala);
        EXPECT_EQ(s.numkp, c.numkp);
        EXPECT_EQ(s.sonido, c.sonido);
        EXPECT_EQ(s.xpos, c.xpos);
    }
    // Relative file names are resolved against the program folder, while absolute ones are kept as
    // written.
    const Settings relative = settings_from_profile(
        common::profile_parse("[Ficheros]\nfdisco0=otro.apd\nfcinta=/cintas/juego.apw\n"), scratch.path, true);
    EXPECT_EQ(relative.fdisco0, (scratch.path / "otro.apd").string());
    EXPECT_EQ(relative.fcinta, "/cintas/juego.apw");
}

// Saving over an existing file keeps the sections it does not use, such as [Otro], and writes
// every key, including numkp at its default 0. Reading the file back gives the saved values,
// including the negative ypos.
TEST_F(SettingsTest, SaveWritesEveryKeyAndKeepsTheFilesOtherLines) {
    std::filesystem::create_directories(ini().parent_path());
    ASSERT_TRUE(common::write_file_atomic(ini().string(), "; mine\n[Otro]\nclave=1\n[Aspecto]\nescala=1\n"));
    Settings s = settings_defaults(scratch.path);
    s.xpos = 12;
    s.ypos = -3;
    s.escala = 1;
    s.sonido = 2;
    s.fcinta = "/x/y.APB";
    ASSERT_TRUE(settings_save(ini(), s));
    common::Profile p;
    ASSERT_EQ(common::profile_load(ini().string(), p), common::ProfileStatus::loaded);
    EXPECT_EQ(common::profile_get(p, "Otro", "clave"), "1");
    const Settings back = settings_from_profile(p, scratch.path, true);
    EXPECT_EQ(back.xpos, 12);
    EXPECT_EQ(back.ypos, -3);
    EXPECT_EQ(back.escala, 1);
    EXPECT_EQ(back.sonido, 2);
    EXPECT_EQ(back.fcinta, "/x/y.APB");
    EXPECT_EQ(back.fdisco0, s.fdisco0);
    EXPECT_EQ(common::profile_get(p, "Aspecto", "numkp"), "0");
}

// The absolute XDG_CONFIG_HOME is used. The relative XDG_DATA_HOME is ignored, so the data folder
// falls back to HOME/.local/share/mirla. HOME is set to its own value or /home/u so that it always
// exists. Both XDG variables are put back afterwards, or unset if they were absent before.
TEST_F(SettingsTest, FoldersFollowTheDesktopVariables) {
    const char* saved_config = std::getenv("XDG_CONFIG_HOME");
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    const std::string keep_config = saved_config ? saved_config : "";
    const std::string keep_data = saved_data ? saved_data : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/home/u", 1);
    EXPECT_EQ(settings_file_path(), std::filesystem::path("/cfg/mirla/mirla.ini"));
    EXPECT_EQ(user_data_folder(), std::filesystem::path(getenv("HOME")) / ".local/share/mirla");
    if (saved_config) setenv("XDG_CONFIG_HOME", keep_config.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (saved_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST_F(SettingsTest, DataFolderGetsTheMonitorsButKeepsTheUsersOwn) {
    const auto source = scratch.path / "program";
    const auto data = scratch.path / "data" / "mirla";
    std::filesystem::create_directories(source);
    for (const char* name : {"Vend1.s19", "QLumen1.s19", "QLumen2.s19"})
        ASSERT_TRUE(common::write_file_atomic((source / name).string(), std::string("S9030000FC\n") + name));
    std::filesystem::create_directories(data);
    ASSERT_TRUE(common::write_file_atomic((data / "QLumen1.s19").string(), "mine"));
    EXPECT_EQ(prepare_data_folder(data, {scratch.path / "nowhere", source}), "");
    EXPECT_EQ(common::read_file((data / "Vend1.s19").string(), 100)->size(), 20u);
    const auto own = common::read_file((data / "QLumen1.s19").string(), 100);
    EXPECT_EQ(std::string(own->begin(), own->end()), "mine");
    EXPECT_NE(prepare_data_folder(scratch.path / "program" / "Vend1.s19" / "sub", {source}), "");
}

}  // namespace
