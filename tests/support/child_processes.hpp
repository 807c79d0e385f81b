#pragma once
// Small shell scripts standing in for outside tools, and the checks that a
// test leaves no process of its own behind.

#include <filesystem>
#include <string_view>
#include <vector>

namespace zarvo::testing {

// Writes an executable /bin/sh script named `name` into `folder`.
std::filesystem::path write_script(const std::filesystem::path& folder, std::string_view name, std::string_view body);

// Processes whose parent is this test program, zombies included.
std::vector<int> children_of_this_process();

// Those of them that are not in `earlier` (children an earlier test left
// unreaped are not the current test's).
std::vector<int> children_besides(const std::vector<int>& earlier);

// Whether `pid` is gone or only a zombie that no one has reaped yet.
bool process_gone(int pid);

// Whether every member of process group `group` is gone (as above).
bool process_group_gone(int group);

// Live processes (zombies left out) whose environment holds `entry`
// ("NAME=value"). A mark set in a test's environment reaches every process
// it starts and their children, also those that lost their parent.
std::vector<int> processes_with_environment(std::string_view entry);

}  // namespace zarvo::testing
