#pragma once
// The long-lived shared objects the commands declare by name ("state",
// "speech", "llm", ...). Each is registered once, by its owner, and shared
// by reference with every call that declares it. Safe from any thread.

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace zarvo::lib {

class ManagedStates {
 public:
  // A later registration under the same name replaces the earlier one.
  template <class T>
  void manage(std::string_view name, std::shared_ptr<T> state) {
    std::unique_lock lock(mutex_);
    states_[std::string(name)] = std::move(state);
  }

  // None when nothing of type T is registered under `name`.
  template <class T>
  std::shared_ptr<T> find(std::string_view name) const {
    std::any held = find_any(name);
    const auto* typed = std::any_cast<std::shared_ptr<T>>(&held);
    return typed ? *typed : nullptr;
  }

  bool contains(std::string_view name) const { return find_any(name).has_value(); }

 private:
  std::any find_any(std::string_view name) const {
    std::shared_lock lock(mutex_);
    const auto found = states_.find(name);
    return found == states_.end() ? std::any() : found->second;
  }

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::any, std::less<>> states_;
};

}  // namespace zarvo::lib
