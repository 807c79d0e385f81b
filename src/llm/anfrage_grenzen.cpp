/*
 * Sizes a request from plain values: the length of the user text gives the output cap, the model
 * name the thinking setting, and the configured timeout the long time limit.
 */
#include "llm/anfrage_grenzen.hpp"

#include <algorithm>
#include <limits>

#include "base/text.hpp"

namespace zarvo::llm {
namespace {

std::uint32_t saturating_times(std::uint64_t factor, std::uint64_t value) {
  const auto product = factor * value;  // value is at most a third of 2^64
  // The clamp comes before the narrowing cast, because a larger product would wrap to a small cap
  // there.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
}

std::string ascii_lower_trimmed(std::string_view model) {
  std::string out(text::trim(model));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::uint32_t token_grenze(Auftrag auftrag, std::string_view nutzertext) {
  const std::uint64_t chars = text::char_count(nutzertext);
  // Rounds up: 100 characters give k = 34, so a Prompt gets 136, raised to 256, and the other
  // tasks 102.
  const std::uint64_t k = (chars + 2) / 3;
  if (auftrag == Auftrag::Prompt) return std::max<std::uint32_t>(saturating_times(4, k), 256);
  return std::max<std::uint32_t>(saturating_times(3, k), 64);
}

Denkvorgabe denkvorgabe(std::string_view gemini_model) {
  const auto m = ascii_lower_trimmed(gemini_model);
  const auto holds = [&m](std::string_view part) { return m.find(part) != std::string::npos; };
  if (m.size() >= 10 && m.starts_with("gemini-2.5")) {
    // Must come first: gemini-2.5-flash-lite gets no setting, while gemini-2.5-pro gets 128 and
    // gemini-2.5-flash 0.
    if (holds("flash-lite")) return std::monostate{};
    return Denkbudget{holds("pro") ? 128u : 0u};
  }
  if (m.size() >= 8 && m.starts_with("gemini-3")) {
    return Denkstufe{holds("flash-lite") || holds("3-flash-preview") ? "minimal" : "low"};
  }
  return std::monostate{};
}

std::chrono::milliseconds langes_zeitlimit(Auftrag auftrag, std::uint32_t timeout_ms) {
  using namespace std::chrono_literals;
  const auto floor = (auftrag == Auftrag::Korrektur || auftrag == Auftrag::Befehl) ? 12'000ms : 45'000ms;
  // Doubled in 64 bits, so a large timeout_ms cannot overflow. For a Korrektur 5,000 ms is raised
  // to 12 s.
  return std::max(std::chrono::milliseconds(2 * static_cast<std::int64_t>(timeout_ms)), floor);
}

}  // namespace zarvo::llm
