#pragma once
// Small add-on programs for tests: a shell script that answers the line
// protocol in one of a few ways, with its manifest, in its own folder. Each
// request it reads is appended to requests.jsonl in its folder.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo::testing {

// How the add-on answers:
//   "ok"        every request with ok true
//   "prompt"    also the mode " prompt " to "recording.started"
//   "mute"      never answers "init", but ends on the shutdown line
//   "deaf"      reads nothing at all and never ends by itself
//   "refuse"    "init" with ok false and no reason
//   "slow"      events 2 s late
//   "late"      only its first event 1.7 s late
//   "slow-init" "init" 0.6 s late
//   "stuck"     answers "init", then reads nothing more
//   "chatty"    free text and a foreign JSON line before each event's reply
//   "crash"     ends without a reply at its first event
//   "garbled"   a line that is not UTF-8 before its first event's reply
//   "long"      a 5 MiB line before each event's reply
//   "stubborn"  keeps running after the shutdown line
struct TestAddon {
  std::string id;
  std::string behaviour = "ok";
  std::vector<std::string> events = {"recording.started", "recording.stopped", "transcript.final"};
  nlohmann::json settings = nlohmann::json::array();
  nlohmann::json view = nullptr;
  std::string version = "1.0.0";
};

nlohmann::json test_addon_manifest(const TestAddon& addon);
// The script's text, to be placed as run.sh.
std::string test_addon_program(const TestAddon& addon);

// Writes addon.json and run.sh (runnable) into root/id; gives the folder.
std::filesystem::path write_test_addon(const std::filesystem::path& root, const TestAddon& addon);

// The requests the add-on in `folder` has read, in order.
std::vector<nlohmann::json> test_addon_requests(const std::filesystem::path& folder);

}  // namespace zarvo::testing
