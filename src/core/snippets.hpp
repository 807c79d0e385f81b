#pragma once
// Text snippets: a dictated keyword becomes a longer text. Keywords are
// matched without regard to case, spaces and punctuation, at word bounds.

#include <span>
#include <string>
#include <string_view>

#include "core/config/settings.hpp"

namespace zarvo::core {

std::string expand_snippets(std::string_view text, std::span<const Snippet> snippets);

}  // namespace zarvo::core
