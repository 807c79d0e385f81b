#pragma once
// An add-on package: the ZIP archive downloaded into the add-on folder and
// unpacked below it. Both steps block; callers run them on the blocking pool.

#include <filesystem>
#include <string>
#include <string_view>

#include "addons/addon_network.hpp"
#include "base/result.hpp"

namespace zarvo::addons {

// Beside the add-on's own files: the SHA-256 of the package it came from.
inline constexpr std::string_view kPackageDigestFile = ".paket.sha256";

// Unpacked content beyond these is no add-on.
inline constexpr std::uint64_t kMaxUnpackedBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxPackageEntries = 10000;

// The package at `url` (https only, also after redirects) into `file`, with
// the size cap and stall time-out of `network`. Gives the package's SHA-256
// as 64 lower-case hexadecimal characters.
Result<std::string> download_package(const std::string& url, const std::filesystem::path& file,
                                     const AddonNetwork& network);

// Every entry whose path stays inside `folder`; others are logged and
// skipped.
Result<void> extract_addon_package(const std::filesystem::path& package, const std::filesystem::path& folder);

// The relative path an entry name stands for, or empty for a refused name.
std::filesystem::path entry_relative_path(std::string_view name);

}  // namespace zarvo::addons
