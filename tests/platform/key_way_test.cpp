/*
 * Checks how a key way is chosen from two session strings and two yes-or-no probes, the first for
 * KDE shortcuts and the second for the portal, and which names the ways carry.
 */
#include "platform/key_way.hpp"

#include <gtest/gtest.h>

#include "platform/session_kind.hpp"

namespace zarvo::platform {
namespace {

TEST(KeyWay, AWaylandSessionGetsKdeShortcutsThenThePortalWhereOfferedElseTheRemoteControl) {
  int asked = 0;
  // Both probes raise the same counter before they answer, so a call of either one shows in asked.
  const auto yes = [&] { return ++asked, true; };
  const auto no = [&] { return ++asked, false; };
  EXPECT_EQ(choose_key_way(is_wayland_session("", "x11"), {yes, yes}), KeyWay::x11_hook);
  EXPECT_EQ(choose_key_way(is_wayland_session("", ""), {yes, yes}), KeyWay::x11_hook);
  // Must stand before the Wayland cases, which do call the probes and raise the count.
  EXPECT_EQ(asked, 0) << "an X session never asks the session bus";
  // Either string alone makes a Wayland session: here only the first is set, in the next case only
  // the second.
  EXPECT_EQ(choose_key_way(is_wayland_session("wayland-1", ""), {no, yes}), KeyWay::portal);
  EXPECT_EQ(choose_key_way(is_wayland_session("", "wayland"), {no, yes}), KeyWay::portal);
  EXPECT_EQ(choose_key_way(is_wayland_session("wayland-0", "wayland"), {no, no}), KeyWay::remote_control);
  // Plasma offers both; its portal would bind nothing.
  EXPECT_EQ(choose_key_way(is_wayland_session("wayland-0", "wayland"), {yes, yes}), KeyWay::kde_shortcuts);
  EXPECT_EQ(key_way_name(KeyWay::x11_hook), "x11");
  EXPECT_EQ(key_way_name(KeyWay::kde_shortcuts), "kde");
  EXPECT_EQ(key_way_name(KeyWay::portal), "portal");
  EXPECT_EQ(key_way_name(KeyWay::remote_control), "fernbedienung");
}

}  // namespace
}  // namespace zarvo::platform
