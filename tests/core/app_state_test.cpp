/*
 * Checks the shared state object as it stands right after construction and the two rules its slots
 * keep: the configuration path can be set once, and copy() hands out an independent record.
 */
#include "core/app_state.hpp"

#include <gtest/gtest.h>

namespace zarvo::core {
namespace {

TEST(AppState, StartsIdleWithTheGivenSettingsAndEmptySlots) {
  Settings loaded = default_settings();
  loaded.general.theme = "hell";
  AppState state(loaded);
  EXPECT_EQ(state.state_tx.value(), SessionState::idle);
  EXPECT_EQ(state.state_tx.receiver_count(), 0u);
  EXPECT_EQ(state.settings.copy(), loaded);
  EXPECT_EQ(state.session_status.read(), (SessionStatus{0, SessionState::idle}));
  EXPECT_EQ(state.letztes_diktat.copy(), std::nullopt);
  EXPECT_EQ(state.bearbeiten.copy(), std::nullopt);
  EXPECT_EQ(state.config_path.get(), nullptr);
}

TEST(AppState, ConfigPathIsSetOnceAndNeverChanges) {
  AppState state(default_settings());
  EXPECT_TRUE(state.config_path.set("/a/settings.json"));
  // The second set reports false and leaves the first path in place, so a caller can tell that its
  // value was not taken.
  EXPECT_FALSE(state.config_path.set("/b/settings.json"));
  ASSERT_NE(state.config_path.get(), nullptr);
  EXPECT_EQ(*state.config_path.get(), "/a/settings.json");
}

TEST(AppState, CopiesShareNothingWithTheStoredRecord) {
  AppState state(default_settings());
  Settings copy = state.settings.copy();
  copy.input.typing_apps.push_back("x.exe");
  EXPECT_EQ(state.settings.copy().input.typing_apps, std::vector<std::string>{"java"});
  // read() runs the function on the stored record and passes its result on. It still sees one
  // entry, though the copy now has two.
  const auto apps = state.settings.read([](const Settings& s) { return s.input.typing_apps.size(); });
  EXPECT_EQ(apps, 1u);
}

}  // namespace
}  // namespace zarvo::core
