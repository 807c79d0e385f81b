// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "input/send_input.hpp"
#include "input/typing.hpp"
#include "platform/x11/x11_key_input.hpp"
#include "platform/x11/x11_window_round_trip.hpp"
#include "platform/x11_desktop.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

// Letters of both cases, digits, punctuation that sits on shifted and
// AltGr levels in one layout or another, umlauts and a character no layout
// has.
const std::string kText = "Hallo Welt, das ist ein Test. Grüße ÄÖÜ ß @ € {[]}~|\\ 0123456789 yzYZ :;\"' 😀";

struct KeyboardCase {
  const char* name;
  const char* layout;  // setxkbmap arguments
  int group;           // the group the user locked
  unsigned mods;       // the modifiers the user locked
};

class TypingUnderKeyboardState : public ::testing::TestWithParam<KeyboardCase> {};

TEST_P(TypingUnderKeyboardState, GivesExactlyTheTextAndLeavesTheLocksAsTheyWere) {
  testing::require_x_server();
  const KeyboardCase& state = GetParam();
  testing::KeyboardLayout layout(state.layout);
  ASSERT_TRUE(layout.ready()) << "setxkbmap " << state.layout << " wirkte nicht";
  layout.lock(state.group, state.mods);
  const XkbStateRec before = layout.state();
  ASSERT_EQ(before.locked_group, state.group);
  ASSERT_EQ(before.locked_mods, state.mods);

  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  testing::Child entry({testing::gtk_entry_program(), std::string("Tippziel ") + state.name, "multiline"});
  const auto target = testing::wait_for_active(std::string("Tippziel ") + state.name);
  ASSERT_TRUE(target);
  const auto typed = input::type_text(**keys, kText + "\n" + kText);
  ASSERT_TRUE(typed) << typed.error().message();

  const XkbStateRec after = layout.state();
  EXPECT_EQ(after.locked_group, before.locked_group);
  EXPECT_EQ(after.locked_mods, before.locked_mods);
  EXPECT_EQ(after.latched_mods, 0);
  // The window has read every key once it answers a round trip.
  auto round_trip = X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  EXPECT_EQ(entry.finish(), kText + "\n" + kText);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TypingUnderKeyboardState,
                         ::testing::Values(KeyboardCase{"CapsLock", "-layout us", 0, LockMask},
                                           KeyboardCase{"RussianGroupLocked", "-layout us,ru", 1, 0},
                                           KeyboardCase{"RussianGroupAndCapsLock", "-layout us,ru", 1, LockMask},
                                           KeyboardCase{"German", "-layout de", 0, 0},
                                           KeyboardCase{"GermanCapsAndNumLock", "-layout de", 0, LockMask | Mod2Mask},
                                           KeyboardCase{"Dvorak", "-layout us -variant dvorak", 0, 0},
                                           // caps:shiftlock locks Shift itself.
                                           KeyboardCase{"ShiftLock", "-layout us -option caps:shiftlock", 0,
                                                        ShiftMask}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sender keeps its look at the layout from one text to the next; a
// layout switched to in between (here one with Y and Z swapped and the dash
// elsewhere) is what the next text must be typed on.
TEST(TypingAcrossALayoutSwitch, TheNextTextIsTypedOnTheNewLayout) {
  testing::require_x_server();
  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  auto round_trip = X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  testing::Child entry({testing::gtk_entry_program(), "Wechselziel"});
  const auto target = testing::wait_for_active("Wechselziel");
  ASSERT_TRUE(target);
  ASSERT_TRUE(input::type_text(**keys, "yz-"));
  // The field has read the first keys on the old layout before it changes.
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  testing::KeyboardLayout german("-layout de");
  ASSERT_TRUE(german.ready());
  ASSERT_TRUE(input::type_text(**keys, "yz-"));
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  EXPECT_EQ(entry.finish(), "yz-yz-");
}

// A desktop loads the keyboard map again when a keyboard is plugged in or
// the layout is applied anew: the codes the sender had bound its umlauts to
// are empty again, and the next text must bind them anew.
TEST(TypingAcrossAMapReload, CharactersWithoutAKeyStillArrive) {
  testing::require_x_server();
  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  auto round_trip = X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  testing::Child entry({testing::gtk_entry_program(), "Neu geladen"});
  const auto target = testing::wait_for_active("Neu geladen");
  ASSERT_TRUE(target);
  ASSERT_TRUE(input::type_text(**keys, "Grüße "));
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  ASSERT_EQ(std::system("setxkbmap de && setxkbmap us"), 0);
  ASSERT_TRUE(input::type_text(**keys, "aus Köln, schön."));
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  EXPECT_EQ(entry.finish(), "Grüße aus Köln, schön.");
}

// Qt keeps its own keyboard state and read a Shift that was only locked too
// late for the first key; its windows answer a ping only to those who
// listen on the root window for the root's own changes.
TEST(TypingIntoQt, GivesExactlyTheTextAndTheWindowConfirmsItAtOnce) {
  testing::require_x_server();
  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  auto round_trip = X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  const std::string script = std::string(testing::paths::source_dir) + "/tests/support/qt_line_edit.py";
  for (const std::string version : {"5", "6"}) {
    testing::TempDir folder;
    const auto log = folder.path() / "text";
    setenv("ZARVO_ENTRY_LOG", log.c_str(), 1);
    testing::Child edit({"/usr/bin/python3", script, version, "Qt-Ziel " + version});
    unsetenv("ZARVO_ENTRY_LOG");
    const auto target = testing::wait_for_active("Qt-Ziel " + version);
    ASSERT_TRUE(target) << "Qt " << version;
    ASSERT_TRUE(input::type_text(**keys, "Hallo Welt, Grüße."));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2))) << "Qt " << version;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500)) << "Qt " << version;
    std::string last;
    EXPECT_TRUE(testing::eventually([&] {
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);) last = line.substr(line.find('\t') + 1);
      return last == "Hallo Welt, Grüße.";
    })) << "Qt "
        << version << ": " << last;
  }
}

