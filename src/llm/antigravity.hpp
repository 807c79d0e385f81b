#pragma once
// The Antigravity tool: one started process serves one request, spoken to
// in JSON lines both ways. Its error output is echoed into the log.

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/child_process.hpp"
#include "base/result.hpp"

namespace zarvo::llm::antigravity {

struct Ergebnis {
  std::string status;
  std::string response;
  std::optional<std::string> error;
};

struct Ereignis {
  std::string event;
  std::optional<Ergebnis> result;
};

// None when the line is no event (as for Codex's events).
std::optional<Ereignis> ereignis_lesen(std::string_view line);

}  // namespace zarvo::llm::antigravity

namespace zarvo::llm {

// No output line at all within the first-line window.
struct Stumm {
  bool operator==(const Stumm&) const = default;
};

struct AntigravityLauf {
  std::variant<std::string, AppError, Stumm> antwort;
  std::optional<std::chrono::steady_clock::duration> angenommen_nach{};
};

std::vector<std::string> antigravity_argumente(const std::optional<std::string>& modell);

// The one request line (without its line feed): {"event":"user","message":
// {"content":…,"role":"user"}}.
std::string antigravity_anfragezeile(std::string_view system_prompt, std::string_view text);

// Starts the tool ready for one request; its error output is already being
// echoed. `gemini` "Antigravity liess sich nicht starten: …" on failure.
Result<ChildProcess> antigravity_starten(const asio::any_io_executor& executor, const std::filesystem::path& pfad,
                                         const std::optional<std::string>& modell);

// Echoes the first 50 non-blank lines at DEBUG, notes the rest once and
// reads the pipe to its end.
asio::awaitable<void> antigravity_stderr_lesen(ChildLineReader error);

// One request on a started process, which ends with the call. `stumm_nach`
// bounds the wait for the first line (together with `zeitlimit`).
asio::awaitable<AntigravityLauf> antigravity_anfragen(std::chrono::milliseconds zeitlimit,
                                                      std::optional<std::chrono::milliseconds> stumm_nach,
                                                      ChildProcess prozess, std::string system_prompt,
                                                      std::string text);

// A fresh process for one request; never `Stumm`.
asio::awaitable<AntigravityLauf> antigravity_kalt_anfragen(std::chrono::milliseconds zeitlimit,
                                                           std::filesystem::path pfad, std::string system_prompt,
                                                           std::string text, std::optional<std::string> modell);

}  // namespace zarvo::llm
