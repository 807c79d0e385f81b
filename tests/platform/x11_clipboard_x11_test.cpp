// gtest first: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include "input/clipboard.hpp"
#include "platform/linux/x11_clipboard.hpp"
#include "platform/x11_desktop.hpp"

namespace zarvo::platform {
namespace {

// Large enough to travel in increments both ways.
Bytes fake_png(std::size_t size) {
  Bytes data{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint32_t state = 12345;
  while (data.size() < size) {
    state = state * 1103515245u + 12345u;
    data.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return data;
}

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(X11Clipboard, PasteRoundTripGivesAnotherProgramsPngBackByteForByte) {
  testing::require_x_server();
  const std::string dir = ::testing::TempDir();
  const Bytes png = fake_png(600 * 1024);
  {
    std::ofstream out(dir + "/bild.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // xclip stays in the background as the owner until someone else takes over.
  ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i " + dir + "/bild.png >/dev/null 2>&1").c_str()), 0);
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto waits = input::real_waits();

  const auto snapshot = input::save_clipboard(**clipboard, waits);
  EXPECT_FALSE(snapshot.content_lost);
  ASSERT_EQ(snapshot.formats.size(), 1u);
  EXPECT_EQ(snapshot.formats[0].first, "image/png");
  EXPECT_EQ(snapshot.formats[0].second, png);

  ASSERT_TRUE(input::put_clipboard_text(**clipboard, waits, "Grüße 😀"));
  EXPECT_EQ(run_output("xclip -selection clipboard -o -t UTF8_STRING"), "Grüße 😀");

  ASSERT_TRUE(input::restore_clipboard(**clipboard, waits, snapshot));
  ASSERT_EQ(std::system(("xclip -selection clipboard -o -t image/png > " + dir + "/zurueck.png").c_str()), 0);
  EXPECT_EQ(file_bytes(dir + "/zurueck.png"), png);
}

TEST(X11Clipboard, ChangeCounterMovesWhenAnotherProgramCopies) {
  testing::require_x_server();
  auto clipboard = X11Clipboard::open_desktop();
  ASSERT_TRUE(clipboard);
  const auto before = (*clipboard)->change_count();
  ASSERT_EQ(std::system("printf 'kopiert' | xclip -selection clipboard -i >/dev/null 2>&1"), 0);
  for (int i = 0; i < 200 && (*clipboard)->change_count() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE((*clipboard)->change_count(), before);
  ASSERT_TRUE((*clipboard)->open());
  EXPECT_EQ((*clipboard)->text(), "kopiert");
  (*clipboard)->close();
}

}  // namespace
}  // namespace zarvo::platform
