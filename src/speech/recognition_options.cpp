/*
 * Translates the user's settings into the options of a recognition run. Most of the work goes into
 * the initial prompt, a comma-separated list of terms that may begin with the command word.
 */
#include "speech/recognition_options.hpp"
#include "base/text.hpp"

#include <algorithm>

#include "speech/thread_count.hpp"

namespace zarvo::speech {
namespace {

// Present only when dictations are post-processed. An unset word falls back to the built-in one,
// whereas a word set to blanks means none at all.
std::optional<std::string> command_word(const core::Settings& settings) {
  const bool post_processing = settings.mode == core::ProcessingMode::ai_enhanced && settings.gemini.enabled &&
                               settings.gemini.diktat_nachbearbeiten;
  if (!post_processing) return std::nullopt;
  if (!settings.gemini.command_word) return std::string(kBuiltInCommandWord);
  const auto trimmed = zarvo::text::trim(*settings.gemini.command_word);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The command word first, then the vocabulary without blanks and without
// repeats (compared lower-cased), at most 48 terms.
std::optional<std::string> initial_prompt(const core::Settings& settings) {
  std::vector<std::string> terms;
  std::vector<std::string> lowered;
  const auto add = [&](std::string_view term) {
    auto lower = zarvo::text::to_lowercase(term);
    // The first spelling wins: after the command word "Zarvo", a vocabulary entry "zarvo" is
    // skipped.
    if (std::ranges::find(lowered, lower) != lowered.end()) return;
    terms.emplace_back(term);
    lowered.push_back(std::move(lower));
  };
  if (auto word = command_word(settings)) add(*word);
  for (const auto& entry : settings.whisper.vocabulary) {
    const auto trimmed = zarvo::text::trim(entry);
    if (!trimmed.empty()) add(trimmed);
  }
  if (terms.empty()) return std::nullopt;
  std::string prompt;
  // The cap applies after blanks and repeats are gone, so these use up no places; the command
  // word, being first, always survives it.
  const std::size_t kept = std::min(terms.size(), kMaxPromptTerms);
  for (std::size_t i = 0; i < kept; ++i) {
    if (i > 0) prompt += ", ";
    prompt += terms[i];
  }
  // Two terms "Zarvo" and "Alpha" become "Zarvo, Alpha."
  return prompt + ".";
}

}  // namespace

RecognitionOptions recognition_options(const core::Settings& settings) {
  RecognitionOptions options;
  // "auto" is expressed as an absent language.
  if (settings.whisper.language != "auto") options.language = settings.whisper.language;
  options.threads = thread_count(settings.whisper.threads);
  options.initial_prompt = initial_prompt(settings);
  options.translate = false;
  options.no_timestamps = settings.whisper.no_timestamps;
  return options;
}

}  // namespace zarvo::speech
