/*
 * Checks starting the program at login through a desktop entry in the autostart folder. The
 * fixture points the class at a temporary folder, and the tests switch the entry on and off or
 * write altered files in its place to see what counts as enabled. The remaining tests cover the
 * quoting of the Exec line, once against fixed texts and once by reading it back with GLib, and
 * the choice of the default folder.
 */
#include "platform/freedesktop/xdg_autostart.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <sstream>

#include "platform/glib_owner.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return temp_.path() / "config" / "autostart"; }
  std::filesystem::path entry() const { return folder() / "zarvo-voice.desktop"; }

  // Has to stay declared before autostart_, whose initializer calls folder() and so needs the
  // temporary path; members are initialised in order of declaration.
  testing::TempDir temp_;
  XdgAutostart autostart_{folder()};
};

TEST_F(XdgAutostartTest, EnableWritesAnEntryThatStartsThisExecutableHidden) {
  EXPECT_EQ(autostart_.is_enabled(), false);
  ASSERT_TRUE(autostart_.enable());

  const auto text = read_file(entry());
  // The link names the running test program, which is the executable the entry must start.
  const auto program = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_THAT(text, ::testing::StartsWith("[Desktop Entry]\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nType=Application\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nExec=" + exec_argument(program) + " --hidden\n"));
  EXPECT_EQ(autostart_.is_enabled(), true);
  // No temporary file may be left beside the entry after a successful write.
  EXPECT_FALSE(std::filesystem::exists(entry().string() + ".tmp"));
}

TEST_F(XdgAutostartTest, DisableRemovesTheEntryAndToleratesItsAbsence) {
  ASSERT_TRUE(autostart_.enable());
  ASSERT_TRUE(autostart_.disable());
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(autostart_.is_enabled(), false);
  // Disabling twice succeeds, so callers need not ask first whether the entry exists.
  EXPECT_TRUE(autostart_.disable());
}

TEST_F(XdgAutostartTest, HiddenOrForeignEntriesDoNotCountAsEnabled) {
  ASSERT_TRUE(autostart_.enable());
  const auto ours = read_file(entry());

  // The spaces around the equals sign are deliberate: the desktop entry format ignores them, so a
  // plain search for "Hidden=true" would miss this line.
  write_file(entry(), ours + "Hidden = true\n");
  EXPECT_EQ(autostart_.is_enabled(), false);

  write_file(entry(), ours + "Hidden=false\n");
  EXPECT_EQ(autostart_.is_enabled(), true);

  // An entry under our file name but without our marker belongs to someone else and must not be
  // reported as enabled.
  write_file(entry(), "[Desktop Entry]\nType=Application\nExec=other-program\n");
  EXPECT_EQ(autostart_.is_enabled(), false);

  // Our marker outside the main group is not ours either.
  write_file(entry(), "[Desktop Entry]\nExec=x\n[Desktop Action a]\nX-Zarvo-Voice-Autostart=true\n");
  EXPECT_EQ(autostart_.is_enabled(), false);
}

TEST_F(XdgAutostartTest, EnableReplacesAHiddenEntry) {
  write_file(entry(), "[Desktop Entry]\nHidden=true\n");
  ASSERT_TRUE(autostart_.enable());
  EXPECT_EQ(autostart_.is_enabled(), true);
  // The entry is written anew rather than merged; a Hidden line left over would keep it switched
  // off.
  EXPECT_THAT(read_file(entry()), ::testing::Not(::testing::HasSubstr("Hidden")));
}

TEST_F(XdgAutostartTest, FailuresAreDescribed) {
  // A file where the folder should be.
  write_file(temp_.path() / "config" / "x", "");
  // Puts a regular file at the folder's own path, so creating the folder or writing inside it must
  // fail.
  std::filesystem::rename(temp_.path() / "config" / "x", folder());
  const auto enabled = autostart_.enable();
  ASSERT_FALSE(enabled);
  EXPECT_THAT(enabled.error().detail(), ::testing::HasSubstr(folder().string()));
  // The message has to name the folder and carry the system's error number, not just say that it
  // failed.
  EXPECT_THAT(enabled.error().detail(), ::testing::HasSubstr("(os error "));
}

TEST(XdgAutostartWithoutFolder, EveryOperationFails) {
  XdgAutostart autostart(std::nullopt);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_FALSE(autostart.enable());
  EXPECT_FALSE(autostart.disable());
}

// An argument as the program has it, and the exact text expected in the Exec line, surrounding
// quotes included.
struct QuoteCase {
  const char* argument;
  const char* written;
};

// Two layers apply in turn. Quoting turns /x"y into /x\"y, and the string escape then doubles that
// backslash to give /x\\"y. A backslash is doubled by both layers and ends as four. A percent sign
// is doubled because a single one starts a field code, and a line break becomes \n in the string
// layer alone.
TEST(XdgAutostartExec, ArgumentsAreQuotedAndEscaped) {
  const QuoteCase cases[] = {
      {"/opt/zarvo/zarvo_voice", R"("/opt/zarvo/zarvo_voice")"},
      {"/home/a b/zarvo", R"("/home/a b/zarvo")"},
      // The backslash of the quoting is itself escaped as a string value.
      {R"(/x"y)", R"("/x\\"y")"},
      {"/x$HOME`id`", R"("/x\\$HOME\\`id\\`")"},
      {R"(/x\y)", R"("/x\\\\y")"},
      {"/100%/x", R"("/100%%/x")"},
      {"/a\nb", R"("/a\nb")"},
  };
  for (const auto& row : cases) EXPECT_EQ(exec_argument(row.argument), row.written) << row.argument;
}

// GLib reads desktop entries the way the desktops do: the string value
// first, then the shell-like quoting.
TEST(XdgAutostartExec, ADesktopParserReadsTheArgumentBack) {
  // Contains spaces, both kinds of quotes, a dollar sign, backticks, a backslash and a line break,
  // but no percent sign: the shell parser below does not expand field codes and would leave it
  // doubled.
  const std::string program = "/opt/a b/\"q\" $x `y` \\z\n'w'";
  const std::string text = "[Desktop Entry]\nExec=" + exec_argument(program) + " --hidden\n";
  const platform::GlibPtr<GKeyFile> file(g_key_file_new());
  ASSERT_TRUE(g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr));
  // This call undoes the string escapes, and g_shell_parse_argv then undoes the quoting, the
  // reverse of the order in which they were applied.
  const platform::GlibPtr<char> exec(g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr));
  ASSERT_NE(exec, nullptr);
  gchar** parsed = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(exec.get(), nullptr, &parsed, nullptr));
  const platform::GlibPtr<char*> argv(parsed);
  // Exactly two arguments prove that neither the spaces nor the line break split the program path.
  ASSERT_EQ(g_strv_length(argv.get()), 2u);
  EXPECT_EQ(argv.get()[0], program);
  EXPECT_STREQ(argv.get()[1], "--hidden");
}

TEST(XdgAutostartFolder, FollowsXdgConfigHomeThenHome) {
  testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", "/cfg");
  env.set("HOME", "/h");
  EXPECT_EQ(default_autostart_folder(), std::filesystem::path("/cfg/autostart"));
  // An empty value must count as unset; taken literally, it would not lead to the folder below
  // HOME.
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(default_autostart_folder(), std::filesystem::path("/h/.config/autostart"));
  env.set("HOME", std::nullopt);
  EXPECT_EQ(default_autostart_folder(), std::nullopt);
}

}  // namespace
}  // namespace zarvo::platform
