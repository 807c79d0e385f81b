// The settings reader with its validation; every record that passes must
// survive the write and a second read unchanged.

#include "core/config/settings_read.hpp"
#include "core/config/settings_write.hpp"
#include "core/config/validation.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarvo::core;
  const auto settings = deserialize_settings(zarvo::fuzz::as_text(data, size));
  if (!settings || !validate_settings(*settings)) return 0;
  const auto written = serialize_settings_pretty(*settings);
  const auto reread = deserialize_settings(written);
  if (!reread) zarvo::fuzz::finding("a written record does not read back");
  if (!(*reread == *settings)) zarvo::fuzz::finding("a written record reads back changed");
  if (!validate_settings(*reread)) zarvo::fuzz::finding("a written record no longer validates");
  return 0;
}
