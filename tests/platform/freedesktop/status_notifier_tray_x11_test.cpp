// The tray on the private session bus, as a desktop panel sees it: the
// item registers with the panel's watcher, shows its image, title and menu,
// and the panel's clicks come back as the tray's clicks and menu entries.

#include "platform/freedesktop/status_notifier_tray.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <regex>
#include <thread>
#include <vector>

#include "platform/x11_desktop.hpp"
#include "support/status_notifier_watcher.hpp"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

// The limit for pump_until only; while_pumping has none and waits until its work returns.
constexpr auto kPatience = 20s;

// The tray answers on this thread's main loop, so the loop runs while the
// panel's side waits for it.
template <class Work>
auto while_pumping(Work work) {
  // The panel's blocking call has to run on another thread: made on this one, it would wait for an
  // answer that only this thread's main loop can give. The work must therefore not touch anything
  // the tray's callbacks write to.
  auto done = std::async(std::launch::async, std::move(work));
  while (done.wait_for(1ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  // get() also rethrows an exception from the worker, so a failure there is not lost.
  return done.get();
}

// Keeps the main loop turning until the condition holds, and returns false once the time is up.
// The condition runs on this thread, between loop iterations, so it may read what the callbacks
// recorded without a lock.
template <class Condition>
bool pump_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // FALSE makes the iteration return at once when nothing is pending, so the deadline is still
    // checked on a silent bus; the short sleep keeps the loop from spinning.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class StatusNotifierTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::require_x_server();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  // The callbacks hold a pointer to the fixture, so a tray made from this must not outlive it. The
  // trays here are locals of the test bodies, which end before the fixture is destroyed.
  TraySpec spec() {
    // Two pixels, so the byte order of the protocol's pixmap shows.
    return {.id = "zarvo-voice-tray",
            .icon = {2, 1, {0x10, 0x20, 0x30, 0xff, 0x01, 0x02, 0x03, 0x04}},
            .tooltip = "Zarvo Dedev — Bereit",
            .menu = {{"show", "Fenster anzeigen"}, TrayMenuEntry::separator(), {"quit", "Beenden"}},
            .on_menu = [this](const std::string& id) { entries.push_back(id); },
            .on_click = [this](const TrayClick& click) { clicks.push_back(click); }};
  }

  // The item the watcher got; empty when none registered.
  std::string registered_item(const testing::FakeStatusNotifierWatcher& watcher) {
    // A timeout gives an empty name rather than a failure, so the calling test has to check the
    // result.
    if (!pump_until([&] { return !watcher.items().empty(); })) return {};
    return watcher.items().front();
  }

  // The tray made with `spec()` and registered: the item's bus name, or
  // empty when it did not register.
  std::string registered_tray(const testing::FakeStatusNotifierWatcher& watcher, StatusNotifierTray& tray) {
    // These checks are non-fatal because GoogleTest's fatal ones work only in functions returning
    // void; a failed create still goes on to wait for an item.
    EXPECT_TRUE(watcher.ready()) << watcher.failure();
    EXPECT_TRUE(tray.create(spec()));
    return registered_item(watcher);
  }

  // The answer is the reply printed in GVariant text form: a one-element tuple around a variant,
  // so the text Active reads (<'Active'>,).
  std::string property(const testing::FakeStatusNotifierWatcher& watcher, const std::string& item,
                       const std::string& name) {
    return while_pumping([&] { return watcher.item_property(item, name); });
  }

  std::string menu_layout(const testing::FakeStatusNotifierWatcher& watcher, const std::string& item) {
    return while_pumping([&] {
      // In the dbusmenu call 0 is the root entry, -1 asks for the tree at full depth, and the list
      // names the properties wanted. The null at the end is required, as the ^as format reads the
      // array up to it.
      const char* labels[] = {"label", nullptr};
      return watcher.call(item, "/StatusNotifierItem/Menu", "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii^as)", 0, -1, labels));
    });
  }

  // Filled by the callbacks from spec() while the main loop is pumped, in the order the events
  // arrive.
  std::vector<std::string> entries;
  std::vector<TrayClick> clicks;
};

