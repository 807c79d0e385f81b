#include "base/runtime/pending_registry.hpp"

#include <utility>

namespace zarvo::runtime::detail {
namespace {

class PendingRegistryService final : public asio::execution_context::service {
 public:
  using key_type = PendingRegistryService;
  inline static asio::execution_context::id id;

  explicit PendingRegistryService(asio::execution_context& context) : asio::execution_context::service(context) {}

  const std::shared_ptr<PendingRegistry>& registry() const { return registry_; }

 private:
  // Runs before the context's scheduler shuts down, so whatever the
  // abandoned tasks post while they are destroyed is still freed by it.
  void shutdown() override { registry_->abandon_all(); }

  std::shared_ptr<PendingRegistry> registry_ = std::make_shared<PendingRegistry>();
};

}  // namespace

void PendingRegistry::add(const std::shared_ptr<Abandonable>& operation) {
  std::lock_guard lock(mutex_);
  if (!closed_) waiting_.emplace(operation.get(), operation);
}

void PendingRegistry::remove(const Abandonable* operation) {
  std::lock_guard lock(mutex_);
  waiting_.erase(operation);
}

void PendingRegistry::abandon_all() {
  std::unordered_map<const Abandonable*, std::weak_ptr<Abandonable>> waiting;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    waiting = std::exchange(waiting_, {});
  }
  // Outside the lock: a destroyed task releases further operations, which
  // then leave the registry.
  for (const auto& [key, entry] : waiting) {
    if (const auto operation = entry.lock()) operation->abandon();
  }
}

std::shared_ptr<PendingRegistry> pending_registry_of(asio::execution_context& context) {
  return asio::use_service<PendingRegistryService>(context).registry();
}

}  // namespace zarvo::runtime::detail
