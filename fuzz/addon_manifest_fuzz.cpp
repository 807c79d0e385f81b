// An add-on's addon.json as a package or a folder brings it, and the list
// row the pages are shown of an accepted one.

#include "addons/addon_manifest.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::addons;
  auto manifest = parse_addon_manifest(zarvo::fuzz::as_text(data, size));
  if (!manifest) return 0;
  if (!is_plain_file_name(manifest->entry)) zarvo::fuzz::finding("an accepted entry leaves the add-on's folder");
  zarvo::json::Writer writer;
  writer.begin_object();
  write_manifest_members(writer, *manifest);
  writer.end_object();
  if (!parse_addon_manifest(writer.text())) zarvo::fuzz::finding("the listed manifest does not read back");
  return 0;
}
