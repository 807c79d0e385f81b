#include "support/test_addons.hpp"

#include <fstream>
#include <sstream>

namespace zarvo::testing {
namespace {

constexpr const char* kProgram = R"(#!/usr/bin/env python3
import json, sys, time
BEHAVIOUR = "@BEHAVIOUR@"
if BEHAVIOUR == "deaf":
    time.sleep(60)
log = open("requests.jsonl", "a")
for line in sys.stdin:
    request = json.loads(line)
    log.write(line)
    log.flush()
    event = request.get("event")
    if event == "shutdown":
        if BEHAVIOUR == "stubborn":
            time.sleep(60)
        sys.exit(0)
    reply = {"id": request["id"], "ok": True}
    if event == "init":
        if BEHAVIOUR == "mute":
            continue
        if BEHAVIOUR == "refuse":
            reply = {"id": request["id"], "ok": False}
    elif BEHAVIOUR == "slow":
        time.sleep(2)
    elif BEHAVIOUR == "chatty":
        print("Hallo vom Add-on", flush=True)
        print(json.dumps({"id": 99999, "ok": True}), flush=True)
    elif BEHAVIOUR == "crash":
        sys.exit(3)
    elif BEHAVIOUR == "long":
        print("x" * (5 << 20), flush=True)
    if event == "recording.started" and BEHAVIOUR == "prompt":
        reply["mode"] = " prompt "
    if event == "view.render":
        reply["view"] = {"note": "Gesammelt", "items": [{"id": "1", "text": "<b>eins</b>", "actions": [{"id": "weg", "label": "Entfernen", "icon": "delete"}]}]}
    if event == "view.action":
        reply["view"] = {"note": request["action"] + "/" + str(request["item"])}
    sys.stderr.write("bearbeitet " + event + "\n")
    sys.stderr.flush()
    print(json.dumps(reply), flush=True)
)";

}  // namespace

nlohmann::json test_addon_manifest(const TestAddon& addon) {
  return {{"formatVersion", 1}, {"id", addon.id},           {"name", "Test " + addon.id},
          {"version", addon.version}, {"entry", "run.py"},  {"events", addon.events},
          {"settings", addon.settings}, {"view", addon.view}};
}

std::string test_addon_program(const TestAddon& addon) {
  std::string program = kProgram;
  program.replace(program.find("@BEHAVIOUR@"), 11, addon.behaviour);
  return program;
}

std::filesystem::path write_test_addon(const std::filesystem::path& root, const TestAddon& addon) {
  const auto folder = root / addon.id;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "addon.json") << test_addon_manifest(addon).dump();
  std::ofstream(folder / "run.py") << test_addon_program(addon);
  std::filesystem::permissions(folder / "run.py", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  return folder;
}

std::vector<nlohmann::json> test_addon_requests(const std::filesystem::path& folder) {
  std::vector<nlohmann::json> requests;
  std::ifstream file(folder / "requests.jsonl");
  for (std::string line; std::getline(file, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}

}  // namespace zarvo::testing
