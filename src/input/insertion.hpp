#pragma once
// Putting the finished text into the window the user works in: the window is
// checked again just before, then the text is typed or pasted.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "input/clipboard.hpp"
#include "input/target.hpp"
#include "input/waits.hpp"
#include "platform/insertion_parts.hpp"

namespace zarvo::input {

using core::InputMethod;
using core::OnTargetChanged;

// The names the log gives the methods: "Clipboard", "Typing".
std::string_view input_method_name(InputMethod method);

struct InsertionOutcome {
  std::string ziel;  // exe of the window the text went to
  std::uint64_t zeichen = 0;
  InputMethod verfahren = InputMethod::clipboard;
  // The paste overwrote clipboard content that could not be saved.
  bool content_lost = false;
};

// What an insertion can do before its text exists, done while the speech is
// still being recognised: the keyboard's layout read and, for a paste, the
// user's clipboard saved. The paste takes the saved content only when
// nothing has put anything on the clipboard since; otherwise it saves anew.
class InsertionGroundwork {
 public:
  // Blocking. An insertion that wants the clipboard meanwhile waits for it.
  void lay(const platform::InsertionParts& parts, const Waits& waits, bool pasting);
  // The saved content, still what the clipboard holds, once; absent when
  // none was saved or the clipboard changed since.
  std::optional<ClipboardSnapshot> take_snapshot(platform::SystemClipboard& clipboard);

 private:
  std::mutex mutex_;
  std::optional<ClipboardSnapshot> snapshot_;
  std::uint64_t changes_ = 0;  // the clipboard's change count before the save
};

// Blocking: waits for a closing flyout and for the target after a paste.
// Reads the settings' section `input`; `start` is the window captured when
// the dictation started; `groundwork`, when given, what was done ahead.
Result<InsertionOutcome> insertion_task(const platform::InsertionParts& parts, const Waits& waits,
                                        const std::string& text, const core::InputSettings& options,
                                        const std::optional<core::TargetWindow>& start,
                                        InsertionGroundwork* groundwork = nullptr);

// Logs the insertion's outcome and tells the pages about failures and lost
// clipboard content; gives where the text went, absent on failure.
std::optional<std::string> report_insertion(EventSink& events, const Result<InsertionOutcome>& outcome);

}  // namespace zarvo::input
