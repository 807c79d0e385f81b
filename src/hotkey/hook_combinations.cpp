#include "hotkey/hook_combinations.hpp"

#include "base/text.hpp"

namespace zarvo::hotkey {

Result<HookCombinations> hook_combinations(const core::HotkeySettings& settings) {
  HookCombinations out;
  out.suppress_original = settings.suppress_original;
  auto dictation = core::parse_hotkey(settings.dictation);
  if (!dictation) return fail(dictation.error());
  out.dictation = *dictation;
  if (settings.toggle) {
    auto toggle = core::parse_hotkey(*settings.toggle);
    if (!toggle) return fail(toggle.error());
    out.toggle = *toggle;
  }
  if (settings.prompt && !text::is_blank(*settings.prompt)) {
    auto prompt = core::parse_hotkey(text::trim(*settings.prompt));
    if (!prompt) return fail(prompt.error());
    out.prompt = *prompt;
  }
  return out;
}

}  // namespace zarvo::hotkey
