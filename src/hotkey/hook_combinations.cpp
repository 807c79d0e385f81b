/*
 * Parses the hotkey settings in the order dictation, toggle, edit combination, and gives up at the
 * first error, so a caller gets either a complete set or none.
 */
#include "hotkey/hook_combinations.hpp"

#include "base/result.hpp"
#include "base/text.hpp"

namespace zarvo::hotkey {

Result<HookCombinations> hook_combinations(const core::HotkeySettings& settings) {
  HookCombinations out;
  out.suppress_original = settings.suppress_original;
  auto dictation = core::parse_hotkey(settings.dictation);
  TRY(dictation);
  out.dictation = *dictation;
  if (settings.toggle) {
    auto toggle = core::parse_hotkey(*settings.toggle);
    TRY(toggle);
    out.toggle = *toggle;
  }
  // Only this text may be blank; a blank toggle that is present still goes to the parser.
  if (settings.prompt && !text::is_blank(*settings.prompt)) {
    auto prompt = core::parse_hotkey(text::trim(*settings.prompt));
    TRY(prompt);
    out.prompt = *prompt;
  }
  return out;
}

}  // namespace zarvo::hotkey
