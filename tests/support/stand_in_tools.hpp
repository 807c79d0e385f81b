#pragma once
// A test with small scripts standing in for the command-line tools: their
// folder first on PATH, the data roots in a fresh folder, and at its end the
// check that no process it started, nor any child of one, is left.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/runtime_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::testing {

class StandInTools : public RuntimeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path bin() const { return root.path() / "bin"; }
  // The stand-ins' notes go to files that start with this path.
  std::filesystem::path record() const { return root.path() / "record"; }
  std::filesystem::path roaming() const { return root.path() / "appdata"; }
  std::filesystem::path local() const { return root.path() / "local"; }
  std::filesystem::path tool(std::string_view name, std::string_view body) const;
  // The text of the note `record()` + `suffix`, empty when there is none.
  std::string note(std::string_view suffix) const;
  // How many starts the stand-ins have noted.
  std::size_t starts() const;

  // A stand-in body that notes its arguments (".args"), working folder
  // (".pwd"), AGY_CLI_DISABLE_AUTO_UPDATE (".env") and its start
  // (".starts"), then runs `then`.
  static std::string recording(std::string_view then);

  TempDir root;
  ScopedEnv env;

 private:
  std::string mark_;
  std::vector<int> earlier_children_;
};

}  // namespace zarvo::testing
