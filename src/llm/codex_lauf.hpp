#pragma once
// One non-interactive Codex run: the tool gets the prompt on its standard
// input and writes JSON events until its turn ends.

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "llm/auftrag.hpp"

namespace zarvo::llm {

struct CodexLauf {
  std::filesystem::path werkzeug;
  Auftrag auftrag = Auftrag::Korrektur;
  std::string nutzertext;
  std::optional<std::string> custom_prompt;
  std::optional<std::string> modell;  // gemini.codexModel as stored
  std::chrono::milliseconds zeitlimit{0};
};

// The tool's arguments: read-only sandbox, no repository check, no stored
// session, low reasoning effort, the working folder, the trimmed model when
// one is set, and "-" for the prompt on standard input.
std::vector<std::string> codex_argumente(const std::filesystem::path& arbeitsordner,
                                         const std::optional<std::string>& modell);

// The answer, or `gemini` / `gemini_unreachable`. Dropping the run kills the
// tool.
asio::awaitable<Result<std::string>> codex_anfragen(CodexLauf lauf);

}  // namespace zarvo::llm
