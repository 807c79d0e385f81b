/*
 * Checks that build_request_settings takes its keys from the declarations and its values from the
 * stored object, falling back to declared defaults.
 */
#include "addons/request_settings.hpp"

#include <gtest/gtest.h>

namespace zarvo::addons {
namespace {

// Every setting is boolean whatever its default's type, so a default of "x" also expects no type
// check.
AddonSetting declared(std::string key, nlohmann::json default_value) {
  return {std::move(key), "L", std::nullopt, AddonBooleanSetting{}, std::move(default_value)};
}

TEST(RequestSettings, DeclaredKeysWithStoredValuesOrDefaults) {
  const std::vector<AddonSetting> declarations = {declared("a", true), declared("b", "x")};
  // "z" is undeclared and must vanish; "b" is not stored and gets "x".
  const nlohmann::json stored = {{"a", false}, {"z", 1}};
  EXPECT_EQ(build_request_settings(declarations, &stored), nlohmann::json({{"a", false}, {"b", "x"}}));
}

TEST(RequestSettings, EdgeCases) {
  const std::vector<AddonSetting> ab = {declared("a", true), declared("b", "x")};
  const nlohmann::json text = "x";
  const nlohmann::json list = {1, 2};
  const nlohmann::json number_for_boolean = {{"a", 7}};
  const nlohmann::json anything = {{"a", 1}};
  const std::vector<AddonSetting> twice = {declared("k", 1), declared("k", 2)};

  EXPECT_EQ(build_request_settings({}, &anything), nlohmann::json::object());
  EXPECT_EQ(build_request_settings({}, nullptr), nlohmann::json::object());
  // Stored JSON that is no object counts as nothing stored.
  EXPECT_EQ(build_request_settings(ab, &text), nlohmann::json({{"a", true}, {"b", "x"}}));
  EXPECT_EQ(build_request_settings(ab, &list), nlohmann::json({{"a", true}, {"b", "x"}}));
  // The stored 7 passes through unconverted.
  EXPECT_EQ(build_request_settings(ab, &number_for_boolean), nlohmann::json({{"a", 7}, {"b", "x"}}));
  // For a duplicate key the later declaration's default wins.
  EXPECT_EQ(build_request_settings(twice, nullptr), nlohmann::json({{"k", 2}}));
}

}  // namespace
}  // namespace zarvo::addons
