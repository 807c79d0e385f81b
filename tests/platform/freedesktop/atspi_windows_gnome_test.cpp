// Whether the window named in front still has the keyboard, asked of a real
// GNOME (scripts/services/with-gnome) as the insertion asks just before the
// text goes out: the accessibility bus names the Wayland windows, the X
// server the XWayland ones.
#include "app/desktop_session.hpp"

#include "platform/freedesktop/atspi_windows.hpp"
#include "platform/x11/xwayland_windows.hpp"

namespace zarvo::testing {
namespace {

class GnomeKeyboardHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(in_desktop_session("gnome")) << "Kein GNOME: dieser Test läuft unter scripts/services/with-gnome";
    auto told = platform::AtspiWindows::open();
    ASSERT_TRUE(told) << told.error().message();
    auto combined = platform::XWaylandWindows::open(std::shared_ptr<platform::WaylandWindows>(std::move(*told)));
    ASSERT_TRUE(combined) << combined.error().message();
    windows = std::move(*combined);
  }

  // The window the desktop names in front once it is `title`.
  std::optional<platform::ForegroundFacts> named(const std::string& title) {
    std::optional<platform::ForegroundFacts> facts;
    (void)eventually([&] {
      facts = windows->foreground();
      return facts && facts->title == title;
    });
    return facts;
  }

  std::unique_ptr<platform::XWaylandWindows> windows;
};

// A Wayland field keeps the keyboard until another window takes it, also
// one whose program says nothing on the accessibility bus, or an X program;
// the X program has it while the X server gives it the keys.
TEST_F(GnomeKeyboardHolder, AWindowHoldsTheKeyboardOnlyUntilAnotherTakesItWhoeverNamesIt) {
  const WaylandEntry field("Feld mit der Tastatur");
  ASSERT_TRUE(focus_on(field.title()));
  const auto target = named(field.title());
  ASSERT_TRUE(target);
  EXPECT_EQ(windows->holds_keyboard(target->window), std::optional(true));

  const Child silent({"env", "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", gtk_entry_program(), "Stummes Feld", "single"});
  ASSERT_TRUE(click_on("Stummes Feld") && focus_on("Stummes Feld"));
  EXPECT_TRUE(eventually([&] { return windows->holds_keyboard(target->window) == std::optional(false); }));

  ASSERT_TRUE(click_on(field.title()) && focus_on(field.title()));
  EXPECT_TRUE(eventually([&] { return windows->holds_keyboard(target->window) == std::optional(true); }));

  const TargetWindow terminal("xterm", "Terminal mit der Tastatur");
  ASSERT_TRUE(click_on(terminal.title()) && focus_on(terminal.title()));
  const auto x_window = named(terminal.title());
  ASSERT_TRUE(x_window);
  EXPECT_EQ(windows->holds_keyboard(x_window->window), std::optional(true));
  EXPECT_EQ(windows->holds_keyboard(target->window), std::optional(false));

  ASSERT_TRUE(click_on(field.title()) && focus_on(field.title()));
  EXPECT_TRUE(eventually([&] { return windows->holds_keyboard(x_window->window) == std::optional(false); }));
}

}  // namespace
}  // namespace zarvo::testing
