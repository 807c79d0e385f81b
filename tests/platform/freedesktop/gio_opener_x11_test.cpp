/*
 * Checks that a program started by opening a link does not inherit the switches this program set
 * for itself. The test installs a shell script as the desktop's handler for a private URL scheme,
 * sets a switch, opens a link and then reads what the script wrote down. The handler runs as a
 * separate process, so the test waits for its output file.
 */
#include "platform/freedesktop/gio_opener.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/own_switches.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::platform {
namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The desktop's handler for a scheme of the test's own: it writes what it
// was started with, so the test sees the environment a browser would get.
std::filesystem::path install_probe_handler(const std::filesystem::path& folder) {
  const auto script = folder / "probe-handler";
  const auto output = folder / "handler-output";
  // The text goes to a .part file that is then renamed, so the output path appears only once its
  // content is complete and waiting for its existence is enough. The shell form ${NAME-unset}
  // prints "unset" only when the variable is absent; one that is merely empty would print nothing.
  write_file(script, "#!/bin/sh\necho \"${ZARVO_OPENER_SWITCH-unset} $1\" >" + output.string() + ".part\nmv " +
                         output.string() + ".part " + output.string() + "\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The folders come from GLib because GIO looks for desktop entries and default handlers in these
  // same places.
  const std::filesystem::path applications = std::filesystem::path(g_get_user_data_dir()) / "applications";
  write_file(applications / "zarvo-probe-handler.desktop",
             "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + script.string() +
                 " %u\nMimeType=x-scheme-handler/zarvo-probe;\n");
  write_file(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/zarvo-probe=zarvo-probe-handler.desktop\n");
  return output;
}

TEST(GioOpenerTest, TheHandlerStartsWithoutTheProgramsOwnSwitches) {
  testing::TempDir folder;
  const auto output = install_probe_handler(folder.path());
  // Must come before the open, since the handler's environment is settled when it is started.
  set_own_switch("ZARVO_OPENER_SWITCH", "ours");

  ASSERT_TRUE(GioOpener().open_url("zarvo-probe:hello"));
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(output); }));
  EXPECT_EQ(read_file(output), "unset zarvo-probe:hello\n");
}

}  // namespace
}  // namespace zarvo::platform
