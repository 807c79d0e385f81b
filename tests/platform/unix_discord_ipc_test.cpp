/*
 * Checks which sockets UnixDiscordIpc agrees to open, given a list of folders and an expected uid,
 * and which folders the environment yields. Real files and a FakeDiscordClient in temporary
 * folders play the other side. The two ownership tests hand the socket file to another uid and are
 * skipped unless run as root. Refusals are matched on their German wording, so rewording a message
 * breaks tests here.
 */
#include "platform/linux/unix_discord_ipc.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/fake_discord_client.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

// One expected message below spells out 65534, so the two change together.
constexpr uid_t kOtherUser = 65534;

TEST(UnixDiscordIpc, OpensTheUsersOwnSocketAndNothingElse) {
  testing::TempDir folder;
  testing::FakeDiscordClient client(folder.path(), 3);
  // The missing folder stands first: open(3) succeeds only if the search goes on past it.
  UnixDiscordIpc ipc({folder.path() / "fehlt", folder.path()}, ::getuid());
  EXPECT_TRUE(ipc.open(3));
  EXPECT_FALSE(ipc.open(0));
  std::ofstream(folder.path() / "discord-ipc-4") << "kein Socket";
  const auto plain = ipc.open(4);
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().find("ist kein Socket"), std::string::npos);
}

// A socket in a shared folder may have been planted by another user to
// catch the access token.
TEST(UnixDiscordIpc, ASocketFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  testing::TempDir folder;
  testing::FakeDiscordClient client(folder.path());
  ASSERT_EQ(::chown(client.path().c_str(), kOtherUser, kOtherUser), 0);
  UnixDiscordIpc ipc({folder.path()}, ::getuid());
  const auto opened = ipc.open(0);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("gehört einem anderen Benutzer (uid 65534)"), std::string::npos) << opened.error();
  EXPECT_EQ(client.connections(), 0) << "refused before connecting";
}

// The file can be swapped after its check; the listening process cannot.
TEST(UnixDiscordIpc, AListenerOfAnotherUserIsRefusedEvenWhenTheFileLooksRight) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  testing::TempDir folder;
  testing::FakeDiscordClient client(folder.path());  // listens as this user
  ASSERT_EQ(::chown(client.path().c_str(), kOtherUser, kOtherUser), 0);
  // The file now has the expected owner, so the refusal has to come from the uid of the listening
  // process.
  UnixDiscordIpc ipc({folder.path()}, kOtherUser);  // expects the other user
  const auto opened = ipc.open(0);
  ASSERT_FALSE(opened);
  // Naming the listener's uid instead of 65534 tells this refusal apart from the one for the
  // file's owner.
  EXPECT_NE(opened.error().find("gehört einem anderen Benutzer (uid " + std::to_string(::getuid()) + ")"),
            std::string::npos)
      << opened.error();
}

TEST(UnixDiscordIpc, FoldersComeFromTheEnvironmentWithThePackageFolders) {
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  env.set("TMPDIR", "/var/tmp");
  // The whole list is compared, so order counts and TMPDIR must not appear while XDG_RUNTIME_DIR
  // is set.
  EXPECT_EQ(discord_ipc_folders_from_environment(),
            (std::vector<std::filesystem::path>{"/run/user/1000", "/run/user/1000/app/com.discordapp.Discord",
                                                "/run/user/1000/snap.discord"}));
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(discord_ipc_folders_from_environment().front(), "/var/tmp");
  env.set("TMPDIR", "");
  EXPECT_EQ(discord_ipc_folders_from_environment().front(), "/tmp");
}

TEST(UnixDiscordIpc, ListsTheNamesOfEveryFolderThatExists) {
  testing::TempDir folder;
  std::filesystem::create_directories(folder.path() / "snap.discord");
  std::ofstream(folder.path() / "snap.discord" / "discord-ipc-1") << "";
  std::ofstream(folder.path() / "anderes") << "";
  UnixDiscordIpc ipc({folder.path(), folder.path() / "fehlt", folder.path() / "snap.discord"}, ::getuid());
  auto names = ipc.list_names().value();
  // Directory order is unspecified, so the names are sorted before comparing.
  std::ranges::sort(names);
  // Names are not filtered: "snap.discord" is listed as an entry of the first folder,
  // "discord-ipc-1" comes from inside it, and the missing folder adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"anderes", "discord-ipc-1", "snap.discord"}));
  // One missing folder among others is tolerated, but if none exists the result is a failure
  // instead of an empty list.
  EXPECT_FALSE(UnixDiscordIpc({folder.path() / "fehlt"}, ::getuid()).list_names());
}

}  // namespace
}  // namespace zarvo::platform
