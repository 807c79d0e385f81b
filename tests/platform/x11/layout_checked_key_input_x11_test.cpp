// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include "platform/x11/layout_checked_key_input.hpp"

#include "platform/fake/fake_key_input.hpp"

namespace zarvo::platform {
namespace {

std::vector<KeyInput> typed(std::u16string_view text) {
  std::vector<KeyInput> inputs;
  for (const char16_t unit : text) {
    inputs.push_back(unicode_down(unit));
    inputs.push_back(unicode_up(unit));
  }
  return inputs;
}

// The test X server's layout is us: no é, no ä, no emoji.
TEST(LayoutCheckedKeyInput, SendsWhatTheLayoutCarriesAndStopsAtTheFirstCharacterItLacks) {
  auto display = X11Display::open();
  ASSERT_TRUE(display) << "Kein X-Server: dieser Test läuft unter scripts/services/with-x11";
  const auto granted = std::make_shared<FakeKeyInputSender>();
  LayoutCheckedKeyInput keys(std::move(*display), granted);

  const auto ascii = typed(u"Hallo, Welt!");
  EXPECT_EQ(keys.send(ascii), ascii.size());

  const auto accented = typed(u"Café au lait");
  EXPECT_EQ(keys.send(accented), 6U) << "C, a, f down and up, then é is missing";

  // Keys that are no characters (the paste keys) always go out.
  const KeyInput paste[] = {key_down(0x11), key_down('V'), key_up('V'), key_up(0x11)};
  EXPECT_EQ(keys.send(paste), std::size(paste));

  // An emoji's pair of halves is refused as one character.
  const auto emoji = typed(u"a\U0001F600");
  EXPECT_EQ(keys.send(emoji), 2U);
  EXPECT_EQ(keys.send(typed(u"é")), 0U);
  EXPECT_EQ(granted->batches().size(), 4U) << "a refused first character sends no batch";
}

}  // namespace
}  // namespace zarvo::platform
