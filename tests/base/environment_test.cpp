/*
 * Sets one variable to different values through a scoped helper and reads it back as plain text,
 * as a path and as a base address.
 */
#include "base/environment.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace zarvo {
namespace {

constexpr const char* kVariable = "ZARVO_ENVIRONMENT_TEST";

TEST(Environment, EmptyCountsAsNotGiven) {
  testing::ScopedEnv env;
  env.set(kVariable, std::nullopt);
  EXPECT_EQ(environment_value(kVariable), std::nullopt);
  env.set(kVariable, "");
  EXPECT_EQ(environment_path(kVariable), std::nullopt);
  env.set(kVariable, " /a b ");
  // Blanks around a value survive here and in the path, since they can be part of a file name.
  // Only the base address form trims them.
  EXPECT_EQ(environment_value(kVariable), " /a b ");
  EXPECT_EQ(environment_path(kVariable), std::filesystem::path(" /a b "));
}

TEST(Environment, ABaseAddressLosesBlanksAndTrailingSlashes) {
  testing::ScopedEnv env;
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"  \t", std::nullopt},
      {" http://127.0.0.1:8080// ", "http://127.0.0.1:8080"},
      {"https://example.org/v1", "https://example.org/v1"},
      {"/", ""},
  };
  for (const auto& [value, address] : cases) {
    env.set(kVariable, value);
    // The fallback text only labels a failure for the case where the variable is removed.
    EXPECT_EQ(environment_base_address(kVariable), address) << value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace zarvo
