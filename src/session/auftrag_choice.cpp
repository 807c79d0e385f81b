/*
 * Decides whether a dictation is corrected as text or handled as a prompt. The target program is
 * matched against the configured agent programs, and an add-on's answer can then turn the result
 * into a prompt, but never back into a correction.
 */
#include "session/auftrag_choice.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "base/text.hpp"
#include "core/config/program_names.hpp"
#include "session/session_services.hpp"

namespace zarvo::session {

bool dictation_post_processing(const core::Settings& settings) {
  return settings.mode == core::ProcessingMode::ai_enhanced && settings.gemini.enabled &&
         settings.gemini.diktat_nachbearbeiten;
}

namespace {

bool target_is_agent(const core::Settings& settings, const std::optional<core::TargetWindow>& target) {
  // With post-processing off, or without a known program name, no target counts as an agent.
  if (!dictation_post_processing(settings) || !target || target->exe.empty()) return false;
  const auto exe = text::trim(target->exe);
  // Both sides are trimmed, so stray blanks around a configured name do not prevent a match.
  return std::ranges::any_of(settings.gemini.auftrag_ziele,
                             [exe](const std::string& ziel) { return core::names_program(text::trim(ziel), exe); });
}

}  // namespace

llm::Auftrag choose_auftrag(const core::Settings& settings, const std::optional<core::TargetWindow>& target,
                            const std::optional<std::string>& addon_mode) {
  auto auftrag = llm::Auftrag::Korrektur;
  if (target_is_agent(settings, target)) {
    log::debug(kSessionLogTarget, "Zielprogramm ist ein Agent, Diktat gilt als Auftrag",
               {{"ziel", log::Identifying{target->exe}}});
    auftrag = llm::Auftrag::Prompt;
  }
  // Checked apart from the settings, so "prompt" holds even with post-processing off; another mode
  // or none leaves the choice as it is.
  if (addon_mode == "prompt") auftrag = llm::Auftrag::Prompt;
  return auftrag;
}

}  // namespace zarvo::session
