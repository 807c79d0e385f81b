#pragma once
// The kind of post-processing a text gets, and how a run ended.

#include <cstdint>
#include <string_view>

namespace zarvo::llm {

enum class Auftrag : std::uint8_t { Korrektur, Befehl, Prompt, Bearbeiten };

// "Korrektur", "Befehl", "Prompt", "Bearbeiten": logged and sent to the pages.
std::string_view auftrag_name(Auftrag auftrag);

enum class Ausgang : std::uint8_t { uebernommen, uebersprungen, verworfen };

// "übernommen", "übersprungen", "verworfen".
std::string_view ausgang_name(Ausgang ausgang);

}  // namespace zarvo::llm