TEST_F(StatusNotifierTrayTest, RegistersWithThePanelAndShowsImageTitleAndMenu) {
  const testing::FakeStatusNotifierWatcher watcher;
  StatusNotifierTray tray;
  const auto item = registered_tray(watcher, tray);
  EXPECT_TRUE(tray.has_icon("zarvo-voice-tray"));
  ASSERT_TRUE(item.starts_with("org.kde.StatusNotifierItem-")) << item;
  EXPECT_EQ(property(watcher, item, "Id"), "(<'zarvo-voice-tray'>,)");
  EXPECT_EQ(property(watcher, item, "Title"), "(<'Zarvo Dedev — Bereit'>,)");
  EXPECT_EQ(property(watcher, item, "Status"), "(<'Active'>,)");
  EXPECT_EQ(property(watcher, item, "ItemIsMenu"), "(<false>,)") << "a left click must activate, not open the menu";
  EXPECT_EQ(property(watcher, item, "Menu"), "(<objectpath '/StatusNotifierItem/Menu'>,)");
  // The spec's icon is RGBA, the protocol wants ARGB, so alpha moves to the front of each pixel:
  // 10 20 30 ff becomes ff 10 20 30, and 01 02 03 04 becomes 04 01 02 03. The four distinct bytes
  // in the second pixel would expose any other swap.
  EXPECT_EQ(property(watcher, item, "IconPixmap"),
            "(<[(2, 1, [byte 0xff, 0x10, 0x20, 0x30, 0x04, 0x01, 0x02, 0x03])]>,)")
      << "ARGB in network byte order";

  // The pattern wants the first label, then an entry with an empty property dictionary, then the
  // last label, which fixes the order without fixing the numeric ids.
  const auto layout = menu_layout(watcher, item);
  // Only labels were asked for: the separator shows none.
  EXPECT_TRUE(std::regex_search(layout, std::regex("'Fenster anzeigen'.*\\([0-9]+, @a\\{sv\\} \\{\\}, .*'Beenden'")))
      << layout;
}

TEST_F(StatusNotifierTrayTest, ActivateIsALeftClickAndTheMenuReportsItsEntries) {
  const testing::FakeStatusNotifierWatcher watcher;
  StatusNotifierTray tray;
  const auto item = registered_tray(watcher, tray);
  ASSERT_FALSE(item.empty());

  EXPECT_EQ(while_pumping([&] { return watcher.call_item(item, "Activate"); }), "");
  EXPECT_EQ(while_pumping([&] { return watcher.call_item(item, "SecondaryActivate"); }), "");
  // Nothing is pumped between the calls and this check, so the tray must have recorded each click
  // by the time its call returned.
  ASSERT_EQ(clicks.size(), 2U);
  EXPECT_EQ(clicks[0].button, MouseButton::left);
  EXPECT_EQ(clicks[0].state, ButtonState::up);
  EXPECT_EQ(clicks[1].button, MouseButton::middle);

  // The match points into the layout string, which therefore has to stay alive until the id has
  // been read from it. The id is taken from the layout because the tray assigns it.
  std::smatch quit;
  const auto layout = menu_layout(watcher, item);
  ASSERT_TRUE(std::regex_search(layout, quit, std::regex("\\(([0-9]+), \\{'label': <'Beenden'>"))) << layout;
  while_pumping([&] {
    // The arguments are the entry's id, the event name, a data value and a timestamp; the id
    // decides which entry is reported.
    return watcher.call(item, "/StatusNotifierItem/Menu", "com.canonical.dbusmenu", "Event",
                        g_variant_new("(isvu)", std::stoi(quit[1]), "clicked", g_variant_new_int32(0), 0U));
  });
  // The menu callback may come after the call was answered, so the test goes on pumping before it
  // looks.
  ASSERT_TRUE(pump_until([&] { return !entries.empty(); }));
  EXPECT_EQ(entries, std::vector<std::string>{"quit"});
}

