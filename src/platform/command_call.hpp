#pragma once
// One command call from a page and its answer. The answer may come later and
// from any thread; every call is answered exactly once.

#include <functional>
#include <memory>
#include <string>

namespace zarvo::platform {

enum class ReplyKind { ok, err };

// Delivers one answer to the calling page; the framework supplies it.
using ReplyDelivery = std::function<void(ReplyKind kind, std::string json)>;

class Reply {
 public:
  explicit Reply(ReplyDelivery delivery);
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  // A call dropped without an answer is answered with an internal error, so
  // the page never waits forever.
  ~Reply();

  // `value_json` / `error_json` are JSON texts. Only the first answer counts.
  void ok(std::string value_json);
  void err(std::string error_json);
  bool answered() const { return !delivery_; }

 private:
  void answer(ReplyKind kind, std::string json);
  void answer_if_pending();

  ReplyDelivery delivery_;
};

struct CommandCall {
  std::string window;     // label of the calling window
  std::string command;    // name as sent
  std::string args_json;  // the arguments as sent ("null" when there were none)
  Reply reply;
};

// Returns false when the command is unknown; the framework then answers the
// call itself. A handler that returns true owns the answer (it may move
// `call.reply` away and answer later).
using CommandHandler = std::function<bool(CommandCall& call)>;

}  // namespace zarvo::platform
