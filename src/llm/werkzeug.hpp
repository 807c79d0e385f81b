#pragma once
// The two command-line tools on this computer: where they are looked for and
// the folder each of their runs works in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::llm {

// The Codex tool: first the native program inside a global npm
// installation (npm's prefix setting, then the folder above each PATH
// folder), then "codex" in the PATH folders. None when not found.
std::optional<std::filesystem::path> codex_finden();

// The Antigravity tool: "agy/bin/agy" in the local data root, then "agy" in
// the PATH folders. None when not found.
std::optional<std::filesystem::path> antigravity_finden();

// "de.zarvo.voice/codex" and "de.zarvo.voice/agy" in the data root, created
// with their parents on each call (a failure is ignored: the tool reports
// it). Only without any data root the temporary folder stands in.
std::filesystem::path codex_arbeitsordner();
std::filesystem::path antigravity_arbeitsordner();

// The path as the pages show it: bytes that are no UTF-8 replaced.
std::string pfad_anzeige(const std::filesystem::path& path);

}  // namespace zarvo::llm
