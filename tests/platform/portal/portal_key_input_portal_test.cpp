// Typing through the RemoteDesktop portal's keyboard, against the stand-in
// portal on the private session bus of scripts/services/with-portal.
#include "platform/portal/portal_key_input.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/read_file.hpp"
#include "support/fake_portal.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

using testing::FakePortal;
using Keysyms = std::vector<FakePortal::Keysym>;

// Gives a press and a release for each UTF-16 unit, not for each character: an emoji of two units
// becomes four inputs.
std::vector<KeyInput> typed(std::u16string_view text) {
  std::vector<KeyInput> inputs;
  for (const char16_t unit : text) {
    inputs.push_back(unicode_down(unit));
    inputs.push_back(unicode_up(unit));
  }
  return inputs;
}

TEST(PortalKeyInput, AsksOnceKeepsTheRestoreTokenAndTypesEveryCharacterAsItsKeysym) {
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  testing::TempDir data;
  {
    auto keys = open_portal_key_input(data.path());
    ASSERT_TRUE(keys) << keys.error().message();
    ASSERT_EQ(portal.selections().size(), 1u);
    EXPECT_EQ(portal.selections()[0].types, 1u) << "the keyboard only";
    EXPECT_EQ(portal.selections()[0].persist_mode, 2u);
    EXPECT_EQ(portal.selections()[0].restore_token, "");
    EXPECT_EQ(portal.permission_dialogs(), 1u);

    // A paste, then text with an umlaut, ß, a line break and an emoji (a
    // surrogate pair, which goes out as one character).
    const std::vector<KeyInput> paste{key_down(0x11), key_down('V'), key_up('V'), key_up(0x11)};
    // The letter goes out as the keysym of the small v (0x76), and key 0x11 as 0xffe3, the left
    // Ctrl.
    EXPECT_EQ((*keys)->send(paste), 4u);
    const auto text = typed(u"Gü ß\n\U0001F600");
    // send counts inputs, not keysyms: the text has 7 units and so 14 inputs, though its 6
    // characters make only 12 keysym events.
    EXPECT_EQ((*keys)->send(text), text.size());
    // 4 events from the paste and 12 from the text.
    ASSERT_TRUE(portal.wait_for_keysyms(16));
    // Characters up to 0xff keep their code as keysym, such as ü with 0xfc. The line break becomes
    // Return (0xff0d), and the emoji is 0x01000000 plus its code point 0x1F600.
    EXPECT_EQ(portal.keysyms(), (Keysyms{{0xffe3, true},
                                         {0x76, true},
                                         {0x76, false},
                                         {0xffe3, false},
                                         {0x47, true},
                                         {0x47, false},
                                         {0xfc, true},
                                         {0xfc, false},
                                         {0x20, true},
                                         {0x20, false},
                                         {0xdf, true},
                                         {0xdf, false},
                                         {0xff0d, true},
                                         {0xff0d, false},
                                         {0x0101F600, true},
                                         {0x0101F600, false}}));
  }
  // Read after the sender is gone, since the token must outlast it to serve the next start.
  const auto token_file = data.path() / kRestoreTokenFile;
  const auto first_token = read_file_bytes(token_file);
  ASSERT_TRUE(first_token);
  EXPECT_FALSE(first_token->empty());
  struct stat info {};
  ASSERT_EQ(::stat(token_file.c_str(), &info), 0);
  // The mask drops the file type bits. Only the owner may read the token, as it opens the keyboard
  // without a question.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The next start hands the token back: no second question.
  auto again = open_portal_key_input(data.path());
  ASSERT_TRUE(again) << again.error().message();
  ASSERT_EQ(portal.selections().size(), 2u);
  EXPECT_EQ(portal.selections()[1].restore_token, *first_token);
  // The portal counts over its whole life, so still 1 after two selections means the second asked
  // nobody.
  EXPECT_EQ(portal.permission_dialogs(), 1u);
  // first_token was read before the second open, so it still holds the old bytes after the file
  // has been replaced.
  EXPECT_NE(read_file_bytes(token_file).value(), *first_token) << "the portal's new token is kept";
}

TEST(PortalKeyInput, WithoutTheRemoteDesktopPortalItCannotOpen) {
  // A portal does run here, so the failure comes from the interface it lacks and not from an empty
  // bus.
  FakePortal portal({.global_shortcuts = true, .remote_desktop = false});
  ASSERT_TRUE(portal.ready()) << portal.failure();
  testing::TempDir data;
  EXPECT_FALSE(open_portal_key_input(data.path()));
}

}  // namespace
}  // namespace zarvo::platform
