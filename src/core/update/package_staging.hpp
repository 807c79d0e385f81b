#pragma once
// A downloaded update package is checked against its signature before
// anything of it touches the disk, then written into a folder only this
// user can enter, so that nothing can be swapped in between the check and
// the start.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::core::update {

inline constexpr std::string_view kSignatureInvalidText =
    "Die Signatur des heruntergeladenen Pakets ist ungültig. Es wurde nicht installiert.";

// $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME, else ~/.cache; none without any.
std::optional<std::filesystem::path> private_update_root();

// `signature` and `public_key` are the base64 forms of the minisign
// signature and key files. A failed check logs its reason and is the
// error `update` with the signature text.
Result<void> verify_package(std::string_view package, std::string_view signature, std::string_view public_key);

// Writes the package as an executable only the owner may use, into a new
// folder (mode 0700) below `root`; returns the file's path.
Result<std::filesystem::path> write_private_package(const std::filesystem::path& root, std::string_view package);

}  // namespace zarvo::core::update