// Ctrl+V under a Cyrillic group must still be Ctrl+V for the program.
TEST(KeysUnderKeyboardState, ALetterKeyIsPressedInAGroupThatHasIt) {
  testing::require_x_server();
  testing::KeyboardLayout layout("-layout us,ru");
  ASSERT_TRUE(layout.ready());
  layout.lock(1, LockMask);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "Tastenziel");
  XSelectInput(display, window, KeyPressMask);
  XMapWindow(display, window);
  XSync(display, False);
  ASSERT_TRUE(testing::wait_for_active("Tastenziel"));
  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  const KeyInput ctrl_v[] = {key_down(0x11), key_down(0x56), key_up(0x56), key_up(0x11)};
  ASSERT_EQ((*keys)->send(ctrl_v), 4u);
  KeySym seen = NoSymbol;
  unsigned seen_state = 0;
  ASSERT_TRUE(testing::eventually([&] {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != KeyPress) continue;
      KeySym keysym = NoSymbol;
      char buffer[8];
      XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
      if (keysym == XK_Control_L) continue;
      seen = keysym;
      seen_state = event.xkey.state;
    }
    return seen != NoSymbol;
  }));
  EXPECT_EQ(seen, static_cast<KeySym>(XK_v));
  EXPECT_NE(seen_state & ControlMask, 0u);
  EXPECT_EQ(layout.state().locked_group, 1);
  EXPECT_EQ(layout.state().locked_mods, LockMask);
  XCloseDisplay(display);
}

// The server's repeat made quick for one test, and put back afterwards.
class QuickRepeat {
 public:
  QuickRepeat() : display_(XOpenDisplay(nullptr)) {
    XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay_, &interval_);
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 40, 20);
    XSync(display_, False);
  }
  QuickRepeat(const QuickRepeat&) = delete;
  QuickRepeat& operator=(const QuickRepeat&) = delete;
  ~QuickRepeat() {
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_, interval_);
    XCloseDisplay(display_);
  }
  // Holds a key through XTest on a connection of its own, as another tool
  // would.
  void hold_elsewhere(KeySym keysym, std::chrono::milliseconds how_long) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(how_long);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  unsigned delay_ = 660;
  unsigned interval_ = 40;
};

// The push-to-mute combination stays down while the user speaks; the
// focused window must see one press, not the server's repeats.
TEST(X11SyntheticKeys, AHeldCombinationDoesNotRepeatAndRepeatComesBackAfterwards) {
  testing::require_x_server();
  QuickRepeat repeat;
  auto keys = X11KeyInputSender::open();
  ASSERT_TRUE(keys);
  testing::Child entry({testing::gtk_entry_program(), "Halteziel"});
  const auto target = testing::wait_for_active("Halteziel");
  ASSERT_TRUE(target);

  auto held = input::press_combo(**keys, {0x4D, core::kShift});
  ASSERT_TRUE(held);
  // Twenty repeat intervals and more.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(input::release_combo(*held));
  // Repeat works for XTest keys again once nothing is held.
  repeat.hold_elsewhere(XK_c, std::chrono::milliseconds(300));

  auto round_trip = X11WindowRoundTrip::open();
  ASSERT_TRUE(round_trip);
  ASSERT_TRUE((*round_trip)->answers(target->hwnd, std::chrono::seconds(2)));
  const std::string text = entry.finish();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(0, 2), "Mc") << text;
  EXPECT_EQ(text.find('M', 1), std::string::npos) << text;
  EXPECT_GT(text.size(), 3u) << "another tool's held key repeats: " << text;
}

bool key_is_down(KeySym keysym) {
  Display* display = XOpenDisplay(nullptr);
  char keys[32];
  XQueryKeymap(display, keys);
  const KeyCode code = XKeysymToKeycode(display, keysym);
  XCloseDisplay(display);
  return (keys[code / 8] & (1 << (code % 8))) != 0;
}

TEST(X11SyntheticKeys, KeysStillHeldAreLetGoWhenTheSenderEnds) {
  testing::require_x_server();
  {
    auto keys = X11SyntheticKeys::open();
    ASSERT_TRUE(keys);
    const X11SyntheticKeys::VirtualKeyEvent press[] = {{0x11, true}, {0x4D, true}};
    ASSERT_TRUE(keys->keys(press));
    ASSERT_TRUE(testing::eventually([] { return key_is_down(XK_m); }));
  }
  EXPECT_TRUE(testing::eventually([] { return !key_is_down(XK_m) && !key_is_down(XK_Control_L); }));
}

}  // namespace
}  // namespace zarvo::platform
