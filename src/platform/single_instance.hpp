#pragma once
// One running program per user and data folder. The first start takes the
// seat; a later start reaches the program that holds it, sends it one
// request line, reads one answer line and ends. Only processes of the same
// user can reach the seat.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace zarvo::platform {

// Turns a request line (without its line end) into the answer line.
using InstanceRequestHandler = std::function<std::string(std::string_view request)>;

// Held by the running program for as long as it runs.
class InstanceSeat {
 public:
  virtual ~InstanceSeat() = default;
  // Answers the requests of later starts from now on, on a thread of its
  // own; a request that came earlier waits until then. Called once.
  virtual void serve(InstanceRequestHandler handler) = 0;
};

// The outcome of a start: exactly one of the two is set.
struct InstanceClaim {
  // This process is now the running program.
  std::unique_ptr<InstanceSeat> seat;
  // Another program runs and gave this answer to the request.
  std::optional<std::string> answer;
};

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Takes the seat when no program holds it, else sends `request` to the
  // one that does. Fails when neither works (no runtime folder, a running
  // program that does not answer in time).
  virtual Result<InstanceClaim> claim_or_send(std::string_view request) = 0;
  // Sends `request` to the running program and gives its answer, but never
  // takes the seat: none when no program runs. A remote control must not
  // become the program it controls.
  virtual Result<std::optional<std::string>> send_to_running(std::string_view request) = 0;
};

}  // namespace zarvo::platform
