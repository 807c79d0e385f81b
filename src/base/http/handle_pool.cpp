#include "base/http/handle_pool.hpp"

namespace zarvo::http {
namespace {

// More idle handles than requests that run at once would only hold sockets.
constexpr std::size_t kMaxIdleHandles = 4;

// At the first request, not when a client is made: setting up libcurl sets
// up its TLS library too, megabytes of it, and a program that starts
// without a request to make need not carry them.
void initialise_curl_once() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

}  // namespace

void set_upkeep_interval(CURL* handle, std::chrono::milliseconds interval) {
  curl_easy_setopt(handle, CURLOPT_UPKEEP_INTERVAL_MS, static_cast<long>(interval.count()));
}

EasyHandle HandlePool::take() {
  initialise_curl_once();
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  return EasyHandle(curl_easy_init());
}

void HandlePool::give_back(EasyHandle handle) {
  // Resetting drops the options of the last request but keeps its live
  // connections.
  curl_easy_reset(handle.get());
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleHandles) idle_.push_back(std::move(handle));
}

void HandlePool::upkeep(std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  for (const auto& handle : idle_) {
    // The reset after the last request took the interval away.
    set_upkeep_interval(handle.get(), interval);
    curl_easy_upkeep(handle.get());
  }
}

}  // namespace zarvo::http
