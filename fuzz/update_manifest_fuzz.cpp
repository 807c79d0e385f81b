// The release manifest as the update service sends it, with what the page
// is shown of it (notes, date, size).

#include "core/update/release_info.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::core::update;
  const auto text = zarvo::fuzz::as_text(data, size);
  const auto record = read_manifest(text, "0.1.0");
  if (record && *record) (void)update_check_json("0.1.0", *record);
  // The fields alone, so that the mutations reach them without JSON around.
  (void)release_date(std::string(text));
  (void)clean_release_notes(std::string(text));
  return 0;
}
