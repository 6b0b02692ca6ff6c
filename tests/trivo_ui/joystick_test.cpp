/*
 * Drives controller input end to end with SDL's virtual joysticks. VirtualPad attaches a device
 * and sets its axes, hat and buttons. JoystickWindowTest starts the window with its own
 * JoystickSlots and a key map that ties the stick directions and each button to APF keys. Each
 * test then advances one frame and reads the machine's key_state and joy_value. The scaling
 * helpers are checked on their own, and further tests cover slot assignment on plug and unplug,
 * the settings switch, window focus and the keyboard dialog's recording of a controller.
 */
#include <SDL.h>

#include <QWidget>
#include <string>
#include <vector>

#include "app/ui/keyboard_dialogs.h"
#include "host/keyboard.h"
#include "host/ui/keyboard_picture.h"
#include "machine/commands.h"
#include "host/ui/sdl_joysticks.h"
#include "window_fixture.h"

namespace trivo::test {
namespace {

using ui::JoystickSlots;

// A game controller of SDL's own, as a test plugs it in: two axes, 26
// buttons, one hat. Pulled out when it goes.
class VirtualPad {
public:
    // SDL returns a negative index when the device cannot be attached; handle then stays null, so
    // plugged() is false and each test's ASSERT reports SDL_GetError().
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 26, 1);
        if (index < 0) return;
        // The instance ID is kept because device indices shift as devices come and go; unplug()
        // finds the device again by this ID.
        id = SDL_JoystickGetDeviceInstanceID(index);
        // A handle of the test's own to set its controls with.
        handle = SDL_JoystickOpen(index);
    }
    // Unplugging in the destructor means a pad never outlives the test that made it.
    ~VirtualPad() { unplug(); }
    // Copies would detach and close the same device twice, so copying is deleted.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return handle != nullptr; }
    // A second call does nothing, because the null handle is checked first. The device is detached
    // by scanning the current indices for the saved ID, and only then is the test's own handle
    // closed.
    void unplug() {
        if (handle == nullptr) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
        SDL_JoystickClose(handle);
        handle = nullptr;
    }
    // The hat is set on every call, and it defaults to centred, so a call with only x and y also
    // releases a hat left pressed by an earlier call.
    void stick(Sint16 x, Sint16 y, Uint8 hat = SDL_HAT_CENTERED) {
        SDL_JoystickSetVirtualAxis(handle, 0, x);
        SDL_JoystickSetVirtualAxis(handle, 1, y);
        SDL_JoystickSetVirtualHat(handle, 0, hat);
    }
    // SDL numbers buttons from 0, so button 1 is SDL's button 0.
    void button(int number, bool down) {  // number 1-26
        SDL_JoystickSetVirtualButton(handle, number - 1, down ? 1 : 0);
    }

    // Stays -1 when attaching failed.
    SDL_JoystickID id = -1;
    SDL_Joystick* handle = nullptr;
};

// Collects the indices of the pressed keys in ascending order, so the tests compare against sorted
// vectors; an empty vector means no key is down.
std::vector<int> apf_keys_down(const Machine& m) {
    std::vector<int> down;
    for (int k = 0; k < static_cast<int>(m.key_state.size()); ++k) {
        if (m.key_state[k]) down.push_back(k);
    }
    return down;
}

// The left hand controller's directions.
constexpr int lj_north = 0x42, lj_south = 0x43, lj_east = 0x44, lj_west = 0x45;

class JoystickWindowTest : public WindowTest {
protected:
    // Without the joystick subsystem, or with a real pad that would take slot 0 first, the tests
    // are skipped rather than failed.
    void SetUp() override {
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) GTEST_SKIP() << "no SDL joystick subsystem";
        // Slot order is only predictable without real controllers attached.
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real controller is attached";
    }
    // The window is torn down before the JoystickSlots whose raw pointer it was handed, so the
    // window never holds a pointer to freed slots.
    void TearDown() override {
        WindowTest::TearDown();
        controllers.reset();
    }
    // The window with the controllers' directions on the left hand
    // controller's and button b of the first controller on APF key b - 1.
    void start_with_slots(const std::function<void(Settings&)>& more = {}) {
        // Each start gets fresh slots, so slot assignment always begins empty.
        controllers = std::make_unique<JoystickSlots>();
        start_window(
            [&](Settings& s) {
                // Both switches are on by default; the test with joykeyenable = 0 shows that this
                // flag alone stops controllers from pressing keys.
                s.emulatedflag = 1;
                s.joykeyenable = 1;
                s.emu_key_map[lj_west] = "JL";
                s.emu_key_map[lj_east] = "JR";
                s.emu_key_map[lj_north] = "JU";
                s.emu_key_map[lj_south] = "JD";
                // The loop maps button b to key b - 1 with the code "J" plus a letter: for
                // example, b = 2 gives "Jb" on key 0x01, and b = 26 gives "Jz" on key 0x19.
                for (int b = 1; b <= 26; ++b) {
                    s.emu_key_map[b - 1] = std::string("J") + static_cast<char>('a' + b - 1);
                }
                // The extra settings run after the defaults, so a test can override any of them.
                if (more) more(s);
            },
            controllers.get());
    }

    std::unique_ptr<JoystickSlots> controllers;
};

