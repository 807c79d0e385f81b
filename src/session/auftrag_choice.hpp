#pragma once
// Whether a dictation is a plain correction or an instruction for an agent.

#include <optional>
#include <string>

#include "core/config/settings.hpp"
#include "input/target.hpp"
#include "llm/auftrag.hpp"

namespace zarvo::session {

// `addon_mode` is the first mode an add-on answered "recording.started" with.
llm::Auftrag choose_auftrag(const core::Settings& settings, const std::optional<core::TargetWindow>& target,
                            const std::optional<std::string>& addon_mode);

// Post-processing of dictations is switched on.
bool dictation_post_processing(const core::Settings& settings);

}  // namespace zarvo::session
