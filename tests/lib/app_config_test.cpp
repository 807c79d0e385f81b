/*
 * Pins the built-in configuration value by value: identity, the three windows, the content
 * security policy, the updater settings and the window icon. Each test takes a new configuration
 * from app_config() and compares it with literals, so a deliberate change of a value has to be
 * repeated here. The policy and the updater key are also taken apart, to show that they have the
 * expected structure and not just the expected length.
 */
#include "lib/app_config.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sstream>
#include <vector>

namespace zarvo::lib {
namespace {

// Meant for text: zero bytes at the end are removed because EVP_DecodeBlock counts the padding as
// decoded zeros, and real trailing zeros would go with them. Malformed input gives an empty
// string.
std::string base64_decode(const std::string& text) {
  std::string out(text.size(), '\0');
  // Four characters become three bytes, so a buffer as long as the input is large enough: 152
  // characters give 114 bytes before the zeros are removed.
  const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                   reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

TEST(AppConfig, IdentityAndPackage) {
  const auto config = app_config();
  EXPECT_EQ(config.identity.product_name, "Zarvo Dedev");
  EXPECT_EQ(config.identity.program_name, "zarvo-voice");
  EXPECT_EQ(config.identity.version, "0.1.6");
  EXPECT_EQ(config.identity.identifier, "de.zarvo.voice");
  EXPECT_EQ(config.package.name, "Zarvo Dedev");
  // The version is held twice, as text above and as numbers here, and both have to change
  // together.
  EXPECT_EQ(config.package.version, (SemanticVersion{0, 1, 6}));
  EXPECT_EQ(config.package.description, "Native AI Dedev-to-Text für Linux");
  EXPECT_EQ(config.package.package_name, "zarvo-voice");
}

TEST(AppConfig, ThreeWindowsInCreationOrder) {
  const auto config = app_config();
  // A wrong count ends the test here, before the indexes below could reach past the end.
  ASSERT_EQ(config.windows.size(), 3u);
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_EQ(config.windows[1].label, "voicebar");
  EXPECT_EQ(config.windows[2].label, "bearbeiten");

  // The reference points into config, which therefore has to live until the last check. An unknown
  // label would give a null pointer.
  const auto& main = *find_window(config, "main");
  EXPECT_EQ(main.entry_page, "index.html");
  EXPECT_EQ(main.title, "Zarvo Dedev");
  EXPECT_EQ(main.size, (platform::LogicalSize{1180, 760}));
  EXPECT_EQ(main.min_size, (platform::LogicalSize{940, 700}));
  EXPECT_TRUE(main.centered && main.resizable && main.visible && main.focusable && main.focus_on_create);
  // Flags that must be off are joined with "or" and those that must be on with "and", so a single
  // wrong flag fails the line, though the message does not tell which one.
  EXPECT_FALSE(main.decorations || main.transparent || main.always_on_top || main.skip_taskbar);
  EXPECT_EQ(main.background_colour, "#141416");

  const auto& bar = *find_window(config, "voicebar");
  EXPECT_EQ(bar.entry_page, "voicebar.html");
  EXPECT_EQ(bar.title, "Zarvo Dedev Diktatleiste");
  EXPECT_EQ(bar.size, (platform::LogicalSize{520, 110}));
  EXPECT_TRUE(bar.transparent && bar.always_on_top && bar.skip_taskbar);
  EXPECT_FALSE(bar.resizable || bar.decorations || bar.visible || bar.focus_on_create || bar.focusable || bar.shadow ||
               bar.accept_first_click);

  const auto& edit = *find_window(config, "bearbeiten");
  EXPECT_EQ(edit.entry_page, "bearbeiten.html");
  EXPECT_EQ(edit.title, "Zarvo Dedev Bearbeiten");
  EXPECT_EQ(edit.size, (platform::LogicalSize{300, 196}));
  EXPECT_TRUE(edit.transparent && edit.always_on_top && edit.skip_taskbar && edit.focusable && edit.accept_first_click);
  EXPECT_FALSE(edit.visible || edit.focus_on_create || edit.decorations || edit.shadow);
  // Dark for the main window; the small windows follow the system.
  EXPECT_TRUE(find_window(app_config(), "main")->dark_theme);
  EXPECT_FALSE(bar.dark_theme || edit.dark_theme);
  // The voice bar comes up on a key press and needs its page at once; the
  // main window's and the edit window's pages wait until they are needed.
  EXPECT_TRUE(main.page_waits_until_needed && edit.page_waits_until_needed);
  EXPECT_FALSE(bar.page_waits_until_needed);

  // Labels are matched with their letter case, and a label that is not found gives null.
  EXPECT_EQ(find_window(config, "Main"), nullptr);
}

TEST(AppConfig, ContentSecurityPolicyHasItsNineDirectivesInOrder) {
  const auto policy = app_config().content_security_policy;
  // The length catches changes in directives whose sources are not compared one by one below.
  EXPECT_EQ(policy.size(), 222u);
  std::vector<std::string> names;
  std::istringstream in(policy);
  for (std::string directive; std::getline(in, directive, ';');) {
    // The space after each semicolon is dropped and the name ends at the next space, so "
    // object-src 'none'" yields "object-src".
    directive.erase(0, directive.find_first_not_of(' '));
    names.push_back(directive.substr(0, directive.find(' ')));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "img-src", "font-src",
                                             "connect-src", "object-src", "base-uri", "frame-ancestors"}));
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'"), std::string::npos);
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos);
}

TEST(AppConfig, UpdaterSettings) {
  const auto updater = app_config().updater;
  ASSERT_EQ(updater.endpoints.size(), 1u);
  EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(updater.endpoints[0].ends_with("/updates/latest.json"));
  EXPECT_EQ(updater.windows_install_mode, "passive");
  ASSERT_EQ(updater.pubkey.size(), 152u);
  // A minisign public-key file: a comment line, then the Ed25519 key line.
  const auto file = base64_decode(updater.pubkey);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
  // Without a line break, find gives npos and adding 1 wraps to 0, so key_line would be the whole
  // file and fail the check for "RW".
  const auto key_line = file.substr(file.find('\n') + 1);
  EXPECT_TRUE(key_line.starts_with("RW")) << key_line;
  EXPECT_EQ(key_line.size(), 57u);  // 56 characters and the line end
}

TEST(AppConfig, DefaultWindowIconIsA32PixelRgbaImage) {
  const auto icon = app_config().default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 × 32 pixels of four bytes each make 4096.
  EXPECT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(icon.rgba[3], 0);                         // transparent corner
  // Row 16, column 16 is pixel 528, whose bytes start at 2112; the alpha value is the fourth of
  // them, at 2115.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);  // opaque centre
}

}  // namespace
}  // namespace zarvo::lib
