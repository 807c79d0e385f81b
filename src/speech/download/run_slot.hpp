#pragma once
// The slot of the running download of a kind (a model, the cuBLAS runtime).
// A newer run fires the token of the run it replaces and waits for that run
// to end before it touches the files both would write; each run takes only
// its own token out again, so a cancel always reaches the newest run.

#include <asio.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cancel_token.hpp"
#include "base/runtime/doorbell.hpp"

namespace zarvo::speech::download {

// Set once when a run ends; any number of tasks may wait for it.
class RunEnd {
 public:
  void end();
  asio::awaitable<void> wait();

 private:
  std::mutex mutex_;
  bool ended_ = false;
  std::vector<std::shared_ptr<runtime::Doorbell>> waiters_;
};

class RunSlot {
 public:
  // Held by a run from its claim to its end; ending it lets the next run go.
  class Turn {
   public:
    Turn(Turn&& other) noexcept = default;
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    ~Turn();

    const CancelToken& token() const { return token_; }
    // Returns once the run this one replaced has ended.
    asio::awaitable<void> wait_for_previous();

   private:
    friend class RunSlot;
    Turn(RunSlot& slot, CancelToken token, std::shared_ptr<RunEnd> previous, std::shared_ptr<RunEnd> own)
        : slot_(&slot), token_(std::move(token)), previous_(std::move(previous)), own_(std::move(own)) {}

    RunSlot* slot_;
    CancelToken token_;
    std::shared_ptr<RunEnd> previous_;
    std::shared_ptr<RunEnd> own_;
  };

  // Puts a new run's token in and fires the one it replaces. `subject`
  // names what the run works on (a model id).
  Turn claim(std::string subject = {});
  // Takes the running run's token out and fires it; false when the slot was
  // empty.
  bool cancel();
  // Fires every unfinished run on `subject` and returns once they have all
  // ended.
  asio::awaitable<void> cancel_and_wait(std::string subject);
  bool holds_token() const;

 private:
  struct Run {
    std::string subject;
    CancelToken token;
    std::shared_ptr<RunEnd> end;
  };

  void release(const CancelToken& token);

  mutable std::mutex mutex_;
  std::optional<CancelToken> current_;
  // Unfinished runs in the order they were claimed.
  std::vector<Run> running_;
};

}  // namespace zarvo::speech::download