// The expected values match x*720/32767 for positive x and x*720/32768 for negative x, truncated
// toward zero: 29536*720/32767 = 649.004 gives 649, while 29535 gives 648.98 and so 648. Hat
// angles are hundredths of a degree, counted clockwise from up: right-down is 135 degrees, or
// 13500.
TEST(JoystickScaling, AxesAndHatsInTheHostLayout) {
    EXPECT_EQ(ui::scaledAxis(0), 0);
    EXPECT_EQ(ui::scaledAxis(32767), 720);
    EXPECT_EQ(ui::scaledAxis(-32768), -720);
    // The dead zone's edge (649) falls between these.
    EXPECT_EQ(ui::scaledAxis(29536), 649);
    EXPECT_EQ(ui::scaledAxis(29535), 648);
    EXPECT_EQ(ui::scaledAxis(-29537), -649);
    EXPECT_EQ(ui::scaledAxis(-29536), -648);
    EXPECT_EQ(ui::hatAngle(SDL_HAT_UP), 0u);
    EXPECT_EQ(ui::hatAngle(SDL_HAT_RIGHTDOWN), 13500u);
    EXPECT_EQ(ui::hatAngle(SDL_HAT_LEFTUP), 31500u);
    EXPECT_EQ(ui::hatAngle(SDL_HAT_CENTERED), pov_centred);
}

// joy_value is 0xFF at rest. In this table north clears 0x01, south 0x02, west 0x04 and east 0x08,
// so north and east together give 0xF6.
TEST_F(JoystickWindowTest, StickAndHatPressTheMappedDirectionKeys) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    start_with_slots();
    const struct Case {
        const char* name;
        Sint16 x, y;
        Uint8 hat;
        std::vector<int> keys;
        int joy_value;
    } cases[] = {
        {"centred", 0, 0, SDL_HAT_CENTERED, {}, 0xFF},
        {"right at the dead zone's edge", 29536, 0, SDL_HAT_CENTERED, {lj_east}, 0xF7},
        {"right just inside it", 29535, 0, SDL_HAT_CENTERED, {}, 0xFF},
        {"left at the edge", -29537, 0, SDL_HAT_CENTERED, {lj_west}, 0xFB},
        {"left just inside", -29536, 0, SDL_HAT_CENTERED, {}, 0xFF},
        {"down at the edge", 0, 29536, SDL_HAT_CENTERED, {lj_south}, 0xFD},
        {"up at the edge", 0, -29537, SDL_HAT_CENTERED, {lj_north}, 0xFE},
        {"up-right at the ends", 32767, -32768, SDL_HAT_CENTERED, {lj_north, lj_east}, 0xF6},
        {"hat right", 0, 0, SDL_HAT_RIGHT, {lj_east}, 0xF7},
        {"hat down-left", 0, 0, SDL_HAT_LEFTDOWN, {lj_south, lj_west}, 0xF9},
        {"stick wins over the hat", 0, -32768, SDL_HAT_DOWN, {lj_north}, 0xFE},
        {"hat centred again", 0, 0, SDL_HAT_CENTERED, {}, 0xFF},
    };
    // The cases run in order on one pad, so each starts from the previous case's state; the last
    // case returns the hat to centre.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pad.stick(c.x, c.y, c.hat);
        next_frame();
        EXPECT_EQ(apf_keys_down(*machine), c.keys);
        EXPECT_EQ(machine->input.joy_value[0], c.joy_value);
        // -1 marks a slot with no controller in it.
        EXPECT_EQ(machine->input.joy_value[1], -1);  // no second controller
    }
}

TEST_F(JoystickWindowTest, EachOfButtons1To26PressesItsKeyAndOnly1To6AreFire) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    start_with_slots();
    // Each button is released right after its checks, so the next iteration's frame sees only one
    // button down.
    for (int b = 1; b <= 26; ++b) {
        SCOPED_TRACE(b);
        pad.button(b, true);
        next_frame();
        EXPECT_EQ(apf_keys_down(*machine), std::vector<int>{b - 1});
        // Only buttons 1 to 6 clear the fire bit (0x10), giving 0xEF.
        EXPECT_EQ(machine->input.joy_value[0], b <= 6 ? 0xEF : 0xFF);
        EXPECT_EQ(machine->input.host.joysticks[0].buttons[b - 1], joy_button_down);
        pad.button(b, false);
    }
    // This extra frame picks up the release of button 26.
    next_frame();
    EXPECT_EQ(apf_keys_down(*machine), std::vector<int>{});
}

TEST_F(JoystickWindowTest, ControllersSwitchedOffInTheSettingsPressNothing) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    start_with_slots([](Settings& s) { s.joykeyenable = 0; });
    pad.stick(32767, 0);
    pad.button(1, true);
    next_frame();
    EXPECT_EQ(apf_keys_down(*machine), std::vector<int>{});
    EXPECT_EQ(machine->input.joy_value[0], 0xE7);  // still read: right and fire
}

