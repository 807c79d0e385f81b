/*
 * Decides whether this process should give way to the CUDA build and starts that build when asked.
 * decide_handover gathers the facts from the settings file, the file system and the probe and
 * answers with a target or a reason to stay; it starts nothing itself. start_cuda_build takes the
 * target and launches it with an environment whose library path is rebuilt by the helpers here. A
 * failed start is reported by the return value, so the caller can carry on.
 */
#include "core/handover.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/detached_program.hpp"
#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/os_error.hpp"
#include "base/read_file.hpp"
#include "core/config/settings_file.hpp"

extern char** environ;

namespace zarvo::core {
namespace {

namespace fs = std::filesystem;

struct ComputePath {
  std::string backend;
  bool gpu_wanted = true;
};

bool is_file(const fs::path& path) {
  // With the error code overload a missing or unreachable path simply gives false instead of
  // throwing.
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// An unreadable or damaged file counts as the automatic choice.
ComputePath read_compute_path(const fs::path& settings_path) {
  const auto text = read_settings_text(settings_path);
  if (!text) {
    log::info(kHandoverLogTarget, "Einstellungen für die Weitergabe nicht lesbar — es gilt auto",
              {{"path", settings_path}, {"error", text.error().text}});
    return {};
  }
  // This result stands unless a backend word is found: “<fehlt>” is for the log, and the GPU
  // counts as wanted.
  ComputePath path{"<fehlt>", true};
  // Text that does not parse becomes a null value, which fails the object test below and so keeps
  // the automatic choice.
  const auto settings = json::read_json_text(*text).value_or(nlohmann::json());
  if (settings.is_object() && settings.contains("whisper") && settings["whisper"].is_object()) {
    const auto& whisper = settings["whisper"];
    if (whisper.contains("backend") && whisper["backend"].is_string()) {
      path.backend = whisper["backend"].get<std::string>();
      // Only these two words rule the CUDA build out. “auto” and also an unknown word give true,
      // in line with the settings reader, which takes unknown words as “auto”.
      path.gpu_wanted = path.backend != "cpu" && path.backend != "vulkan";
    }
  }
  log::debug(kHandoverLogTarget, "Rechenpfad für die Weitergabe gelesen",
             {{"path", settings_path}, {"backend", path.backend}, {"gpu_wanted", path.gpu_wanted}});
  return path;
}

HandoverDecision stay(std::string reason) {
  log::debug(kLibLogTarget, "Keine Weitergabe an die CUDA-Fassung", {{"grund", reason}});
  return Stay{std::move(reason)};
}

std::vector<std::string> child_environment(const HandoverContext& context) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The inherited entry is left out because a new one is appended at the end; otherwise the
    // child could see the variable twice.
    if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH=")) environment.emplace_back(*entry);
  }
  const char* current = std::getenv("LD_LIBRARY_PATH");
  std::optional<std::string> library_path;
  if (const auto dir = cublas_library_dir(context)) {
    library_path = library_path_with(*dir, current);
    if (library_path) {
      log::debug(kLibLogTarget, "Bibliothekspfad vorangestellt", {{"dir", *dir}});
    } else {
      log::warn(kLibLogTarget, "PATH nicht zusammensetzbar",
                {{"error", "Der Ordner enthält das Trennzeichen „:“: " + dir->string()}});
    }
  }
  // Without a usable library folder the inherited value is passed on unchanged, and an unset
  // variable stays unset.
  if (!library_path && current != nullptr) library_path = current;
  if (library_path) environment.push_back("LD_LIBRARY_PATH=" + *library_path);
  return environment;
}

}  // namespace

std::optional<fs::path> cublas_library_dir(const HandoverContext& context) {
  for (const fs::path& dir : {context.shared_cuda_dir, context.program_dir}) {
    // A folder counts only when it holds the complete set, so files spread over both folders do
    // not add up. With an empty list the first folder matches at once.
    if (std::ranges::all_of(context.runtime_files, [&](const std::string& name) { return is_file(dir / name); }))
      return dir;
  }
  return std::nullopt;
}

std::optional<std::string> library_path_with(const fs::path& dir, const char* current) {
  std::string joined = dir.string();
  if (joined.find(':') != std::string::npos) return std::nullopt;
  // “/opt/cuda” with the current value “/a:/b” gives “/opt/cuda:/a:/b”, so the loader searches the
  // new folder before the inherited ones.
  if (current != nullptr && *current != '\0') joined += ":" + std::string(current);
  return joined;
}

HandoverDecision decide_handover(const HandoverContext& context, HandoverProbe& probe) {
  if (!context.settings_path) {
    log::error(kLibLogTarget,
               "APPDATA ist nicht gesetzt — die Einstellungen zur Weitergabe sind unerreichbar,              es "
               "bleibt beim Prozessor");
    return Stay{"APPDATA ist nicht gesetzt"};
  }
  if (context.is_cuda_build) {
    // Read only for the log lines it writes; the answer is already settled.
    read_compute_path(*context.settings_path);
    return stay("läuft bereits als CUDA-Fassung");
  }
  const fs::path target = context.program_dir / kCudaBuildName;
  const bool target_present = is_file(target);
  // Both probes are asked before any answer is chosen. The order of the tests below decides which
  // reason is given: with neither driver nor CUDA build, the driver is named.
  const bool cublas_ready = probe.cublas_ready();
  const bool driver_present = probe.nvidia_driver_present();
  const ComputePath compute = read_compute_path(*context.settings_path);
  if (!compute.gpu_wanted) return stay("die Einstellungen wollen den Prozessor");
  if (!driver_present) return stay("kein NVIDIA-Treiber");
  if (!target_present) return stay("keine CUDA-Fassung vorhanden");
  if (!cublas_ready) return stay("cuBLAS ist nicht eingerichtet");
  return HandOver{target};
}

bool start_cuda_build(const fs::path& target, const std::vector<std::string>& args, const HandoverContext& context) {
  // By convention the first argument is the program's own path, so the target goes before the
  // passed arguments.
  std::vector<std::string> argv_texts{target.string()};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  const auto pid = start_detached_program(std::move(argv_texts), child_environment(context));
  if (!pid) {
    log::error(kLibLogTarget, "Die CUDA-Fassung liess sich nicht starten — es bleibt beim Prozessor",
               {{"error", os_error_text(pid.error())}, {"ziel", target}});
    return false;
  }
  log::info(kLibLogTarget, "An die CUDA-Fassung weitergegeben", {{"ziel", target}, {"pid", *pid}});
  return true;
}

}  // namespace zarvo::core
