// A line an add-on writes while a reply is awaited, and the page its "view"
// value makes after the limits.

#include "addons/addon_view.hpp"
#include "addons/line_protocol.hpp"
#include "base/text.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::addons;
  const auto line = zarvo::fuzz::as_text(data, size);
  if (!zarvo::text::is_valid_utf8(line)) return 0;
  auto reply = read_reply_line(line, 1);
  auto* answered = std::get_if<zarvo::Result<AddonReply>>(&reply);
  if (answered == nullptr || !*answered) return 0;
  auto page = read_view_data((*answered)->view);
  if (!page) return 0;
  const auto limited = limit_view_data(std::move(*page));
  if (limited.items.size() > 200 || limited.actions.size() > 4) zarvo::fuzz::finding("a page beyond its limits");
  (void)serialize_view_data(limited);
  return 0;
}