TEST_F(StatusNotifierTrayTest, ANewTooltipReachesThePanel) {
  const testing::FakeStatusNotifierWatcher watcher;
  StatusNotifierTray tray;
  const auto item = registered_tray(watcher, tray);
  ASSERT_FALSE(item.empty());

  ASSERT_TRUE(tray.set_tooltip("zarvo-voice-tray", "Zarvo Dedev — Nimmt auf …"));
  // A tooltip change must announce both properties, because the same text serves as tooltip and as
  // title, and a panel may read either one.
  EXPECT_TRUE(pump_until([&] { return watcher.signals_seen("NewToolTip") == 1; }));
  EXPECT_TRUE(pump_until([&] { return watcher.signals_seen("NewTitle") == 1; }));
  // The text sits in the third field, the tooltip's title; icon name, pixmap list and description
  // stay empty.
  EXPECT_EQ(property(watcher, item, "ToolTip"), "(<('', @a(iiay) [], 'Zarvo Dedev — Nimmt auf …', '')>,)");
  EXPECT_EQ(property(watcher, item, "Title"), "(<'Zarvo Dedev — Nimmt auf …'>,)");
  EXPECT_FALSE(tray.set_tooltip("other", "x"));
}

// A watcher without a host draws nothing: the icon does not count as shown
// until a host registers (or a classic tray embeds it).
TEST_F(StatusNotifierTrayTest, OnlyAHostThatDrawsTheItemCountsAsShown) {
  testing::FakeStatusNotifierWatcher watcher(false);
  StatusNotifierTray tray;
  const auto item = registered_tray(watcher, tray);
  ASSERT_FALSE(item.empty());
  // A condition on time alone keeps the loop running for 300 ms, so a state that wrongly turns to
  // shown has time to do so before the check.
  const auto settled = std::chrono::steady_clock::now() + 300ms;
  pump_until([&] { return std::chrono::steady_clock::now() > settled; });
  EXPECT_FALSE(tray.is_shown("zarvo-voice-tray")) << "registered with a watcher, but no host shows it";

  watcher.register_host();
  EXPECT_TRUE(pump_until([&] { return tray.is_shown("zarvo-voice-tray"); }));
  EXPECT_FALSE(tray.is_shown("other"));
}

TEST_F(StatusNotifierTrayTest, AWatcherWithAHostShowsTheItem) {
  const testing::FakeStatusNotifierWatcher watcher;
  StatusNotifierTray tray;
  ASSERT_FALSE(registered_tray(watcher, tray).empty());
  EXPECT_TRUE(pump_until([&] { return tray.is_shown("zarvo-voice-tray"); }));
}

// A panel that starts after the program still gets the item.
TEST_F(StatusNotifierTrayTest, APanelThatComesLaterGetsTheItem) {
  StatusNotifierTray tray;
  ASSERT_TRUE(tray.create(spec()));
  // Lets the tray run for a while with no watcher on the bus, so that the registration below can
  // only come from noticing the watcher's arrival.
  const auto alone_until = std::chrono::steady_clock::now() + 300ms;
  pump_until([&] { return std::chrono::steady_clock::now() > alone_until; });

  const testing::FakeStatusNotifierWatcher watcher;
  ASSERT_TRUE(watcher.ready()) << watcher.failure();
  EXPECT_TRUE(registered_item(watcher).starts_with("org.kde.StatusNotifierItem-"));
}

// A refused create leaves the tray usable, as the valid one after it succeeds. After that the id
// decides: another id is turned down while one icon exists, the same id is accepted again.
TEST_F(StatusNotifierTrayTest, RefusesAnIconWithoutImageAndASecondIcon) {
  StatusNotifierTray tray;
  auto without_image = spec();
  without_image.icon = {};
  const auto refused = tray.create(std::move(without_image));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail(), "Kein Fenstersymbol vorhanden");
  ASSERT_TRUE(tray.create(spec()));
  auto second = spec();
  second.id = "another";
  EXPECT_FALSE(tray.create(std::move(second)));
  EXPECT_TRUE(tray.create(spec())) << "the same icon again replaces it";
}

}  // namespace
}  // namespace zarvo::platform
