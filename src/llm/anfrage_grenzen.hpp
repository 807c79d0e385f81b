#pragma once
// The limits of one request: the cap on the model's output, Gemini's
// thinking settings and the long time limit of slow providers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "llm/auftrag.hpp"

namespace zarvo::llm {

// About one token per character of the user text (four per three for a
// Prompt), at least 64 (256).
std::uint32_t token_grenze(Auftrag auftrag, std::string_view nutzertext);

struct Denkstufe {
  std::string level;  // "minimal" or "low"
  bool operator==(const Denkstufe&) const = default;
};
struct Denkbudget {
  std::uint32_t tokens = 0;
  bool operator==(const Denkbudget&) const = default;
};
using Denkvorgabe = std::variant<std::monostate, Denkstufe, Denkbudget>;

// Thinking off or at its lowest for the model families that think by
// default; nothing for every other model.
Denkvorgabe denkvorgabe(std::string_view gemini_model);

// Twice `timeout_ms`, at least 12 s (Korrektur, Befehl) or 45 s (Prompt,
// Bearbeiten): command-line tools and services on this computer.
std::chrono::milliseconds langes_zeitlimit(Auftrag auftrag, std::uint32_t timeout_ms);

}  // namespace zarvo::llm
