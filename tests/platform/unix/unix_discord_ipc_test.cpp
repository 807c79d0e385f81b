/*
 * Checks how the numbered Discord sockets are found and which of them are accepted. Folders come
 * from the environment and are searched for a socket file, whose owner is compared with an
 * expected uid before connecting; the listening process is compared once more after it. The tests
 * vary one of these at a time, so that the error text shows which check refused.
 */
#include "platform/unix/unix_discord_ipc.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fstream>

#include "base/unique_fd.hpp"
#include "support/fake_discord_client.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

// The expected error text spells this number out, so the two change together.
constexpr uid_t kOtherUser = 65534;

TEST(UnixDiscordIpc, OpensTheUsersOwnSocketAndNothingElse) {
  testing::TempDir folder;
  testing::FakeDiscordClient client(folder.path(), 3);
  // The missing folder comes first, so opening 3 also shows that the search goes on past it.
  UnixDiscordIpc ipc({folder.path() / "fehlt", folder.path()}, ::getuid());
  EXPECT_TRUE(ipc.open(3));
  EXPECT_FALSE(ipc.open(0));
  std::ofstream(folder.path() / "discord-ipc-4") << "kein Socket";
  const auto plain = ipc.open(4);
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().detail().find("ist kein Socket"), std::string::npos);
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
  EXPECT_NE(opened.error().detail().find("gehört einem anderen Benutzer (uid 65534)"), std::string::npos)
      << opened.error().detail();
  EXPECT_EQ(client.connections(), 0) << "refused before connecting";
}

// The file can be swapped after its check; the listening process cannot.
TEST(UnixDiscordIpc, AListenerOfAnotherUserIsRefusedEvenWhenTheFileLooksRight) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  testing::TempDir folder;
  testing::FakeDiscordClient client(folder.path());  // listens as this user
  // The file's owner now matches the expected uid, which leaves the listener's own uid as the only
  // ground for refusal.
  ASSERT_EQ(::chown(client.path().c_str(), kOtherUser, kOtherUser), 0);
  UnixDiscordIpc ipc({folder.path()}, kOtherUser);  // expects the other user
  const auto opened = ipc.open(0);
  ASSERT_FALSE(opened);
  // Names the uid of the listening process, not the file's owner, which tells this refusal from
  // the one in the test before.
  EXPECT_NE(opened.error().detail().find("gehört einem anderen Benutzer (uid " + std::to_string(::getuid()) + ")"),
            std::string::npos)
      << opened.error().detail();
}

TEST(UnixDiscordIpc, FoldersComeFromTheEnvironmentWithThePackageFolders) {
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  env.set("TMPDIR", "/var/tmp");
  // TMPDIR is set as well but adds nothing while XDG_RUNTIME_DIR is there.
  EXPECT_EQ(discord_ipc_folders_from_environment(),
            (std::vector<std::filesystem::path>{"/run/user/1000", "/run/user/1000/app/com.discordapp.Discord",
                                                "/run/user/1000/snap.discord"}));
  // nullopt removes the variable, and TMPDIR moves to the front.
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(discord_ipc_folders_from_environment().front(), "/var/tmp");
  env.set("TMPDIR", "");
  EXPECT_EQ(discord_ipc_folders_from_environment().front(), "/tmp");
}

// A socket file that outlived its client, bound and never listened on again.
void leave_stale_socket(const std::filesystem::path& path) {
  // Closing the descriptor at the end of this function does not remove the file, so a later
  // connect finds a socket that nobody serves.
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
}

TEST(UnixDiscordIpc, ListsEachLiveEndpointOnceInEveryFolderThatExists) {
  testing::TempDir folder;
  const auto flatpak = folder.path() / "app/com.discordapp.Discord";
  const auto snap = folder.path() / "snap.discord";
  std::filesystem::create_directories(flatpak);
  std::filesystem::create_directories(snap);
  testing::FakeDiscordClient in_flatpak(flatpak, 0);
  // The same socket now appears under one name in two of the folders, and must be listed once.
  std::filesystem::create_symlink(flatpak / "discord-ipc-0", folder.path() / "discord-ipc-0");
  testing::FakeDiscordClient in_snap(snap, 1);
  leave_stale_socket(folder.path() / "discord-ipc-2");
  std::ofstream(folder.path() / "discord-ipc-3") << "";
  std::ofstream(folder.path() / "anderes") << "";
  UnixDiscordIpc ipc({folder.path(), folder.path() / "fehlt", flatpak, snap}, ::getuid());
  auto names = ipc.list_names().value();
  // The order of the listing is left open, so the names are sorted before the comparison.
  std::ranges::sort(names);
  // 0 comes through the link and the flatpak folder, 1 from the snap folder. The stale socket 2,
  // the plain file 3 and the foreign name drop out.
  EXPECT_EQ(names, (std::vector<std::string>{"discord-ipc-0", "discord-ipc-1"}));
  // One missing folder among others is passed over, but with none left the listing is an error,
  // not an empty list.
  EXPECT_FALSE(UnixDiscordIpc({folder.path() / "fehlt"}, ::getuid()).list_names());
}

}  // namespace
}  // namespace zarvo::platform
