/*
 * Checks how the roots for roaming and local application data are picked from environment
 * variables. A table of cases drives both chains at once: the Windows name first, then the XDG
 * name, then a folder below HOME, where an empty value counts as unset. A separate test gives the
 * two chains different variables to show that neither reads the other's.
 */
#include "platform/data_folders.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_env.hpp"

namespace zarvo::platform {
namespace {

using Env = std::optional<std::string>;

// One row serves both chains: each input is set under its roaming and its local name, and the last
// two fields hold the root expected from each.
struct ChainCase {
  const char* name;
  Env windows;  // APPDATA or LOCALAPPDATA
  Env xdg;      // XDG_CONFIG_HOME or XDG_DATA_HOME
  Env home;
  std::optional<std::string> roaming;
  std::optional<std::string> local;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const ChainCase& row, std::ostream* out) { *out << row.name; }

const ChainCase kChains[] = {
    {"WindowsNameWins", "/w", "/x", "/h", "/w", "/w"},
    {"XdgWithoutWindowsName", std::nullopt, "/x", "/h", "/x", "/x"},
    {"HomeLast", std::nullopt, std::nullopt, "/h", "/h/.config", "/h/.local/share"},
    {"EmptyWindowsNameCountsAsUnset", "", "/x", "/h", "/x", "/x"},
    {"EmptyXdgCountsAsUnset", std::nullopt, "", "/h", "/h/.config", "/h/.local/share"},
    {"EmptyHomeGivesNone", "", "", "", std::nullopt, std::nullopt},
    {"NothingSetGivesNone", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};

class DataFolderChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DataFolderChain, RoamingAndLocalRootsFollowTheChain) {
  const auto& row = GetParam();
  testing::ScopedEnv env;
  env.set("APPDATA", row.windows);
  env.set("LOCALAPPDATA", row.windows);
  env.set("XDG_CONFIG_HOME", row.xdg);
  env.set("XDG_DATA_HOME", row.xdg);
  env.set("HOME", row.home);

  // Turns a path into optional text so that it compares directly with the row, a missing root
  // included.
  const auto as_text = [](const std::optional<std::filesystem::path>& path) {
    return path ? std::optional<std::string>(path->string()) : std::nullopt;
  };
  EXPECT_EQ(as_text(roaming_data_root()), row.roaming);
  EXPECT_EQ(as_text(local_data_root()), row.local);
  const auto app = app_data_dir();
  // Must be fatal: the block below dereferences the row's roaming root whenever an app folder came
  // back.
  ASSERT_EQ(app.has_value(), row.roaming.has_value());
  if (app) {
    EXPECT_EQ(*app, std::filesystem::path(*row.roaming) / "de.zarvo.voice");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFolderChain, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

// The roaming chain has to fall through to its XDG name while the local one stops at its Windows
// name; HOME is set but must not be used by either.
TEST(DataFolders, RoamingAndLocalChainsAreIndependent) {
  testing::ScopedEnv env;
  env.set("APPDATA", std::nullopt);
  env.set("XDG_CONFIG_HOME", "/config");
  env.set("LOCALAPPDATA", "/local");
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", "/h");
  EXPECT_EQ(roaming_data_root(), std::filesystem::path("/config"));
  EXPECT_EQ(local_data_root(), std::filesystem::path("/local"));
}

}  // namespace
}  // namespace zarvo::platform
