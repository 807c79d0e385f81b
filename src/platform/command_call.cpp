/*
 * Keeps the rule of one answer per call by treating a filled delivery_ as an open call. Answering
 * or moving away empties it; destroying or overwriting a Reply answers what is still open.
 */
#include "platform/command_call.hpp"

#include <utility>

#include "base/error.hpp"

namespace zarvo::platform {

Reply::Reply(ReplyDelivery delivery) : delivery_(std::move(delivery)) {}

// A moved-from std::function need not be empty, so it is set to null explicitly.
Reply::Reply(Reply&& other) noexcept : delivery_(std::exchange(other.delivery_, nullptr)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    answer_if_pending();
    delivery_ = std::exchange(other.delivery_, nullptr);
  }
  return *this;
}

Reply::~Reply() { answer_if_pending(); }

void Reply::answer_if_pending() {
  if (delivery_) err(ipc_error_json(to_ipc_error(AppError::internal("Befehl ohne Antwort beendet"))));
}

void Reply::ok(std::string value_json) { answer(ReplyKind::ok, std::move(value_json)); }

void Reply::err(std::string error_json) { answer(ReplyKind::err, std::move(error_json)); }

void Reply::answer(ReplyKind kind, std::string json) {
  if (!delivery_) return;
  // Emptied before the call, so an answer attempted from within the delivery does nothing.
  auto delivery = std::exchange(delivery_, nullptr);
  delivery(kind, std::move(json));
}

}  // namespace zarvo::platform
