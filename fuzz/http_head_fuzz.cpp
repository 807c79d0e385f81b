// HTTP answer heads: content-range and content-length as a server sends
// them.

#include "base/http/response.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::http;
  const auto text = zarvo::fuzz::as_text(data, size);
  if (const auto range = parse_content_range(text); range) {
    // Both ends are inclusive, so with a total of 10 the last position may be at most 9.
    if (range->first > range->last || (range->total && range->last >= *range->total)) {
      zarvo::fuzz::finding("an impossible range was accepted");
    }
  }
  // The same bytes serve as both header values; the results are dropped, since here only a crash
  // or sanitizer report counts.
  ResponseHead head{206, {{"Content-Length", std::string(text)}, {"Content-Range", std::string(text)}}};
  (void)head.content_length();
  (void)head.content_range();
  return 0;
}
