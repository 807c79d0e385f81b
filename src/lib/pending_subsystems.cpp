#include "lib/pending_subsystems.hpp"

namespace zarvo::lib {
namespace {

// No add-on runs, so no one answers.
class PendingAddons final : public addons::AddonEvents {
 public:
  asio::awaitable<std::optional<std::string>> deliver_event(std::string, core::AddonSettings,
                                                            std::optional<std::string>) override {
    co_return std::nullopt;
  }
};

}  // namespace

PendingSubsystems pending_subsystems() { return {std::make_shared<PendingAddons>()}; }

}  // namespace zarvo::lib
