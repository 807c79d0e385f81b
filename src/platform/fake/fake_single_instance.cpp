/*
 * Lets several claimants in one process compete for a single seat. The first `claim_or_send` gets
 * the seat object and the holder installs a handler with `serve`; later claims run that handler
 * directly on their own thread and bring back its answer. Destroying the seat frees it for the
 * next claim.
 */
#include "platform/fake/fake_single_instance.hpp"

namespace zarvo::platform {

// Owned jointly by the instance and its seat, so a seat can outlive the instance that gave it out.
struct FakeSingleInstance::Shared {
  mutable std::mutex mutex;
  bool seated = false;
  InstanceRequestHandler handler;
  std::vector<std::string> answered;
};

namespace {

class FakeSeat final : public InstanceSeat {
 public:
  explicit FakeSeat(std::shared_ptr<FakeSingleInstance::Shared> shared) : shared_(std::move(shared)) {}
  ~FakeSeat() override {
    std::lock_guard lock(shared_->mutex);
    shared_->seated = false;
    // Dropped with the seat, so the next holder starts without a handler and has to call `serve`
    // itself.
    shared_->handler = nullptr;
  }
  void serve(InstanceRequestHandler handler) override {
    std::lock_guard lock(shared_->mutex);
    shared_->handler = std::move(handler);
  }

 private:
  std::shared_ptr<FakeSingleInstance::Shared> shared_;
};

}  // namespace

FakeSingleInstance::FakeSingleInstance() : shared_(std::make_shared<Shared>()) {}

Result<InstanceClaim> FakeSingleInstance::claim_or_send(std::string_view request) {
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->seated) {
      // Set under the same lock as the test above, so two threads claiming at once cannot both get
      // the seat.
      shared_->seated = true;
      return InstanceClaim{.seat = std::make_unique<FakeSeat>(shared_), .answer = std::nullopt};
    }
  }
  auto answer = send_to_running(request);
  TRY(answer);
  return InstanceClaim{.seat = nullptr, .answer = std::move(*answer)};
}

Result<std::optional<std::string>> FakeSingleInstance::send_to_running(std::string_view request) {
  InstanceRequestHandler handler;
  {
    std::lock_guard lock(shared_->mutex);
    // An empty optional means that nobody holds the seat, which is not an error.
    if (!shared_->seated) return std::optional<std::string>();
    if (!shared_->handler) return fail(AppError::internal("Das laufende Programm antwortet nicht"));
    // Copied so that it runs outside the lock and can itself use the instance or the seat.
    handler = shared_->handler;
    shared_->answered.emplace_back(request);
  }
  return std::optional<std::string>(handler(request));
}

std::vector<std::string> FakeSingleInstance::answered() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->answered;
}

bool FakeSingleInstance::seated() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->seated;
}

}  // namespace zarvo::platform
