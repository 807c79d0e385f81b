#pragma once
// The window a dictation's text goes to, as the session works with it:
// capturing it, bringing it back to the front, inserting into it, and the
// edit window over its selection.

#include <asio.hpp>

#include <optional>
#include <string>

#include "base/result.hpp"
#include "core/config/settings.hpp"
#include "input/target.hpp"

namespace zarvo::session {

class TextTarget {
 public:
  virtual ~TextTarget() = default;
  // None when no window has the focus.
  virtual std::optional<core::TargetWindow> capture_target() = 0;
  // Waits on the blocking pool until the window manager has done it.
  virtual asio::awaitable<Result<void>> bring_to_front(core::TargetWindow target) = 0;
  // The text of a dictation is on its way: what its insertion can do
  // without the text is done now, on the blocking pool. Returns at once.
  virtual void prepare_insertion(const core::Settings& settings) { (void)settings; }
  // Moves the session to inserting, then types or pastes the text; the work
  // runs on the blocking pool, and the insertion reports its own failures. Gives the program that received
  // the text, none after a failure.
  virtual asio::awaitable<std::optional<std::string>> insert_text(core::Settings settings, std::string text,
                                                                  std::optional<core::TargetWindow> target) = 0;
  // Fetches the selection of the target and opens the edit window next to
  // it; returns at once.
  virtual void spawn_bearbeiten_window(core::TargetWindow target) = 0;
  virtual void hide_bearbeiten_window() = 0;
};

}  // namespace zarvo::session
