/*
 * Writes shell scripts for tests and inspects processes through /proc. Each query takes a new
 * snapshot of the numeric folders there and filters it by parent, group or environment, so a
 * result is only true for the moment it was taken. Zombies count as children but as gone in the
 * other checks.
 */
#include "support/child_processes.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zarvo::testing {
namespace {

struct ProcessStat {
  int pid = 0;
  char state = '?';
  int parent = 0;
  int group = 0;
};

// /proc/PID/stat: "pid (comm) state ppid pgrp ..."; comm may hold spaces
// and parentheses, so the fields are read after its last ')'.
std::optional<ProcessStat> read_stat(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // For "42 (a) b) S 1 42" the text after the last parenthesis gives state S, parent 1 and group
  // 42.
  std::istringstream fields(text.substr(name_end + 1));
  ProcessStat stat{.pid = pid};
  fields >> stat.state >> stat.parent >> stat.group;
  if (!fields) return std::nullopt;
  return stat;
}

std::vector<ProcessStat> all_processes() {
  std::vector<ProcessStat> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read; it is then left out instead of failing
    // the whole snapshot.
    if (auto stat = read_stat(std::stoi(name))) result.push_back(*stat);
  }
  return result;
}

}  // namespace

std::filesystem::path write_script(const std::filesystem::path& folder, std::string_view name, std::string_view body) {
  const auto path = folder / name;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "#!/bin/sh\n" << body;
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::vector<int> children_of_this_process() {
  std::vector<int> result;
  for (const auto& process : all_processes()) {
    if (process.parent == ::getpid()) result.push_back(process.pid);
  }
  return result;
}

std::vector<int> children_besides(const std::vector<int>& earlier) {
  auto children = children_of_this_process();
  std::erase_if(children, [&](int pid) { return std::ranges::find(earlier, pid) != earlier.end(); });
  return children;
}

bool process_gone(int pid) {
  const auto stat = read_stat(pid);
  return !stat || stat->state == 'Z';
}

// Reads the environment a process was started with, whose entries are separated by NUL bytes.
// Whole entries are compared, so "A=1" does not match "A=10". This process is left out, and one
// whose environment cannot be read adds nothing.
std::vector<int> processes_with_environment(std::string_view entry) {
  std::vector<int> result;
  for (const auto& process : all_processes()) {
    if (process.state == 'Z' || process.pid == ::getpid()) continue;
    std::ifstream file("/proc/" + std::to_string(process.pid) + "/environ", std::ios::binary);
    for (std::string variable; std::getline(file, variable, '\0');) {
      if (variable == entry) {
        result.push_back(process.pid);
        break;
      }
    }
  }
  return result;
}

// A group without any members, even one that never existed, counts as gone.
bool process_group_gone(int group) {
  for (const auto& process : all_processes()) {
    if (process.group == group && process.state != 'Z') return false;
  }
  return true;
}

}  // namespace zarvo::testing
