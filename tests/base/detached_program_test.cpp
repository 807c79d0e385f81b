/*
 * Starts real programs without waiting for them, checking the environment they receive and the
 * error number when the start itself fails.
 */
#include "base/detached_program.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zarvo {
namespace {

TEST(DetachedProgram, RunsWithExactlyTheGivenEnvironment) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "detached_program";
  std::filesystem::create_directories(folder);
  const auto out = folder / "env.txt";
  const auto written =
      start_detached_program({"/bin/sh", "-c", "/usr/bin/env > \"$OUT\""}, {"OUT=" + out.string(), "ZARVO_A=eins"});
  ASSERT_TRUE(written) << written.error();
  int status = 0;
  // The returned value is the process id of a direct child, or waitpid would fail. Waiting also
  // ensures the shell has finished writing before the file is read.
  ASSERT_EQ(::waitpid(*written, &status, 0), *written);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ZARVO_A=eins\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUT="), std::string::npos) << text;
  // HOME stands for everything inherited. Shells may add variables such as PWD themselves, so the
  // output is searched, not compared whole.
  EXPECT_EQ(text.find("HOME="), std::string::npos) << text;
}

TEST(DetachedProgram, AMissingProgramIsTheSystemsErrorNumber) {
  const auto pid = start_detached_program({"/nonexistent/zarvo-program"}, {});
  ASSERT_FALSE(pid);
  EXPECT_EQ(pid.error(), ENOENT);
}

}  // namespace
}  // namespace zarvo
