/*
 * Orders the runs that share a slot: a claim installs a new token, fires the one it replaces and
 * links the new run to the end of the last unfinished one. Destroying a Turn takes its run out of
 * the slot and then wakes whoever waits for it. Tokens are fired, doorbells rung and ends awaited
 * outside the locks, so code woken by them can use the slot again.
 */
#include "speech/download/run_slot.hpp"

#include <algorithm>

namespace zarvo::speech::download {

void RunEnd::end() {
  std::vector<std::shared_ptr<runtime::Doorbell>> waiters;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    waiters.swap(waiters_);
  }
  for (const auto& waiter : waiters) waiter->ring();
}

asio::awaitable<void> RunEnd::wait() {
  auto waiter = runtime::Doorbell::create();
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock that also guards the push, so end() cannot slip in between and miss
    // this waiter.
    if (ended_) co_return;
    waiters_.push_back(waiter);
  }
  co_await waiter->wait();
}

RunSlot::Turn::~Turn() {
  if (own_ == nullptr) return;  // moved from
  slot_->release(token_);
  own_->end();
}

asio::awaitable<void> RunSlot::Turn::wait_for_previous() {
  if (previous_ == nullptr) co_return;
  co_await previous_->wait();
}

RunSlot::Turn RunSlot::claim(std::string subject) {
  CancelToken token;
  auto own = std::make_shared<RunEnd>();
  std::optional<CancelToken> replaced;
  std::shared_ptr<RunEnd> previous;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(current_, token);
    // Taken from the unfinished runs, not from the current token: a cancelled run has lost its
    // token but may still be writing.
    if (!running_.empty()) previous = running_.back().end;
    running_.push_back({std::move(subject), token, own});
  }
  if (replaced) replaced->cancel();
  return Turn(*this, std::move(token), std::move(previous), std::move(own));
}

bool RunSlot::cancel() {
  std::optional<CancelToken> taken;
  {
    std::lock_guard lock(mutex_);
    taken = std::exchange(current_, std::nullopt);
  }
  if (!taken) return false;
  taken->cancel();
  return true;
}

asio::awaitable<void> RunSlot::cancel_and_wait(std::string subject) {
  std::vector<Run> runs;
  {
    std::lock_guard lock(mutex_);
    std::ranges::copy_if(running_, std::back_inserter(runs), [&](const Run& run) { return run.subject == subject; });
    for (const auto& run : runs) {
      if (current_ && current_->same_as(run.token)) current_.reset();
    }
  }
  for (const auto& run : runs) run.token.cancel();
  // A task that holds a Turn on this subject must not call this, as it would wait for itself.
  for (const auto& run : runs) co_await run.end->wait();
}

bool RunSlot::holds_token() const {
  std::lock_guard lock(mutex_);
  return current_.has_value();
}

void RunSlot::release(const CancelToken& token) {
  std::lock_guard lock(mutex_);
  if (current_ && current_->same_as(token)) current_.reset();
  std::erase_if(running_, [&](const Run& run) { return run.token.same_as(token); });
}

}  // namespace zarvo::speech::download
