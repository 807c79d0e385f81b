// Unpacking a downloaded add-on package: no entry may land outside the
// add-on's folder, and the sanitizers and libFuzzer's limits catch the rest.

#include <filesystem>

#include "addons/addon_package.hpp"
#include "fuzz_input.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& scratch = zarvo::fuzz::scratch_folder();
  const auto folder = scratch / "addons" / "probe";
  fs::create_directories(folder.parent_path());
  const auto package = zarvo::fuzz::write_input("package.zip", zarvo::fuzz::as_text(data, size));
  (void)zarvo::addons::extract_addon_package(package, folder);
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const auto name = entry.path().filename();
    if (name != "addons" && name != "package.zip") zarvo::fuzz::finding("an entry landed outside the add-on folder");
  }
  for (const auto& entry : fs::directory_iterator(scratch / "addons")) {
    if (entry.path() != folder) zarvo::fuzz::finding("an entry landed beside the add-on folder");
  }
  fs::remove_all(scratch / "addons");
  return 0;
}