TEST_F(JoystickWindowTest, PluggedInControllersTakeTheFirstFreeSlot) {
    // Button 1 of the second controller on APF key 0x30.
    start_with_slots([](Settings& s) { s.emu_key_map[0x30] = "Ka"; });
    // Before any pad is plugged in, both slots read -1.
    next_frame();
    EXPECT_EQ(machine->input.joy_value[0], -1);
    EXPECT_EQ(machine->input.joy_value[1], -1);

    // This pad is on the heap so that the test can pull it out partway through by resetting the
    // pointer.
    auto a = std::make_unique<VirtualPad>();
    VirtualPad b;
    ASSERT_TRUE(a->plugged() && b.plugged()) << SDL_GetError();
    next_frame();
    EXPECT_EQ(controllers->instanceInSlot(0), a->id);
    EXPECT_EQ(controllers->instanceInSlot(1), b.id);

    // Pulling out the first frees its slot; the second keeps its own.
    a.reset();
    next_frame();
    EXPECT_EQ(controllers->instanceInSlot(0), -1);
    EXPECT_EQ(controllers->instanceInSlot(1), b.id);
    EXPECT_FALSE(machine->input.host.joysticks[0].present);
    EXPECT_EQ(machine->input.joy_value[0], -1);

    VirtualPad c;
    ASSERT_TRUE(c.plugged()) << SDL_GetError();
    next_frame();
    EXPECT_EQ(controllers->instanceInSlot(0), c.id);
    EXPECT_EQ(controllers->instanceInSlot(1), b.id);

    // A third one waits for a free slot.
    VirtualPad d;
    ASSERT_TRUE(d.plugged()) << SDL_GetError();
    next_frame();
    EXPECT_EQ(controllers->instanceInSlot(1), b.id);
    // Unplugging b frees slot 1, and the waiting pad d takes it on the next frame.
    b.unplug();
    next_frame();
    EXPECT_EQ(controllers->instanceInSlot(1), d.id);

    // End to end: c is the first controller, d the second.
    c.button(1, true);
    d.button(1, true);
    next_frame();
    // The key 0x00 comes from c's button 1 ("Ja") and the key 0x30 from d's button 1 ("Ka").
    EXPECT_EQ(apf_keys_down(*machine), (std::vector<int>{0x00, 0x30}));
}

TEST_F(JoystickWindowTest, ControllersAreReadOnlyWhileTheWindowHasTheFocus) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    start_with_slots();
    pad.button(3, true);
    next_frame();
    ASSERT_EQ(apf_keys_down(*machine), std::vector<int>{0x02});

    // A second top-level widget takes the activation away from the main window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    next_frame();
    // While the window is inactive, the controllers are released: the held button presses no key
    // and the slot reads -1.
    EXPECT_FALSE(controllers->acquired());
    EXPECT_EQ(machine->input.joy_value[0], -1);
    EXPECT_EQ(apf_keys_down(*machine), std::vector<int>{});

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    next_frame();
    // Button 3 is still held on the pad, so getting the focus back presses key 0x02 again without
    // any new press.
    EXPECT_EQ(apf_keys_down(*machine), std::vector<int>{0x02});
}

// The Configure Emulated Keyboard dialog reads the controllers while its
// picture has the focus, though the main window is inactive behind it, and
// gives them back to the window when it closes.
TEST_F(JoystickWindowTest, EmulatedKeyboardDialogRecordsAControllerWhileItsPictureHasTheFocus) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    // Key 0x04's mapping is emptied first, so the recording starts blank.
    start_with_slots([](Settings& s) { s.emu_key_map[0x04] = ""; });
    bool seen = false;
    answer_next_modal([&](QWidget* w) {
        auto* d = qobject_cast<ui::EmulatedKeyboardDialog*>(w);
        ASSERT_NE(d, nullptr);
        seen = true;
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        ui::KeyboardPicture* picture = d->picture();
        int a = 0;
        while (apf_key_table[a].number != 0x04) ++a;
        // The click chooses the key in the picture, and from then on the dialog reads the
        // controllers.
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->keyRect(a).center());
        EXPECT_TRUE(controllers->acquired());
        pad.button(2, true);
        // The test polls with wait_for instead of next_frame, because the dialog takes up
        // controller input on later turns of the event loop.
        EXPECT_TRUE(wait_for([&] { return d->shownCode() == 256 + 4 + 2; }));
        pad.button(2, false);
        pad.stick(0, 32767);
        EXPECT_TRUE(wait_for([&] { return d->shownCode() == 256 + 4; }));
        pad.stick(0, 0);
        d->accept();
    });
    window->runCommand(command_emulated_keyboard);
    ASSERT_TRUE(seen);
    // The two controls are recorded in order and joined: button 2 ("Jb") followed by stick down
    // ("JD").
    EXPECT_EQ(machine->settings.emu_key_map[0x04], "JbJD");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(controllers->acquired());
    pad.button(2, true);
    next_frame();
    // Button 2 now presses A as well as the key it had (0x01).
    EXPECT_EQ(apf_keys_down(*machine), (std::vector<int>{0x01, 0x04}));
}

}  // namespace
}  // namespace trivo::test
