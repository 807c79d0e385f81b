// An idle program costs nothing: with the main window open on any of its
// pages and the user in another window, the web process that draws the pages
// settles to almost no processor time. Endless decorative motion repaints
// every frame and, where nothing composites on a graphics card, costs whole
// cores; this catches a page that keeps doing it while nobody looks. (What it
// costs while someone does is bench/program_idle_cpu.sh's.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_window.hpp"
#include "app/running_program.hpp"

namespace zarvo::testing {
namespace {

// The page's entry animations end, then the user turns to another window,
// whose focus rests the decorative motion at once.
constexpr auto kSettle = std::chrono::seconds(3);
// A pointer that moved over the page counts as a look for 3 s more (the web
// view never reports it leaving).
constexpr auto kLookLapses = std::chrono::seconds(4);
// Processor time is counted in ticks of 10 ms: over 12 s one tick is 0.1 %
// of a core, and a busy machine does not move the process's own time much.
constexpr auto kWindow = std::chrono::seconds(12);
constexpr double kIdleLimitPercent = 5.0;

struct Page {
  const char* name;
  int sidebar_y;  // in the 1180 × 760 main window's own pixels
};
constexpr Page kPages[] = {{"dashboard", 102}, {"voice", 138},      {"ai", 174},      {"integrations", 248},
                           {"models", 284},    {"appearance", 358}, {"settings", 394}};

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t child = 0; in >> child;) children.push_back(child);
  }
  return children;
}

std::string process_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The web processes among everything the program started.
std::vector<pid_t> web_processes(pid_t program) {
  std::vector<pid_t> found;
  std::vector<pid_t> pending = children_of(program);
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    if (process_name(pid).starts_with("WebKitWebProces")) found.push_back(pid);
    for (pid_t child : children_of(pid)) pending.push_back(child);
  }
  return found;
}

// User and system time of a process in clock ticks; 0 once it is gone.
long long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto after_name = stat.rfind(") ");
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(after_name + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;  // state .. cmajflt
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return user + system;
}

long long total_ticks(const std::vector<pid_t>& pids) {
  long long sum = 0;
  for (pid_t pid : pids) sum += cpu_ticks(pid);
  return sum;
}

TEST(IdleProgram, NoPageKeepsTheWebProcessBusyOnceIdle) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-acceptance";
  RunningProgram program;
  program.write_settings(R"({"general":{"onboardingCompleted":true,"showNotifications":false}})");
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(program.wait_for_log({"Seite geladen", "fenster=\"main\""})) << program.log_text();
  const auto window = window_id("Zarvo Dedev");
  ASSERT_NE(window, 0UL);
  const auto web = web_processes(program.pid());
  ASSERT_FALSE(web.empty()) << "the program started no web process";

  const Child other({"xmessage", "-geometry", "300x100+900+650", "Anderswo"});
  const auto other_window = window_id("xmessage");
  ASSERT_NE(other_window, 0UL);
  const auto look_elsewhere = "xdotool windowactivate --sync " + std::to_string(other_window) + " mousemove --window " +
                              std::to_string(other_window) + " 50 20";

  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& page : kPages) {
    click_in_window(window, 80, page.sidebar_y);
    std::this_thread::sleep_for(kSettle);
    run_output(look_elsewhere);
    std::this_thread::sleep_for(kLookLapses);
    const long long before = total_ticks(web);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    const long long used = total_ticks(web) - before;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double percent = 100.0 * static_cast<double>(used) / ticks_per_second / elapsed.count();
    EXPECT_LT(percent, kIdleLimitPercent) << "page " << page.name << " keeps the web process busy";
  }
  EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
}

}  // namespace
}  // namespace zarvo::testing
