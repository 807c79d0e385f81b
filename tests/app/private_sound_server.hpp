/*
 * Starts a pulseaudio process whose socket, log and home lie in one temporary folder, then sets it
 * up through pactl. The constructor does everything and blocks until the server answers or the
 * tries run out, so a test checks `ready()` first and then hands `address()` to the program. The
 * destructor ends the process.
 */
#pragma once
// A sound server of the test's own for the program: a steady tone as the
// default microphone and a silent default output. The program reaches it
// through the address in `environment()`.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

extern char** environ;

namespace zarvo::testing {

class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    std::string program = "pulseaudio";
    std::vector<std::string> args{program,
                                  "--daemonize=no",
                                  "-n",
                                  "--exit-idle-time=-1",
                                  "--disallow-exit",
                                  "--log-target=file:" + (folder_.path() / "pulse.log").string(),
                                  "--load=module-native-protocol-unix socket=" + socket().string()};
    // These pointers reach into the strings of `args`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + folder_.path().string(),
                                         "HOME=" + folder_.path().string()};
    // The inherited entries come last, so a lookup that takes the first match finds the folder's
    // HOME and XDG_RUNTIME_DIR.
    for (char** inherited = environ; *inherited != nullptr; ++inherited) environment.emplace_back(*inherited);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    // Up to 100 tries with 100 ms between them, about ten seconds plus pactl's own time; a failed
    // spawn skips the wait.
    for (int i = 0; i < 100 && pid_ > 0 && !answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The modules come first because the defaults name them; the first failure stops the chain.
    ready_ = answers() && pactl("load-module module-sine-source source_name=zarvo_ton frequency=440") &&
             pactl("load-module module-null-sink sink_name=zarvo_still") && pactl("set-default-source zarvo_ton") &&
             pactl("set-default-sink zarvo_still");
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
  ~PrivateSoundServer() {
    // kill with -1 would signal every process the user may reach.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waiting here lets the server end before `folder_` is destroyed.
      waitpid(pid_, nullptr, 0);
    }
  }

  // False when pulseaudio is missing or did not come up.
  bool ready() const { return ready_; }
  std::string address() const { return "unix:" + socket().string(); }

 private:
  std::filesystem::path socket() const { return folder_.path() / "native"; }
  bool pactl(const std::string& command) const {
    return std::system(("pactl -s " + address() + " " + command + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool answers() const { return pactl("info"); }

  TempDir folder_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace zarvo::testing
