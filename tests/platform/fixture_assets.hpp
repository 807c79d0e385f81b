#pragma once
// The small page set under tests/platform/fixtures/dist, embedded at build
// time by the same generator as the program's pages.

#include <span>

#include "platform/embedded_asset.hpp"

namespace zarvo::testing {

std::span<const platform::EmbeddedAsset> fixture_assets();

}  // namespace zarvo::testing
