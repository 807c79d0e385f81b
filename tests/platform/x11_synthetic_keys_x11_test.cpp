// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "input/typing.hpp"
#include "platform/linux/x11_key_input.hpp"
#include "platform/linux/x11_window_round_trip.hpp"
#include "platform/x11_desktop.hpp"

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

}  // namespace
}  // namespace zarvo::platform
