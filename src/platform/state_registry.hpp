#pragma once
// The shared states the application registers once at start and its commands
// receive by parameter name. Lookups are safe from any thread.

#include <any>
#include <map>
#include <mutex>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace zarvo::platform {

class StateRegistry {
 public:
  // False when the name is taken already; the first registration stays.
  template <class T>
  bool manage(std::string name, std::shared_ptr<T> state) {
    std::unique_lock lock(mutex_);
    return states_.try_emplace(std::move(name), std::move(state)).second;
  }

  // Null when nothing of this type is registered under the name.
  template <class T>
  std::shared_ptr<T> find(std::string_view name) const {
    std::shared_lock lock(mutex_);
    const auto found = states_.find(name);
    if (found == states_.end()) return nullptr;
    const auto* state = std::any_cast<std::shared_ptr<T>>(&found->second);
    return state == nullptr ? nullptr : *state;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::any, std::less<>> states_;
};

}  // namespace zarvo::platform
