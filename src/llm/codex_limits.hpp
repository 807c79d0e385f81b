#pragma once
// The usage quota of the Codex account, asked of the tool in its server
// mode over JSON-RPC lines.

#include <asio.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/child_pipes.hpp"
#include "base/result.hpp"

namespace zarvo::llm {

struct RateLimitWindow {
  double used_percent = 0;
  std::optional<std::uint32_t> window_duration_mins;
  std::optional<std::int64_t> resets_at;

  bool operator==(const RateLimitWindow&) const = default;
};

struct CodexLimits {
  std::optional<RateLimitWindow> primary;
  std::optional<RateLimitWindow> secondary;
  std::optional<std::string> plan_type;

  bool operator==(const CodexLimits&) const = default;
};

inline constexpr std::string_view kInitialisierung =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"zarvo-voice","title":"Zarvo Dedev","version":"0.1.6"}}})";
inline constexpr std::string_view kInitialisiert = R"({"jsonrpc":"2.0","method":"initialized"})";
inline constexpr std::string_view kLimitsAnfrage = R"({"jsonrpc":"2.0","id":2,"method":"account/rateLimits/read"})";

// Reads lines until the answer with `id` (a non-negative integer);
// `gemini_unreachable` when the output ends or cannot be read first.
asio::awaitable<Result<nlohmann::json>> antwort_abwarten(ChildLineReader& output, std::uint64_t id);

// The limits of the answer to the limits request, or the error it gives.
Result<CodexLimits> codex_limits_lesen(const nlohmann::json& antwort);

// {"primary", "secondary", "planType"}, windows as {"usedPercent",
// "windowDurationMins", "resetsAt"}.
std::string codex_limits_json(const CodexLimits& limits);

// The whole query: find and start the tool, the exchange under 30 s, the
// tool ended afterwards.
asio::awaitable<Result<CodexLimits>> codex_limits_abfragen();

}  // namespace zarvo::llm
