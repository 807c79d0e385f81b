/*
 * Turns a TestAddon into a folder with a manifest and a shell script, and reads back what the
 * script was sent. The behaviour is written into the script's text, so the running program needs
 * no arguments: it reads requests line by line from standard input, branches on that one word,
 * replies on standard output and leaves a note on standard error. Each line read goes to
 * requests.jsonl in the working directory before it is answered, so test_addon_requests finds it
 * only when the program ran inside its own folder.
 */
#include "support/test_addons.hpp"

#include <fstream>
#include <sstream>

namespace zarvo::testing {
namespace {

// A POSIX shell script: it starts in milliseconds, where an interpreter
// such as Python may take longer than the reply time on a busy machine.
constexpr const char* kProgram = R"(#!/bin/sh
BEHAVIOUR="@BEHAVIOUR@"
if [ "$BEHAVIOUR" = deaf ]; then sleep 60; fi
while IFS= read -r line; do
  printf '%s\n' "$line" >> requests.jsonl
  rest=${line#*\"id\":}; id=${rest%%[!0-9]*}
  rest=${line#*\"event\":\"}; event=${rest%%\"*}
  if [ "$event" = shutdown ]; then
    if [ "$BEHAVIOUR" = stubborn ]; then sleep 60; fi
    exit 0
  fi
  ok=true
  extra=""
  if [ "$event" = init ]; then
    if [ "$BEHAVIOUR" = mute ]; then continue; fi
    if [ "$BEHAVIOUR" = refuse ]; then ok=false; fi
    if [ "$BEHAVIOUR" = slow-init ]; then sleep 0.6; fi
  else
    case "$BEHAVIOUR" in
      slow) sleep 2 ;;
      late) if [ ! -e late.done ]; then : > late.done; sleep 1.7; fi ;;
      chatty) echo "Hallo vom Add-on"; echo '{"id": 99999, "ok": true}' ;;
      crash) exit 3 ;;
      garbled) if [ ! -e garbled.done ]; then : > garbled.done; printf '\377kaputt\n'; fi ;;
      long) head -c 5242880 /dev/zero | tr '\0' x; echo ;;
    esac
  fi
  if [ "$event" = recording.started ] && [ "$BEHAVIOUR" = prompt ]; then extra=',"mode":" prompt "'; fi
  if [ "$event" = view.render ]; then
    extra=',"view":{"note":"Gesammelt","items":[{"id":"1","text":"<b>eins</b>","actions":[{"id":"weg","label":"Entfernen","icon":"delete"}]}]}'
  fi
  if [ "$event" = view.action ]; then
    rest=${line#*\"action\":\"}; action=${rest%%\"*}
    rest=${line#*\"item\":}
    case "$rest" in null*) item=None ;; *) rest=${rest#\"}; item=${rest%%\"*} ;; esac
    extra=',"view":{"note":"'"$action/$item"'"}'
  fi
  echo "bearbeitet $event" >&2
  printf '{"id":%s,"ok":%s%s}\n' "$id" "$ok" "$extra"
  if [ "$BEHAVIOUR" = stuck ]; then sleep 60; fi
done
)";

}  // namespace

// The entry has to stay the file name that write_test_addon gives the script. An id of "demo"
// yields the name "Test demo".
nlohmann::json test_addon_manifest(const TestAddon& addon) {
  return {{"formatVersion", 1}, {"id", addon.id},         {"name", "Test " + addon.id}, {"version", addon.version},
          {"entry", "run.sh"},  {"events", addon.events}, {"settings", addon.settings}, {"view", addon.view}};
}

std::string test_addon_program(const TestAddon& addon) {
  std::string program = kProgram;
  // 11 is the length of the placeholder with both @ signs. The word lands between double quotes in
  // the shell, so it must be plain, without quotes or dollar signs.
  program.replace(program.find("@BEHAVIOUR@"), 11, addon.behaviour);
  return program;
}

std::filesystem::path write_test_addon(const std::filesystem::path& root, const TestAddon& addon) {
  const auto folder = root / addon.id;
  std::filesystem::create_directories(folder);
  // Each temporary stream closes at its semicolon, so the file is complete before the next step
  // touches it.
  std::ofstream(folder / "addon.json") << test_addon_manifest(addon).dump();
  std::ofstream(folder / "run.sh") << test_addon_program(addon);
  // Adds to the existing permissions; replacing them would take away the read bit the shell needs.
  std::filesystem::permissions(folder / "run.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  return folder;
}

std::vector<nlohmann::json> test_addon_requests(const std::filesystem::path& folder) {
  std::vector<nlohmann::json> requests;
  std::ifstream file(folder / "requests.jsonl");
  // No log yet gives an empty list; a line that is not JSON throws.
  for (std::string line; std::getline(file, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}

}  // namespace zarvo::testing
